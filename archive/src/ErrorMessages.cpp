/*
 * Maps a numeric error code to a fixed English message for OnMessage and other callers. Codes 0
 * through 13 index the table directly, and any other value, negative or too large, gets a generic
 * text.
 */
#include <array>

#include "quor/archive/SevenZipArchive.h"

namespace quor::archive {

const char* ErrorMessage(std::int32_t code)
{
    static constexpr std::array<const char*, 14> kMessages{
        "Success",
        "File not found",
        "Data Error",
        "CRC Error",
        "Unsupported Method",
        "Index out of Range",
        "User canceled operation",
        "File is not an 7z SFX archive",
        "SFXModule error ( Not found )",
        "Could not create SFX",
        "No files to add",
        "Could not create file",
        "Unsafe path",
        "File changed while it was read",
    };
    // The negative check comes first, so the cast to size_t only ever sees non-negative values.
    // For example, -1 and 14 both fall through to "Unknown error".
    if (code < 0 || static_cast<std::size_t>(code) >= kMessages.size()) {
        return "Unknown error";
    }
    return kMessages[static_cast<std::size_t>(code)];
}

} // namespace quor::archive
