#pragma once

#include "quor/core/Outcome.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace quor::core {

// The installed browsers' user-data folders below the local application-data
// folder (GetSpecialFolderPath(LocalAppData)).
std::filesystem::path chromeUserDataDir(const std::filesystem::path& localAppData);
std::filesystem::path chromiumUserDataDir(const std::filesystem::path& localAppData);

// True when the source browser's SingletonLock names a live process here.
bool isSourceBrowserRunning(const std::filesystem::path& userDataDir);

// Copies History, Bookmarks and Favicons of Chrome's Default profile into
// profileDir/Default (created when missing), each atomically, and removes the
// three companion files. The message names the source files that were missing.
Outcome importFromChrome(const std::filesystem::path& profileDir,
                         const std::filesystem::path& localAppData);

struct CopyProgress
{
    std::string currentFile;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
};

// Called as the copy goes; returning false cancels it.
using CopyProgressHandler = std::function<bool(const CopyProgress&)>;

// Copies Chromium's whole user-data folder into a staging folder beside the
// profile and swaps it in only when the copy is complete.
Outcome importFromChromium(const std::filesystem::path& profileDir,
                           const std::filesystem::path& localAppData,
                           const CopyProgressHandler& progress = {});

} // namespace quor::core
