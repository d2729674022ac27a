#pragma once

// HRESULT values and the three-slot IUnknown of engines since 23.x on Linux.

#include <cstdint>

#include "abi/Guid.h"

namespace quor::archive::abi {

using HRESULT = std::int32_t;
using PROPID = std::uint32_t;
using VARTYPE = std::uint16_t;
using BSTR = wchar_t*;

constexpr HRESULT hresult(std::uint32_t bits)
{
    return static_cast<HRESULT>(bits);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hresult(0x80004001U);
constexpr HRESULT E_NOINTERFACE = hresult(0x80004002U);
constexpr HRESULT E_ABORT = hresult(0x80004004U);
constexpr HRESULT E_FAIL = hresult(0x80004005U);
constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000EU);
constexpr HRESULT E_INVALIDARG = hresult(0x80070057U);

struct IUnknown
{
    static constexpr Guid kIid = IID_IUnknown;

    virtual HRESULT QueryInterface(const Guid& iid, void** out) noexcept = 0;
    virtual std::uint32_t AddRef() noexcept = 0;
    virtual std::uint32_t Release() noexcept = 0;

protected:
    // Non-virtual on purpose: the engine's IUnknown has exactly these three
    // slots (checked when the engine is loaded).
    ~IUnknown() = default;
};

} // namespace quor::archive::abi
