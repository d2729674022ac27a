/*
 * Declares the engine-facing interfaces as abstract structs, whose virtual functions are the
 * tables that calls go through in both directions. Their member order, signatures and inheritance
 * therefore must not change. Each interface carries a kIid used by query and a Parent naming its
 * base. The extract and update callbacks build on IProgress, so they also carry its two progress
 * slots. Every function is noexcept and reports its outcome as an HRESULT, since no exception may
 * cross into the engine.
 */
#pragma once

// The engine's archive, callback and password interfaces; slot order as the
// engine declares them.

#include <cstdint>

#include "abi/PropVariant.h"
#include "abi/Streams.h"
#include "abi/Unknown.h"

namespace quor::archive::abi {

struct IProgress : IUnknown
{
    // Must equal the engine's identifier for the interface exactly; otherwise a query for it finds
    // nothing, as sendCompressionProperties allows for.
    static constexpr Guid kIid = iid(0x00, 0x05);
    using Parent = IUnknown;

    virtual HRESULT SetTotal(std::uint64_t total) noexcept = 0;
    virtual HRESULT SetCompleted(const std::uint64_t* completeValue) noexcept = 0;

protected:
    // A protected, non-virtual destructor: no object can be deleted through an interface pointer,
    // so its lifetime rests on reference counting.
    ~IProgress() = default;
};

struct ICryptoGetTextPassword : IUnknown
{
    static constexpr Guid kIid = iid(0x05, 0x10);
    using Parent = IUnknown;

    // Under the usual COM convention, the callee allocates the BSTR and the caller frees it.
    virtual HRESULT CryptoGetTextPassword(BSTR* password) noexcept = 0;

protected:
    ~ICryptoGetTextPassword() = default;
};

struct ICryptoGetTextPassword2 : IUnknown
{
    static constexpr Guid kIid = iid(0x05, 0x11);
    using Parent = IUnknown;

    // Used when writing: passwordIsDefined tells the engine whether a password was supplied at
    // all.
    virtual HRESULT CryptoGetTextPassword2(std::int32_t* passwordIsDefined,
                                           BSTR* password) noexcept = 0;

protected:
    ~ICryptoGetTextPassword2() = default;
};

struct ISetProperties : IUnknown
{
    static constexpr Guid kIid = iid(0x06, 0x03);
    using Parent = IUnknown;

    // names and values are parallel arrays of numProps entries. Add builds both from
    // CompressionProperties and passes the size of values as the count.
    virtual HRESULT SetProperties(const wchar_t* const* names,
                                  const PROPVARIANT* values,
                                  std::uint32_t numProps) noexcept = 0;

protected:
    ~ISetProperties() = default;
};

struct IArchiveOpenCallback : IUnknown
{
    static constexpr Guid kIid = iid(0x06, 0x10);
    using Parent = IUnknown;

    virtual HRESULT SetTotal(const std::uint64_t* files, const std::uint64_t* bytes) noexcept = 0;
    virtual HRESULT SetCompleted(const std::uint64_t* files,
                                 const std::uint64_t* bytes) noexcept = 0;

protected:
    ~IArchiveOpenCallback() = default;
};

// askExtractMode values given to GetStream and PrepareOperation.
constexpr std::int32_t kAskExtract = 0;
constexpr std::int32_t kAskTest = 1;
constexpr std::int32_t kAskSkip = 2;

// opRes values given to SetOperationResult after each item.
constexpr std::int32_t kOpResultOk = 0;
constexpr std::int32_t kOpResultUnsupportedMethod = 1;
constexpr std::int32_t kOpResultDataError = 2;
constexpr std::int32_t kOpResultCrcError = 3;

struct IArchiveExtractCallback : IProgress
{
    static constexpr Guid kIid = iid(0x06, 0x20);
    using Parent = IProgress;

    // askExtractMode tells whether the engine extracts, tests or skips the item for which the
    // stream is requested.
    virtual HRESULT GetStream(std::uint32_t index,
                              ISequentialOutStream** outStream,
                              std::int32_t askExtractMode) noexcept = 0;
    virtual HRESULT PrepareOperation(std::int32_t askExtractMode) noexcept = 0;
    virtual HRESULT SetOperationResult(std::int32_t opRes) noexcept = 0;

protected:
    ~IArchiveExtractCallback() = default;
};

struct IArchiveUpdateCallback : IProgress
{
    static constexpr Guid kIid = iid(0x06, 0x80);
    using Parent = IProgress;

    virtual HRESULT GetUpdateItemInfo(std::uint32_t index,
                                      std::int32_t* newData,
                                      std::int32_t* newProps,
                                      std::uint32_t* indexInArchive) noexcept = 0;
    virtual HRESULT
    GetProperty(std::uint32_t index, PROPID propID, PROPVARIANT* value) noexcept = 0;
    // Called for each item to get its content. GetProperty supplies that item's metadata by
    // PROPID.
    virtual HRESULT GetStream(std::uint32_t index, ISequentialInStream** inStream) noexcept = 0;
    virtual HRESULT SetOperationResult(std::int32_t operationResult) noexcept = 0;

protected:
    ~IArchiveUpdateCallback() = default;
};

struct IInArchive : IUnknown
{
    static constexpr Guid kIid = iid(0x06, 0x60);
    using Parent = IUnknown;

    // maxCheckStartPosition bounds how far into the stream the engine looks for the archive's
    // start.
    virtual HRESULT Open(IInStream* stream,
                         const std::uint64_t* maxCheckStartPosition,
                         IArchiveOpenCallback* openCallback) noexcept = 0;
    virtual HRESULT Close() noexcept = 0;
    virtual HRESULT GetNumberOfItems(std::uint32_t* numItems) noexcept = 0;
    virtual HRESULT
    GetProperty(std::uint32_t index, PROPID propID, PROPVARIANT* value) noexcept = 0;
    // A null indices with numItems 0xFFFFFFFF means all items, as Extract passes with kAllItems. A
    // nonzero testMode checks items instead of extracting them.
    virtual HRESULT Extract(const std::uint32_t* indices,
                            std::uint32_t numItems,
                            std::int32_t testMode,
                            IArchiveExtractCallback* extractCallback) noexcept = 0;
    virtual HRESULT GetArchiveProperty(PROPID propID, PROPVARIANT* value) noexcept = 0;
    virtual HRESULT GetNumberOfProperties(std::uint32_t* numProps) noexcept = 0;
    virtual HRESULT
    GetPropertyInfo(std::uint32_t index, BSTR* name, PROPID* propID, VARTYPE* varType) noexcept = 0;
    virtual HRESULT GetNumberOfArchiveProperties(std::uint32_t* numProps) noexcept = 0;
    virtual HRESULT GetArchivePropertyInfo(std::uint32_t index,
                                           BSTR* name,
                                           PROPID* propID,
                                           VARTYPE* varType) noexcept = 0;

protected:
    ~IInArchive() = default;
};

struct IOutArchive : IUnknown
{
    static constexpr Guid kIid = iid(0x06, 0xA0);
    using Parent = IUnknown;

    // Writes numItems items to outStream, pulling each item's data and properties from
    // updateCallback. Add passes its stream writer and the scanned item count.
    virtual HRESULT UpdateItems(ISequentialOutStream* outStream,
                                std::uint32_t numItems,
                                IArchiveUpdateCallback* updateCallback) noexcept = 0;
    virtual HRESULT GetFileTimeType(std::uint32_t* type) noexcept = 0;

protected:
    ~IOutArchive() = default;
};

} // namespace quor::archive::abi
