/*
 * Declares the engine's input, output and size-query stream interfaces as abstract classes over
 * IUnknown, so the component's stream objects can be handed to the engine as raw interface
 * pointers. Each kIid comes from iid() with group 0x03 and its own id, and Parent names the base
 * interface. Their destructors are protected and non-virtual, so an object is ended through
 * Release and never deleted through one of these pointers.
 */
#pragma once

// The engine's stream interfaces; slot order as the engine declares them.

#include <cstdint>

#include "abi/Unknown.h"

namespace quor::archive::abi {

// Seek origin codes: the offset counts from the start, from the current position or from the end.
constexpr std::uint32_t STREAM_SEEK_SET = 0;
constexpr std::uint32_t STREAM_SEEK_CUR = 1;
constexpr std::uint32_t STREAM_SEEK_END = 2;

struct ISequentialInStream : IUnknown
{
    static constexpr Guid kIid = iid(0x03, 0x01);
    using Parent = IUnknown;

    virtual HRESULT Read(void* data, std::uint32_t size, std::uint32_t* processedSize) noexcept = 0;

protected:
    ~ISequentialInStream() = default;
};

struct IInStream : ISequentialInStream
{
    static constexpr Guid kIid = iid(0x03, 0x03);
    using Parent = ISequentialInStream;

    virtual HRESULT
    Seek(std::int64_t offset, std::uint32_t seekOrigin, std::uint64_t* newPosition) noexcept = 0;

protected:
    ~IInStream() = default;
};

struct IStreamGetSize : IUnknown
{
    static constexpr Guid kIid = iid(0x03, 0x06);
    using Parent = IUnknown;

    virtual HRESULT GetSize(std::uint64_t* size) noexcept = 0;

protected:
    ~IStreamGetSize() = default;
};

struct ISequentialOutStream : IUnknown
{
    static constexpr Guid kIid = iid(0x03, 0x02);
    using Parent = IUnknown;

    virtual HRESULT
    Write(const void* data, std::uint32_t size, std::uint32_t* processedSize) noexcept = 0;

protected:
    ~ISequentialOutStream() = default;
};

struct IOutStream : ISequentialOutStream
{
    static constexpr Guid kIid = iid(0x03, 0x04);
    using Parent = ISequentialOutStream;

    virtual HRESULT
    Seek(std::int64_t offset, std::uint32_t seekOrigin, std::uint64_t* newPosition) noexcept = 0;
    virtual HRESULT SetSize(std::uint64_t newSize) noexcept = 0;

protected:
    ~IOutStream() = default;
};

} // namespace quor::archive::abi
