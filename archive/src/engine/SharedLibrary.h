#pragma once

// A dlopen'ed library, closed when the last owner goes.

#include <string>

namespace quor::archive {

class SharedLibrary
{
public:
    // Empty when the library cannot be loaded; error() says why.
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&&) = delete;
    SharedLibrary& operator=(SharedLibrary&&) = delete;

    bool loaded() const { return m_handle != nullptr; }

    const std::string& error() const { return m_error; }

    // The exported function of that name, or null.
    template <typename Fn> Fn symbol(const char* name) const
    {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym hands back void*
        return reinterpret_cast<Fn>(rawSymbol(name));
    }

private:
    void* rawSymbol(const char* name) const;

    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace quor::archive
