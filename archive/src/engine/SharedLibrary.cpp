/*
 * Opens a library with dlopen, keeps dlerror's text on failure, looks up symbols only while a
 * handle exists and closes it on destruction.
 */
#include "engine/SharedLibrary.h"

#include <dlfcn.h>

namespace quor::archive {

SharedLibrary::SharedLibrary(const std::string& path)
    : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (m_handle == nullptr) {
        const char* why = dlerror();
        m_error = why ? why : "unknown error";
    }
}

SharedLibrary::~SharedLibrary()
{
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

void* SharedLibrary::rawSymbol(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

} // namespace quor::archive
