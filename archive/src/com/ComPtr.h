#pragma once

// Owns one counted reference to an engine-facing object.

#include <utility>

#include "abi/Unknown.h"

namespace quor::archive {

template <typename T> class ComPtr
{
public:
    ComPtr() = default;

    // Takes a new reference to p.
    explicit ComPtr(T* p)
        : m_p(p)
    {
        if (m_p) {
            m_p->AddRef();
        }
    }

    ComPtr(const ComPtr& other)
        : ComPtr(other.m_p)
    {}

    ComPtr(ComPtr&& other) noexcept
        : m_p(std::exchange(other.m_p, nullptr))
    {}

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    ~ComPtr() { reset(); }

    void reset() noexcept
    {
        if (T* p = std::exchange(m_p, nullptr)) {
            p->Release();
        }
    }

    T* get() const { return m_p; }

    T* operator->() const { return m_p; }

    T& operator*() const { return *m_p; }

    explicit operator bool() const { return m_p != nullptr; }

    // Hands the reference to the caller (an out-parameter of the engine).
    T* detach() { return std::exchange(m_p, nullptr); }

    // For out-parameters that deliver a reference: releases the old one.
    T** put()
    {
        reset();
        return &m_p;
    }

    // Asks the object for another interface; empty when it has none.
    template <typename U> ComPtr<U> query() const
    {
        ComPtr<U> result;
        if (m_p) {
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): COM out-parameter
            m_p->QueryInterface(U::kIid, reinterpret_cast<void**>(result.put()));
        }
        return result;
    }

private:
    T* m_p = nullptr;
};

} // namespace quor::archive
