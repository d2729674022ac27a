#include "ArchiveAccess.h"

#include "quor/archive/WideString.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace quor::core {

namespace {

bool hasExeExtension(const fs::path& p)
{
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".exe";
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

std::string describeOpenFailure(const fs::path& archivePath,
                                const ArchiveErrorLog& log,
                                std::int32_t result,
                                bool withPassword)
{
    std::error_code ec;
    if (!fs::exists(archivePath, ec)) {
        return "The archive " + archivePath.string() + " does not exist.";
    }
    if (log.contains(archive::ErrFileNotFound) || log.clean()) {
        return "Cannot open the archive " + archivePath.string() +
               ": it is damaged or incomplete (a volume may be missing), is not a 7z archive, or " +
               (withPassword ? "the password is wrong." : "needs a password.");
    }
    return "Cannot read the archive " + archivePath.string() + ": " + log.describe(result) + ".";
}

std::string passwordHint(const ArchiveErrorLog& log, bool withPassword)
{
    const bool dataErrors = log.contains(archive::ErrDataError) || log.contains(archive::ErrCrcError);
    return withPassword && dataErrors ? " The password may be wrong." : "";
}

} // namespace quor::core
