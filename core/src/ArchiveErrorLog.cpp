/*
 * Collects every report the archive component sends during one operation and turns them into one
 * message. The constructor clears the component's error state and puts its own handler in front of
 * the caller's OnMessage; the destructor puts the caller's handler back. A log therefore has to
 * live exactly as long as the routine it watches. describe joins the first few reports, the system
 * error and the engine result with semicolons.
 */
#include "ArchiveErrorLog.h"

#include "quor/archive/WideString.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

namespace quor::core {

namespace {

// More than a few files would drown the message; the count says the rest.
constexpr std::size_t kReportsShown = 3;

} // namespace

ArchiveErrorLog::ArchiveErrorLog(archive::TSevenZip& zip)
    : m_zip(zip)
{
    m_zip.SetErrCode(archive::ErrSuccess);
    m_zip.SetLastError(0);
    // std::exchange installs the recorder and keeps the previous handler in one step; the recorder
    // then forwards each report to it.
    m_previous = std::exchange(
        m_zip.OnMessage,
        [this](archive::TSevenZip& sender, std::int32_t code, const std::string& message, const std::wstring& file) {
            m_entries.push_back({code, message, file});
            if (m_previous) {
                m_previous(sender, code, message, file);
            }
        });
}

ArchiveErrorLog::~ArchiveErrorLog()
{
    m_zip.OnMessage = std::move(m_previous);
}

bool ArchiveErrorLog::contains(std::int32_t code) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [code](const Entry& e) { return e.code == code; });
}

void ArchiveErrorLog::showPathsRelativeTo(const std::filesystem::path& folder)
{
    // Appending an empty name gives the folder a trailing separator, so a shortened path never
    // begins with one.
    m_hiddenPrefix = archive::toWide(folder / "");
}

std::string ArchiveErrorLog::describe(std::int32_t result) const
{
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < m_entries.size() && i < kReportsShown; ++i) {
        const auto& e = m_entries[i];
        const bool below = !m_hiddenPrefix.empty() && e.file.starts_with(m_hiddenPrefix);
        const std::wstring file = below ? e.file.substr(m_hiddenPrefix.size()) : e.file;
        parts.push_back(file.empty() ? e.message : e.message + ": " + archive::toBytes(file));
    }
    // With five reports, three are listed and "and 2 more errors" follows.
    if (m_entries.size() > kReportsShown) {
        parts.push_back("and " + std::to_string(m_entries.size() - kReportsShown) + " more errors");
    }
    if (m_zip.LastError() != 0) {
        parts.push_back(std::strerror(m_zip.LastError()));
    }
    // Results 0 and -1 add nothing here; any other result is named as an engine code.
    if (result != 0 && result != -1) {
        parts.push_back(describeEngineResult(result));
    }
    if (parts.empty()) {
        return "the archive engine gave no reason";
    }
    std::string text = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        text += "; " + parts[i];
    }
    return text;
}

std::string describeEngineResult(std::int32_t result)
{
    struct Known
    {
        std::uint32_t code;
        const char* meaning;
    };
    static constexpr std::array<Known, 7> kKnown{{
        {0x00000001U, "stopped"},
        {0x80004001U, "not implemented"},
        {0x80004004U, "operation aborted"},
        {0x80004005U, "unspecified failure"},
        {0x8007000EU, "out of memory"},
        {0x80070057U, "invalid argument"},
        {0x80030008U, "out of memory"},
    }};
    const auto code = static_cast<std::uint32_t>(result);
    std::array<char, 32> hex{};
    // Printed as eight hex digits of the unsigned value, so a negative result such as -2147467259
    // reads as 0x80004005.
    std::snprintf(hex.data(), hex.size(), "0x%08X", code);
    std::string text = "engine error " + std::string(hex.data());
    const auto* known =
        std::find_if(kKnown.begin(), kKnown.end(), [code](const Known& k) { return k.code == code; });
    if (known != kKnown.end()) {
        text += " (" + std::string(known->meaning) + ")";
    }
    return text;
}

} // namespace quor::core
