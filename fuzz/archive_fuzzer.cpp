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

struct Sandbox
{
    fs::path root;
    fs::path out;

    Sandbox()
    {
        std::string tmpl = (fs::temp_directory_path() / "quor-fuzz-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) {
            std::abort();
        }
        root = tmpl;
        out = root / "out";
    }
};

Sandbox& sandbox()
{
    static Sandbox box;
    return box;
}

// Anything in the sandbox besides the input and the extraction folder was
// written where no item may go.
void checkNothingEscaped(const fs::path& input)
{
    for (const auto& entry : fs::directory_iterator(sandbox().root)) {
        if (entry.path() != sandbox().out && entry.path() != input) {
            std::fprintf(stderr, "written outside the extraction folder: %s\n", entry.path().c_str());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TSevenZip zip;
    const bool looksLikeSfx = size >= 4 && data[0] == 0x7F && data[1] == 'E' && data[2] == 'L' &&
                              data[3] == 'F';
    const fs::path input = sandbox().root / (looksLikeSfx ? "input.exe" : "input.7z");
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::error_code ec;
    fs::remove_all(sandbox().out, ec);
    fs::create_directory(sandbox().out);

    zip.SetSZFileName(quor::archive::toWide(input));
    zip.SetPassword(L"fuzz");
    zip.SetIsSFX(false);
    zip.SetSFXOffset(0);
    zip.Files().Clear();
    zip.SetExtrBaseDir(quor::archive::toWide(sandbox().out));
    // A missing volume is declined at once: there is nobody to ask.
    zip.OnOpenVolume = [](std::wstring&, bool, bool& cancel) { cancel = true; };

    zip.List();
    zip.Extract(true);
    zip.Extract(false);
    checkNothingEscaped(input);
    return 0;
}
