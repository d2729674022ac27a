#pragma once

// The loaded 7-Zip engine: its CreateObject entry and its string allocator,
// which must allocate every BSTR handed to the engine and free every BSTR it
// hands back.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "abi/PropVariant.h"
#include "abi/Unknown.h"
#include "com/ComPtr.h"
#include "engine/SharedLibrary.h"

namespace quor::archive {

class Engine
{
public:
    // Tries EngineSearchPaths() in order; throws EngineLoadError.
    static std::shared_ptr<const Engine> load();

    template <typename I> ComPtr<I> createObject(const abi::Guid& clsid) const
    {
        ComPtr<I> object;
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): COM out-parameter
        m_createObject(&clsid, &I::kIid, reinterpret_cast<void**>(object.put()));
        return object;
    }

    abi::BSTR allocString(std::wstring_view text) const;
    void freeString(abi::BSTR s) const;
    // Frees what the engine put into a value and empties it.
    void clear(abi::PROPVARIANT& value) const;

    const std::string& path() const { return m_path; }

    using CreateObjectFn = abi::HRESULT (*)(const abi::Guid*, const abi::Guid*, void**);
    using SysAllocStringLenFn = abi::BSTR (*)(const wchar_t*, std::uint32_t);
    using SysFreeStringFn = void (*)(abi::BSTR);
    using GetModulePropFn = abi::HRESULT (*)(abi::PROPID, abi::PROPVARIANT*);

    Engine(std::unique_ptr<SharedLibrary> library, std::string path);

private:
    std::unique_ptr<SharedLibrary> m_library;
    std::string m_path;
    CreateObjectFn m_createObject = nullptr;
    SysAllocStringLenFn m_sysAllocStringLen = nullptr;
    SysFreeStringFn m_sysFreeString = nullptr;
};

// An engine string we own until it is handed over.
class Bstr
{
public:
    Bstr(const Engine& engine, std::wstring_view text)
        : m_engine(&engine)
        , m_s(engine.allocString(text))
    {}

    ~Bstr()
    {
        if (m_s) {
            m_engine->freeString(m_s);
        }
    }

    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&&) = delete;
    Bstr& operator=(Bstr&&) = delete;

    abi::BSTR get() const { return m_s; }

    abi::BSTR detach()
    {
        abi::BSTR s = m_s;
        m_s = nullptr;
        return s;
    }

private:
    const Engine* m_engine;
    abi::BSTR m_s;
};

} // namespace quor::archive
