#pragma once

// TInterfacedObject: the reference-counted base of every callback and stream
// object the engine holds. The object frees itself when the last reference
// goes; QueryInterface answers the listed interfaces and their parents, and
// E_NOINTERFACE for anything else.

#include <atomic>
#include <cstdint>
#include <utility>

#include "abi/Unknown.h"
#include "com/ComPtr.h"

namespace quor::archive {

namespace detail {

template <typename I> constexpr bool answers(const abi::Guid& iid)
{
    if (iid == I::kIid) {
        return true;
    }
    if constexpr (requires { typename I::Parent; }) {
        return answers<typename I::Parent>(iid);
    } else {
        return false;
    }
}

} // namespace detail

template <typename... Interfaces> class TInterfacedObject : public Interfaces...
{
public:
    TInterfacedObject() = default;
    TInterfacedObject(const TInterfacedObject&) = delete;
    TInterfacedObject& operator=(const TInterfacedObject&) = delete;
    TInterfacedObject(TInterfacedObject&&) = delete;
    TInterfacedObject& operator=(TInterfacedObject&&) = delete;

    abi::HRESULT QueryInterface(const abi::Guid& iid, void** out) noexcept override
    {
        if (out == nullptr) {
            return abi::E_INVALIDARG;
        }
        *out = nullptr;
        // The first listed interface that answers wins; it also stands for
        // IUnknown.
        const bool found = ((detail::answers<Interfaces>(iid) && setOut<Interfaces>(out)) || ...);
        if (!found) {
            return abi::E_NOINTERFACE;
        }
        AddRef();
        return abi::S_OK;
    }

    std::uint32_t AddRef() noexcept override
    {
        return static_cast<std::uint32_t>(m_refCount.fetch_add(1) + 1);
    }

    std::uint32_t Release() noexcept override
    {
        const std::int32_t left = m_refCount.fetch_sub(1) - 1;
        if (left == 0) {
            delete this;
        }
        return static_cast<std::uint32_t>(left);
    }

protected:
    virtual ~TInterfacedObject() = default;

private:
    template <typename I> bool setOut(void** out) noexcept
    {
        *out = static_cast<I*>(this);
        return true;
    }

    std::atomic<std::int32_t> m_refCount{0};
};

// Creates a counted object; the ComPtr holds its first reference.
template <typename T, typename... Args> ComPtr<T> makeObject(Args&&... args)
{
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace quor::archive
