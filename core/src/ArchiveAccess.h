#pragma once

#include "ArchiveErrorLog.h"
#include "quor/archive/SevenZipArchive.h"

#include <filesystem>
#include <string>

namespace quor::core {

// Points the component at an archive to read: its name and password, and the
// self-extractor offset found afresh, since a value left by an earlier
// archive would make the reader start in the wrong place.
void aimAtArchive(archive::TSevenZip& zip, const std::filesystem::path& archivePath, const std::wstring& password);

// Why an archive could not be opened, for the user: the component only says
// "File not found", also for a damaged file or a wrong password. zip is the
// component that tried, for what it learnt about the archive.
std::string describeOpenFailure(const archive::TSevenZip& zip,
                                const std::filesystem::path& archivePath,
                                const ArchiveErrorLog& log,
                                std::int32_t result,
                                bool withPassword);

// A hint to add when the items' errors may come from a wrong password.
std::string passwordHint(const ArchiveErrorLog& log, bool withPassword);

} // namespace quor::core
