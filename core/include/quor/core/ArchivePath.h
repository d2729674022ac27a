#pragma once

#include <string>

namespace quor::core {

// Turns the raw text of a file-name edit into an archive path: quotes go,
// spaces in the name part go (the folder part keeps them; on this system a
// folder's short form is the folder itself).
std::wstring SanitizeArchivePath(const std::wstring& text);

// The archive to restore from: the file as typed (quotes removed) when it
// exists, else SanitizeArchivePath of the text.
std::wstring resolveExistingArchivePath(const std::wstring& text);

} // namespace quor::core
