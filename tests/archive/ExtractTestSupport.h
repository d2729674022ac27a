#pragma once

// Helpers of the extraction tests: archives made by the 7z command line from
// a folder's contents, and a record of the component's messages.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/archive/WideString.h"

namespace quor::test {

// Stores the contents of folder (paths relative to it) in archive with `7z a`.
inline void sevenZipAdd(const std::filesystem::path& archive,
                        const std::filesystem::path& folder,
                        const std::vector<std::string>& options = {},
                        const std::vector<std::string>& names = {"."})
{
    std::vector<std::string> argv{"7z", "a", "-bd", "-y"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(archive.string());
    argv.insert(argv.end(), names.begin(), names.end());
    const ProcessResult r = runProcess(argv, folder);
    ASSERT_EQ(r.exitCode, 0) << r.output;
}

struct Message
{
    std::int32_t code;
    std::wstring filename;
};

// Every OnMessage of a component, in order.
class MessageLog
{
public:
    explicit MessageLog(archive::TSevenZip& zip)
    {
        zip.OnMessage = [this](archive::TSevenZip&,
                               std::int32_t code,
                               const std::string&,
                               const std::wstring& name) {
            m_messages.push_back({code, name});
        };
    }

    const std::vector<Message>& messages() const { return m_messages; }

    std::size_t count(std::int32_t code) const
    {
        return static_cast<std::size_t>(
            std::count_if(m_messages.begin(), m_messages.end(), [code](const Message& m) {
                return m.code == code;
            }));
    }

    std::string describe() const
    {
        std::string text;
        for (const auto& m : m_messages) {
            text += std::to_string(m.code) + " " + archive::toBytes(m.filename) + "\n";
        }
        return text;
    }

private:
    std::vector<Message> m_messages;
};

// Sets a file's modification time to the nanosecond (a multiple of 100 ns
// survives the archive's FILETIME).
inline void setModified(const std::filesystem::path& p, std::int64_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

} // namespace quor::test
