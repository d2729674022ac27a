#pragma once

// TMyArchiveUpdateCallback: answers the engine's questions about the items
// of one Add, hands it a stream per file, and turns its progress into the
// component's events.

#include <cstdint>
#include <string>

#include "SevenZipImpl.h"
#include "abi/Archive.h"
#include "add/ScanItem.h"
#include "com/InterfacedObject.h"

namespace quor::archive {

class TMyArchiveUpdateCallback final
    : public TInterfacedObject<abi::IArchiveUpdateCallback, abi::ICryptoGetTextPassword2>
{
public:
    // rootDir: the upper-cased AddRootDir with a trailing "/", or empty.
    TMyArchiveUpdateCallback(TSevenZip::Impl& owner, const ItemTable& items, std::wstring rootDir);

    abi::HRESULT SetTotal(std::uint64_t total) noexcept override;
    abi::HRESULT SetCompleted(const std::uint64_t* completeValue) noexcept override;
    abi::HRESULT GetUpdateItemInfo(std::uint32_t index,
                                   std::int32_t* newData,
                                   std::int32_t* newProps,
                                   std::uint32_t* indexInArchive) noexcept override;
    abi::HRESULT
    GetProperty(std::uint32_t index, abi::PROPID propID, abi::PROPVARIANT* value) noexcept override;
    abi::HRESULT GetStream(std::uint32_t index,
                           abi::ISequentialInStream** inStream) noexcept override;
    abi::HRESULT SetOperationResult(std::int32_t operationResult) noexcept override;
    abi::HRESULT CryptoGetTextPassword2(std::int32_t* passwordIsDefined,
                                        abi::BSTR* password) noexcept override;

private:
    ~TMyArchiveUpdateCallback() override = default;

    abi::HRESULT openStream(const ScanItem& item, abi::ISequentialInStream** inStream);

    TSevenZip::Impl& FSevenZip;
    const ItemTable& m_items;
    std::wstring RootDir;
    std::wstring FPassword;
    std::wstring FProgressFile;
    std::int64_t FProgressFilePos = 0;
    std::int64_t FprogressFileSize = 0;
    std::int64_t FLastPos = 0;
};

} // namespace quor::archive
