/*
 * Finds and loads the 7-Zip engine library, refuses one whose interface layout does not match, and
 * wraps its object factory and string allocator. load walks EngineSearchPaths in order, skipping
 * files that will not open or lack CreateObject, and checks the first usable one. A layout
 * mismatch throws at once instead of trying further paths. The Engine keeps its library open while
 * any shared owner holds it, so the function pointers stay valid.
 */
#include "engine/Engine.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "quor/archive/SevenZipArchive.h"

namespace quor::archive {

namespace {

// Property ids for GetModuleProp: the interface type, compared with
// kIUnknownWithoutVirtualDestructor, and the packed version.
constexpr abi::PROPID kModuleInterfaceType = 0;
constexpr abi::PROPID kModuleVersion = 1;
// Engines since 23.x built for Linux without a virtual destructor in IUnknown.
constexpr std::uint32_t kIUnknownWithoutVirtualDestructor = 0;

std::string loadFailureMessage()
{
    return "Could not load CreateObject function from 7z.so\r\n"
           "Perhaps 7z.so not found (install it with: apt-get install p7zip-full)";
}

// Renders the version from its high and low 16 bits, so 23 * 65536 + 1 becomes "23.1"; a missing
// GetModuleProp or a failed or non-UI4 answer gives fixed text instead.
std::string describeVersion(Engine::GetModulePropFn getModuleProp)
{
    if (getModuleProp == nullptr) {
        return "older than 23";
    }
    abi::PROPVARIANT value{};
    if (getModuleProp(kModuleVersion, &value) != abi::S_OK || value.vt != abi::VT_UI4) {
        return "unknown";
    }
    return std::to_string(value.ulVal >> 16) + "." + std::to_string(value.ulVal & 0xFFFFU);
}

// Refuses an engine whose IUnknown carries a virtual destructor: its vtables
// would not match our declarations, and calls would land in the wrong slots.
void checkInterfaceLayout(const SharedLibrary& library, const std::string& path)
{
    const auto getModuleProp = library.symbol<Engine::GetModulePropFn>("GetModuleProp");
    abi::PROPVARIANT type{};
    // A missing function, a failed call, a wrong type or any other value all count as a mismatch.
    const bool layoutMatches =
        getModuleProp != nullptr && getModuleProp(kModuleInterfaceType, &type) == abi::S_OK &&
        type.vt == abi::VT_UI4 && type.ulVal == kIUnknownWithoutVirtualDestructor;
    if (!layoutMatches) {
        throw EngineLoadError("The 7-Zip engine " + path + " (version " +
                              describeVersion(getModuleProp) +
                              ") uses an interface layout this program cannot drive.\r\n"
                              "Install 7-Zip 23 or later (apt-get install p7zip-full)");
    }
}

std::filesystem::path executableFolder()
{
    std::error_code ec;
    // On failure the empty path makes EngineSearchPaths skip the program-folder candidate.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : exe.parent_path();
}

} // namespace

std::vector<std::string> EngineSearchPaths()
{
    // An explicit choice is the only one tried, so that a wrong setting is
    // reported instead of quietly replaced by another engine.
    if (const char* chosen = std::getenv("QUOR_SEVENZIP_LIBRARY"); chosen && *chosen) {
        return {chosen};
    }
    std::vector<std::string> paths;
    if (const auto folder = executableFolder(); !folder.empty()) {
        paths.push_back((folder / "7z.so").string());
    }
    paths.emplace_back("/usr/lib/p7zip/7z.so");
    paths.emplace_back("7z.so");
    return paths;
}

void CheckEngine()
{
    Engine::load();
}

std::shared_ptr<const Engine> Engine::load()
{
    for (const auto& path : EngineSearchPaths()) {
        auto library = std::make_unique<SharedLibrary>(path);
        // A skipped candidate's SharedLibrary is destroyed at the end of this iteration, closing
        // it.
        if (!library->loaded() || !library->symbol<CreateObjectFn>("CreateObject")) {
            continue;
        }
        // Throws rather than moving on, so an unusable engine is reported, not replaced.
        checkInterfaceLayout(*library, path);
        return std::make_shared<const Engine>(std::move(library), path);
    }
    throw EngineLoadError(loadFailureMessage());
}

// m_library is declared before the function pointers, so it is set by the time they are looked up.
Engine::Engine(std::unique_ptr<SharedLibrary> library, std::string path)
    : m_library(std::move(library))
    , m_path(std::move(path))
    , m_createObject(m_library->symbol<CreateObjectFn>("CreateObject"))
    , m_sysAllocStringLen(m_library->symbol<SysAllocStringLenFn>("SysAllocStringLen"))
    , m_sysFreeString(m_library->symbol<SysFreeStringFn>("SysFreeString"))
{
    // allocString, freeString and clear call these without a null test, so their absence is
    // refused here.
    if (!m_sysAllocStringLen || !m_sysFreeString) {
        throw EngineLoadError("The 7-Zip engine " + m_path +
                              " lacks its string functions (SysAllocStringLen, SysFreeString)");
    }
}

abi::BSTR Engine::allocString(std::wstring_view text) const
{
    abi::BSTR s = m_sysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
    // A null result becomes bad_alloc, so callers never receive a null BSTR.
    if (s == nullptr) {
        throw std::bad_alloc();
    }
    return s;
}

void Engine::freeString(abi::BSTR s) const
{
    m_sysFreeString(s);
}

void Engine::clear(abi::PROPVARIANT& value) const
{
    // Only a string owns an allocation; resetting the whole value makes a repeated clear free
    // nothing twice.
    if (value.vt == abi::VT_BSTR && value.bstrVal) {
        m_sysFreeString(value.bstrVal);
    }
    value = abi::PROPVARIANT{};
}

} // namespace quor::archive
