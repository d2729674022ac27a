/*
 * Copies a folder tree, or replaces one file, using POSIX calls directly. TreeCopier first walks
 * the source to add up the sizes of regular files; that walk also refuses sockets, pipes and
 * devices before anything is created. It then copies recursively, making each folder before its
 * contents and setting the folder's mode and times after them. Failures and cancels travel as
 * CopyFailure and CopyCancelled exceptions. guarded turns these, and the std::system_error that
 * StagedFile throws, into a CopyTreeResult.
 */
#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CopyTreeStagedFile.h"
#include "quor/platform/CopyTree.h"

namespace fs = std::filesystem;

namespace quor::platform {

namespace {

struct CopyFailure
{
    fs::path path;
    std::string message;
};

struct CopyCancelled
{};

// The message reads like "Cannot read /src/x: No such file or directory", using the standard text
// for the errno value.
[[noreturn]] void fail(const fs::path& path, const std::string& action, int error)
{
    throw CopyFailure{path,
                      action + " " + path.string() + ": " + std::generic_category().message(error)};
}

struct stat lstatOrFail(const fs::path& path)
{
    struct stat st
    {};

    if (lstat(path.c_str(), &st) != 0) {
        fail(path, "Cannot read", errno);
    }
    return st;
}

std::vector<fs::path> childNames(const fs::path& folder)
{
    std::vector<fs::path> names;
    std::error_code ec;
    // The error_code form of the iterator never throws; the loop stops at the first error, which
    // is reported after it. Only names are kept, so callers join them to either the source or the
    // destination.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename());
    }
    if (ec) {
        fail(folder, "Cannot list", ec.value());
    }
    return names;
}

void refuseSpecialFile(const fs::path& path, const struct stat& st)
{
    // The stat comes from lstat, so links pass this check and are later copied as links.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
        throw CopyFailure{path,
                          "Cannot copy " + path.string() +
                              ": it is a socket, pipe or device, not a file, folder or link"};
    }
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {}

    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }

    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;

    int get() const { return m_fd; }

    // Closes now, so a failed final flush is seen.
    int release()
    {
        // The result of close is returned so copyFile can report a failed final flush as a write
        // error; m_fd is reset so the destructor does not close again.
        const int result = close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Opens a regular file for reading without following a link and without
// blocking on a FIFO that took its place since it was examined.
int openRegularFile(const fs::path& path, struct stat& st)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail(path, "Cannot read", errno);
    }
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        fail(path, "Cannot read", error);
    }
    // fstat on the open descriptor checks what was actually opened, not what an earlier lstat saw.
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        throw CopyFailure{path, "Cannot copy " + path.string() + ": it is not a regular file"};
    }
    return fd;
}

// Copies the rest of in to out; onChunk(bytes) runs after each piece.
template <typename OnChunk>
void copyContent(int in, const fs::path& source, int out, const fs::path& target, OnChunk onChunk)
{
    // Reads go in 1 MiB pieces, so progress is reported at most once per MiB of a file.
    constexpr size_t kChunk = 1U << 20U;
    std::vector<char> buffer(kChunk);
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail(source, "Cannot read", errno);
        }
        if (got == 0) {
            return;
        }
        // write may take fewer bytes than asked, so this inner loop repeats until all got bytes
        // are out, retrying on EINTR.
        for (ssize_t written = 0; written < got;) {
            const ssize_t n =
                write(out, buffer.data() + written, static_cast<size_t>(got - written));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                fail(target, "Cannot write", errno);
            }
            written += n;
        }
        onChunk(static_cast<std::uint64_t>(got));
    }
}

// The destination root may be an empty folder made for the copy.
bool isEmptyFolder(const fs::path& path)
{
    std::error_code ec;
    // symlink_status makes a link to a folder count as not a folder; an error from either call
    // makes the result false.
    return fs::is_directory(fs::symlink_status(path, ec)) && fs::is_empty(path, ec) && !ec;
}

std::array<timespec, 2> timesOf(const struct stat& st)
{
    // The order is what utimensat and futimens expect: index 0 is the access time, index 1 the
    // modification time.
    return {st.st_atim, st.st_mtim};
}

class TreeCopier
{
public:
    TreeCopier(fs::path source, fs::path destination, const CopyTreeOptions& options)
        : m_source(std::move(source))
        , m_destination(std::move(destination))
        , m_options(options)
    {}

    void run()
    {
        struct stat root
        {};

        // The root may be a link to the real folder; inside, links are copied as links.
        if (stat(m_source.c_str(), &root) != 0) {
            fail(m_source, "Cannot read", errno);
        }
        // A root that is not a folder fails with the ENOTDIR message before anything is measured
        // or created.
        if (!S_ISDIR(root.st_mode)) {
            fail(m_source, "Cannot copy", ENOTDIR);
        }
        // The same skip rule applies here as in the copy, so the total covers exactly the files
        // that will be copied.
        m_total = measureFolder({});
        // The first report carries an empty path and zero bytes done, before any folder is made.
        report({});
        copyFolder({}, root);
    }

private:
    // Only regular files add to the total; folders add their contents, and links add nothing.
    std::uint64_t measureFolder(const fs::path& relative)
    {
        std::uint64_t total = 0;
        for (const auto& name : childNames(m_source / relative)) {
            const fs::path child = relative / name;
            if (skipped(child)) {
                continue;
            }
            const struct stat st = lstatOrFail(m_source / child);
            refuseSpecialFile(m_source / child, st);
            if (S_ISDIR(st.st_mode)) {
                total += measureFolder(child);
            } else if (S_ISREG(st.st_mode)) {
                total += static_cast<std::uint64_t>(st.st_size);
            }
        }
        return total;
    }

    bool skipped(const fs::path& relative) const
    {
        return m_options.skip && m_options.skip(relative);
    }

    void report(const fs::path& relative)
    {
        // Files that grew after measuring would push m_done past m_total; raising the total keeps
        // bytesDone at or below bytesTotal, e.g. measured 100, copied 120, total reported 120.
        m_total = std::max(m_total, m_done);
        if (m_options.progress && !m_options.progress({relative, m_done, m_total})) {
            throw CopyCancelled{};
        }
    }

    void copyEntry(const fs::path& relative)
    {
        const struct stat st = lstatOrFail(m_source / relative);
        // Anything that is neither a folder nor a link goes to copyFile, where openRegularFile
        // refuses it if it is not a regular file.
        if (S_ISDIR(st.st_mode)) {
            copyFolder(relative, st);
        } else if (S_ISLNK(st.st_mode)) {
            copyLink(relative, st);
        } else {
            copyFile(relative);
        }
    }

    void copyFolder(const fs::path& relative, const struct stat& st)
    {
        const fs::path target = m_destination / relative;
        // Owner-writable while it fills; its own mode comes last.
        if (mkdir(target.c_str(), 0700) != 0) {
            const int error = errno;
            // Only the root may already exist, and only as an empty folder; an existing nested
            // target fails with the mkdir error.
            if (!relative.empty() || !isEmptyFolder(target)) {
                fail(target, "Cannot create", error);
            }
        }
        for (const auto& name : childNames(m_source / relative)) {
            if (!skipped(relative / name)) {
                copyEntry(relative / name);
            }
        }
        const auto times = timesOf(st);
        // Mode and times are set after the children, because creating them changes the folder's
        // modification time and a read-only mode would block them.
        if (chmod(target.c_str(), st.st_mode & 07777) != 0 ||
            utimensat(AT_FDCWD, target.c_str(), times.data(), 0) != 0) {
            fail(target, "Cannot set the attributes of", errno);
        }
    }

    void copyLink(const fs::path& relative, const struct stat& st)
    {
        const fs::path source = m_source / relative;
        const fs::path target = m_destination / relative;
        std::error_code ec;
        const fs::path linkTarget = fs::read_symlink(source, ec);
        if (ec) {
            fail(source, "Cannot read", ec.value());
        }
        // The link's target text is copied as written, relative or absolute, and never resolved.
        if (symlink(linkTarget.c_str(), target.c_str()) != 0) {
            fail(target, "Cannot create", errno);
        }
        const auto times = timesOf(st);
        // AT_SYMLINK_NOFOLLOW sets the times of the link itself, not of what it points to.
        if (utimensat(AT_FDCWD, target.c_str(), times.data(), AT_SYMLINK_NOFOLLOW) != 0) {
            fail(target, "Cannot set the attributes of", errno);
        }
    }

    void copyFile(const fs::path& relative)
    {
        const fs::path source = m_source / relative;
        const fs::path target = m_destination / relative;
        // Reporting before the content means the callback sees each file's name even when it is
        // empty, and can cancel before it is opened.
        report(relative);

        struct stat st
        {};

        FileDescriptor in(openRegularFile(source, st));
        // O_EXCL makes creation fail when anything, a link included, already has that name, so
        // nothing existing is written through; 0600 holds until the real mode is set.
        FileDescriptor out(open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.get() < 0) {
            fail(target, "Cannot create", errno);
        }
        copyContent(in.get(), source, out.get(), target, [&](std::uint64_t bytes) {
            m_done += bytes;
            report(relative);
        });
        const auto times = timesOf(st);
        // Mode and times go through the descriptor after all content is written, since writing
        // would move the modification time again.
        if (fchmod(out.get(), st.st_mode & 07777) != 0 || futimens(out.get(), times.data()) != 0) {
            fail(target, "Cannot set the attributes of", errno);
        }
        // A close error can mean data did not reach the file, so it fails the copy like a write
        // error.
        if (out.release() != 0) {
            fail(target, "Cannot write", errno);
        }
    }

    fs::path m_source;
    fs::path m_destination;
    const CopyTreeOptions& m_options;
    std::uint64_t m_total = 0;
    std::uint64_t m_done = 0;
};

// Exceptions of other types pass through; a std::system_error yields an empty failedPath, its path
// being only in the message.
template <typename Work> CopyTreeResult guarded(Work work)
{
    try {
        work();
        return {};
    } catch (const CopyFailure& failure) {
        return {CopyTreeResult::Status::Failed, failure.path, failure.message};
    } catch (const CopyCancelled&) {
        return {CopyTreeResult::Status::Cancelled, {}, "The copy was cancelled."};
    } catch (const std::system_error& error) {
        return {CopyTreeResult::Status::Failed, {}, error.what()};
    }
}

} // namespace

CopyTreeResult
copyTree(const fs::path& source, const fs::path& destination, const CopyTreeOptions& options)
{
    return guarded([&] { TreeCopier(source, destination, options).run(); });
}

CopyTreeResult replaceWithCopy(const fs::path& source, const fs::path& destination)
{
    // The source is opened before the temporary file is created, so an unreadable source leaves
    // nothing behind. Times are set on the temporary file before commit, whose fchmod does not
    // change them. If any step throws, StagedFile's destructor removes the temporary file and
    // destination stays as it was.
    return guarded([&] {
        struct stat st
        {};
        FileDescriptor in(openRegularFile(source, st));
        StagedFile staged(destination);
        copyContent(in.get(), source, staged.fd(), destination, [](std::uint64_t) {});
        const auto times = timesOf(st);
        if (futimens(staged.fd(), times.data()) != 0) {
            fail(destination, "Cannot set the attributes of", errno);
        }
        staged.commit(st.st_mode & 07777);
    });
}

} // namespace quor::platform
