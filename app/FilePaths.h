#pragma once

#include <filesystem>
#include <string>

#include <QString>

namespace quor::app {

// File names between the window's texts and the file system, in the
// system's file-name encoding.
std::filesystem::path toPath(const QString& name);
QString toQString(const std::filesystem::path& path);

// The core's archive-path routines work on wide strings.
std::filesystem::path toPath(const std::wstring& name);

} // namespace quor::app
