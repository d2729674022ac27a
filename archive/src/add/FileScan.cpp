/*
 * Turns the entries Add was given into a flat item table, with a running byte total and a list of
 * unreadable paths. An entry without a star is looked at and added as it is. An entry with a star
 * is split into a folder and an extension filter; the folder itself is added and its listing is
 * walked, depth first when recursion is on. Listed names are checked against the exclusions, and
 * every item is checked once more in add by the name part of its disk path. The cancel callback is
 * polled after each listed name.
 */
#include "add/FileScan.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

#include "quor/archive/WideString.h"
#include "text/PathPieces.h"

namespace quor::archive {

namespace {

constexpr std::size_t kMaxFilterLength = 8;

struct DirCloser
{
    void operator()(DIR* d) const { ::closedir(d); }
};

class Scanner
{
public:
    explicit Scanner(const ScanSettings& settings)
        : m_settings(settings)
    {}

    void scanEntry(const std::wstring& entry)
    {
        const auto star = entry.find(L'*');
        if (star == std::wstring::npos) {
            addNamed(entry);
            return;
        }
        std::wstring folder = entry.substr(0, star);
        // A slash is added so that names can be appended directly. An entry that starts with the
        // star leaves the folder empty, which means the current directory.
        if (!folder.empty() && folder.back() != L'/') {
            folder += L'/';
        }
        const std::wstring filter = entry.substr(star + 1, kMaxFilterLength);
        addWildcardFolder(folder);
        scanFolder(folder, filter);
    }

    // Moves the result out, so call it once, after every entry has been scanned.
    ScanResult take() { return std::move(m_result); }

private:
    // Linux mapping of the drive prefix: a leading "/" is what "C:\" is on
    // Windows, so without a root one leading "/" is dropped (a relative path
    // keeps everything); with a root, as many characters as it has.
    std::wstring withoutRoot(const std::wstring& path) const
    {
        if (!m_settings.rootDir.empty()) {
            return path.size() > m_settings.rootDir.size() ? path.substr(m_settings.rootDir.size())
                                                           : L"";
        }
        return (!path.empty() && path.front() == L'/') ? path.substr(1) : path;
    }

    void addWildcardFolder(const std::wstring& folder)
    {
        std::wstring path = folder;
        // Keeps "/" whole, since dropping its slash would leave an empty path.
        if (path.size() > 1 && path.back() == L'/') {
            path.pop_back();
        }

        struct stat st
        {};

        if (path.empty() || !lstatOf(path, st) || !S_ISDIR(st.st_mode)) {
            return;
        }
        std::wstring stored = withoutRoot(path);
        // A folder that is the root itself, such as "/" with no root set, leaves an empty stored
        // name and adds no item.
        if (!stored.empty()) {
            add(makeScanItem(std::move(stored), st), path);
        }
    }

    void addNamed(const std::wstring& entry)
    {
        struct stat st
        {};

        if (lstatOf(entry, st) && isStorable(st.st_mode)) {
            add(makeScanItem(entry, st), entry);
        }
    }

    void scanFolder(const std::wstring& folder, const std::wstring& filter)
    {
        const std::unique_ptr<DIR, DirCloser> dir(
            ::opendir(folder.empty() ? "." : toBytes(folder).c_str()));
        if (!dir) {
            noteFailure(folder, errno);
            return;
        }
        for (;;) {
            // readdir returns null both at the end of the listing and on an error. errno is
            // cleared first so that a zero tells the two apart, and noteFailure ignores the zero.
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (entry == nullptr) {
                noteFailure(folder, errno);
                return;
            }
            const std::string_view rawName = entry->d_name;
            if (rawName != "." && rawName != "..") {
                scanListed(folder, toWide(rawName), filter);
            }
            // Checked after each listed name, so a cancel stops a deeper recursive call, and each
            // caller then stops at its own next check.
            if (m_settings.cancelRequested && m_settings.cancelRequested()) {
                return;
            }
        }
    }

    // An entry that went away between the listing and the look is simply no
    // longer there; any other failure hides content and is reported.
    void noteFailure(const std::wstring& path, int error)
    {
        if (error != 0 && error != ENOENT) {
            std::wstring shown = path;
            if (shown.size() > 1 && shown.back() == L'/') {
                shown.pop_back();
            }
            m_result.failures.push_back({std::move(shown), error});
        }
    }

    void
    scanListed(const std::wstring& folder, const std::wstring& name, const std::wstring& filter)
    {
        const std::wstring path = folder + name;

        struct stat st
        {};

        // lstat: a symbolic link is stored as a link, never followed, so a
        // linked folder cannot lead the scan in circles.
        if (isExcluded(name)) {
            return;
        }
        if (!lstatOf(path, st)) {
            noteFailure(path, errno);
            return;
        }
        // Folders bypass the filter. With AddRecurseDirs every subfolder is walked, and each one
        // is stored as an item before its contents unless only file names are kept.
        if (S_ISDIR(st.st_mode)) {
            if (!m_settings.options.contains(AddStoreOnlyFilename)) {
                add(makeScanItem(path, st), path);
            }
            if (m_settings.options.contains(AddRecurseDirs)) {
                scanFolder(path + L"/", filter);
            }
        } else if (isStorable(st.st_mode) && passes(name, filter)) {
            add(makeScanItem(path, st), path);
        }
    }

    static bool passes(const std::wstring& name, const std::wstring& filter)
    {
        // ".*" matches every name; otherwise the name's extension, as extensionOf gives it, must
        // equal the filter text exactly.
        return filter == L".*" || extensionOf(name) == filter;
    }

    // Sockets, pipes and devices have no content to keep (and reading a pipe
    // would wait for ever).
    static bool isStorable(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode) || S_ISLNK(mode); }

    bool isExcluded(const std::wstring& name) const
    {
        const auto* names = m_settings.excludedNames;
        return names && std::find(names->begin(), names->end(), name) != names->end();
    }

    static bool lstatOf(const std::wstring& path, struct stat& st)
    {
        return ::lstat(toBytes(path).c_str(), &st) == 0;
    }

    void add(ScanItem item, const std::wstring& diskPath)
    {
        // Checked here as well because named entries and wildcard folders never pass through
        // scanListed's check.
        if (isExcluded(namePart(diskPath))) {
            return;
        }
        // Folders add zero, so totalSize sums the lengths of files and link targets.
        m_result.totalSize += item.size;
        m_result.items.push_back(std::move(item));
    }

    const ScanSettings& m_settings;
    ScanResult m_result;
};

} // namespace

ScanResult scanEntries(const TWideStringArray& entries, const ScanSettings& settings)
{
    Scanner scanner(settings);
    for (const auto& entry : entries) {
        scanner.scanEntry(entry);
    }
    return scanner.take();
}

} // namespace quor::archive
