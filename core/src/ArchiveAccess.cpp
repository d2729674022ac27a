/*
 * Prepares the archive component for reading and turns its failures into messages for the user.
 * aimAtArchive sets the name, password and self-extractor state before each read. After a failed
 * open, describeOpenFailure checks in turn whether the file exists, whether a volume of a split
 * set is missing, whether the component reported errors, what the 7z start header says and whether
 * the headers are encrypted, and returns the first reason that applies. passwordHint adds a note
 * when item errors may come from a wrong password.
 */
#include "ArchiveAccess.h"

#include "ArchiveStartHeader.h"
#include "quor/archive/WideString.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <cctype>
#include <charconv>

namespace fs = std::filesystem;

namespace quor::core {

namespace {

bool hasExeExtension(const fs::path& p)
{
    std::string ext = p.extension().string();
    // Lowercased so that ".EXE" or ".Exe" also count as self-extractors.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".exe";
}

// The first volume missing from a split archive whose later volumes are there.
std::optional<fs::path> gapInVolumes(const fs::path& firstVolume)
{
    const std::string ext = firstVolume.extension().string();
    // The extension includes its dot, so this needs at least one digit after it, as in ".001"; any
    // other name is not treated as a volume.
    if (ext.size() < 2 || ext.find_first_not_of("0123456789", 1) != std::string::npos) {
        return std::nullopt;
    }
    const std::string base = firstVolume.stem().string() + ".";
    auto volume = [&](unsigned n) {
        std::array<char, 16> number{};
        std::snprintf(number.data(), number.size(), "%03u", n);
        return firstVolume.parent_path() / (base + number.data());
    };
    std::error_code ec;
    unsigned present = 1;
    // Counts the unbroken run of volumes after the first: with .001, .002 and .005 on disk,
    // present ends at 2.
    while (fs::exists(volume(present + 1), ec)) {
        ++present;
    }
    // A bare name ("b.7z.001") lies in the current folder.
    const fs::path folder = firstVolume.has_parent_path() ? firstVolume.parent_path() : fs::path(".");
    // Any volume numbered beyond present + 1 shows a gap before it; in the example .005 makes .003
    // the missing volume that is returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        unsigned number = 0;
        if (name.size() > base.size() && name.compare(0, base.size(), base) == 0 &&
            std::from_chars(name.data() + base.size(), name.data() + name.size(), number).ptr ==
                name.data() + name.size() &&
            number > present + 1) {
            return volume(present + 1);
        }
    }
    return std::nullopt;
}

} // namespace

void aimAtArchive(archive::TSevenZip& zip, const fs::path& archivePath, const std::wstring& password)
{
    zip.SetSZFileName(archive::toWide(archivePath));
    zip.SetPassword(password);
    zip.SetIsSFX(false);
    zip.SetSFXOffset(0);
    if (hasExeExtension(archivePath)) {
        (void)zip.SFXCheck(archive::toWide(archivePath)); // Extract reports a failed check itself
    }
}

std::string describeOpenFailure(const archive::TSevenZip& zip,
                                const fs::path& archivePath,
                                const ArchiveErrorLog& log,
                                std::int32_t result,
                                bool withPassword)
{
    std::error_code ec;
    const std::string cannot = "Cannot open the archive " + archivePath.string() + ": ";
    if (!fs::exists(archivePath, ec)) {
        return "The archive " + archivePath.string() + " does not exist.";
    }
    if (const auto missing = gapInVolumes(archivePath)) {
        return cannot + "the volume " + missing->string() + " is missing.";
    }
    // A missing-file report alone proves nothing, as the component also gives it for damage; any
    // other report is shown as it stands.
    if (!log.contains(archive::ErrFileNotFound) && !log.clean()) {
        return "Cannot read the archive " + archivePath.string() + ": " + log.describe(result) + ".";
    }
    // A self-extractor's archive starts after its program, so the start header is read at the
    // offset SFXCheck found.
    const auto offset = zip.IsSFX() ? static_cast<std::uint64_t>(zip.SFXOffset()) : 0;
    const StartHeaderFacts facts = readStartHeader(archivePath, offset);
    if (!facts.signed7z) {
        return cannot + "it is not a 7z archive, or its first bytes are damaged.";
    }
    // A header announcing more bytes than the file holds means it was cut short, e.g. 5000
    // announced against 3000 present.
    if (facts.announced > facts.present) {
        return cannot + "it is incomplete: it should hold " + std::to_string(facts.announced) + " bytes, but " +
               std::to_string(facts.present) + " are there (it was cut short, or a volume is missing).";
    }
    if (zip.HeadersEncrypted()) {
        return cannot + (withPassword ? "the password is wrong." : "its names are encrypted; give its password.");
    }
    return cannot + "its headers are damaged.";
}

std::string passwordHint(const ArchiveErrorLog& log, bool withPassword)
{
    const bool dataErrors = log.contains(archive::ErrDataError) || log.contains(archive::ErrCrcError);
    return withPassword && dataErrors ? " The password may be wrong." : "";
}

} // namespace quor::core
