/*
 * Reads and sets a privacy switch that is on exactly when a given file exists. Turning it off
 * removes the file; turning it on writes a fixed three-byte content. Write failures are reported
 * as std::runtime_error with the system's reason.
 */
#include "quor/core/Privacy.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quor::core {

namespace {

// The browser reads "1" and a Windows line end; nothing else, no BOM.
constexpr std::string_view kPrivacyFileContent = "1\r\n";

[[noreturn]] void throwWriteError(const fs::path& privacyFile, int error)
{
    std::string message =
        "Cannot write the privacy file " + privacyFile.string() + ": " + std::strerror(error);
    std::error_code ec;
    // ENOENT with no parent folder means the browser folder itself is gone, so the message says
    // where the tool must sit.
    if (error == ENOENT && !fs::is_directory(privacyFile.parent_path(), ec)) {
        message += ". The browser folder " + privacyFile.parent_path().string() +
                   " is missing: keep this tool beside the Quor folder";
    }
    throw std::runtime_error(message);
}

} // namespace

bool privacySwitchOn(const fs::path& privacyFile)
{
    std::error_code ec;
    return fs::exists(privacyFile, ec);
}

void setPrivacySwitch(const fs::path& privacyFile, bool on)
{
    if (!on) {
        std::error_code ec;
        fs::remove(privacyFile, ec);
        return;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open(2)'s mode argument
    const int fd = ::open(privacyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throwWriteError(privacyFile, errno);
    }
    const ssize_t written = ::write(fd, kPrivacyFileContent.data(), kPrivacyFileContent.size());
    const int writeError = errno;
    // A close error is reported only when the write did not fail; otherwise the write's errno,
    // saved before close, is the one reported below.
    if (::close(fd) != 0 && written >= 0) {
        throwWriteError(privacyFile, errno);
    }
    if (written != static_cast<ssize_t>(kPrivacyFileContent.size())) {
        // A short write sets no errno, so it is reported as ENOSPC.
        throwWriteError(privacyFile, written < 0 ? writeError : ENOSPC);
    }
}

} // namespace quor::core
