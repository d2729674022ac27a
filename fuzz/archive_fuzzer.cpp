// Feeds arbitrary bytes as an archive to the component's open, list, test and
// extract paths. Whatever the bytes, nothing may crash, leak, or be written
// outside the extraction folder.

#include "quor/archive/SevenZipArchive.h"
#include "quor/archive/WideString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using quor::archive::TSevenZip;

namespace {

// A private folder for the whole run, removed at exit. The extraction
// folder lies three levels down, so that items climbing out with ".." land
// inside the sandbox, where the check below sees them.
struct Sandbox
{
    fs::path root;
    fs::path out;

    Sandbox()
    {
        std::string tmpl = (fs::temp_directory_path() / "quor-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        root = tmpl;
        out = root / "a" / "b" / "out";
        fs::create_directories(out.parent_path());
    }

    ~Sandbox()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    Sandbox(Sandbox&&) = delete;
    Sandbox& operator=(Sandbox&&) = delete;
};

Sandbox& sandbox()
{
    static Sandbox box;
    return box;
}

// Anything in the sandbox besides the input, the extraction folder's
// contents and the folders leading to it was written where no item may go.
void checkNothingEscaped(const fs::path& input)
{
    const Sandbox& box = sandbox();
    for (auto it = fs::recursive_directory_iterator(box.root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        if (p == box.out) {
            it.disable_recursion_pending();
            continue;
        }
        if (p == input || p == box.root / "a" || p == box.out.parent_path()) {
            continue;
        }
        std::fprintf(stderr, "written outside the extraction folder: %s\n", p.c_str());
        std::abort();
    }
}

void writeInput(const fs::path& input, const std::uint8_t* data, std::size_t size)
{
    std::ofstream file(input, std::ios::binary | std::ios::trunc);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bytes to chars
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) {
        std::perror("writing the input");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TSevenZip zip;
    const bool looksLikeSfx = size >= 4 && data[0] == 0x7F && data[1] == 'E' && data[2] == 'L' && data[3] == 'F';
    const fs::path input = sandbox().root / (looksLikeSfx ? "input.exe" : "input.7z");
    std::error_code ec;
    fs::remove(sandbox().root / (looksLikeSfx ? "input.7z" : "input.exe"), ec);
    writeInput(input, data, size);
    fs::remove_all(sandbox().out, ec);
    fs::create_directory(sandbox().out);

    zip.SetSZFileName(quor::archive::toWide(input));
    zip.SetPassword(L"fuzz");
    zip.SetIsSFX(false);
    zip.SetSFXOffset(0);
    if (looksLikeSfx) {
        (void)zip.SFXCheck(quor::archive::toWide(input));
    }
    zip.Files().Clear();
    zip.SetExtrBaseDir(quor::archive::toWide(sandbox().out));
    // A missing volume is declined at once: there is nobody to ask.
    zip.OnOpenVolume = [](std::wstring&, bool, bool& cancel) { cancel = true; };
    zip.OnBrowseForFile = [](const std::wstring&, std::wstring&) { return false; };

    (void)zip.List();
    (void)zip.Extract(true);
    (void)zip.Extract(false);
    checkNothingEscaped(input);
    return 0;
}
