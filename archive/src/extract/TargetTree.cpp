/*
 * Creates and opens folders, files and links below one base folder by walking descriptors one
 * component at a time with O_NOFOLLOW, so no link already on disk is followed. openFolder caches
 * the last folder it reached and hands out duplicates. Files and links are created relative to
 * such a folder descriptor, and replacing removes the old entry first, but never a folder.
 */
#include "extract/TargetTree.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace quor::archive::extract {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isLinkAt(int folder, const std::string& name)
{
    struct stat st
    {};

    return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

Placed failure(int error, bool unsafe = false)
{
    Placed p;
    p.error = error;
    p.unsafe = unsafe;
    return p;
}

Placed openStep(int folder, const std::string& name, bool create)
{
    // O_NOFOLLOW makes a link at name fail to open; isLinkAt then marks that failure as unsafe.
    int fd = openat(folder, name.c_str(), kFolderFlags);
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST is accepted because the name may have appeared between the failed open and
        // mkdirat; the reopen still refuses a link. Mode 0777 is reduced by the umask.
        if (mkdirat(folder, name.c_str(), 0777) != 0 && errno != EEXIST) {
            return failure(errno);
        }
        fd = openat(folder, name.c_str(), kFolderFlags);
    }
    if (fd < 0) {
        const int error = errno;
        return failure(error, isLinkAt(folder, name));
    }
    Placed p;
    p.fd = FileHandle(fd);
    return p;
}

// Removes what stands at name so a new file or link can take its place.
int clearForReplace(int folder, const std::string& name)
{
    struct stat st
    {};

    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Nothing there counts as already cleared.
        return errno == ENOENT ? 0 : errno;
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    // A link is removed itself, not what it points to.
    return unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
}

} // namespace

TargetTree::TargetTree(std::filesystem::path base)
    : m_base(std::move(base))
{
    const std::filesystem::path folder = m_base.empty() ? std::filesystem::path(".") : m_base;
    std::error_code ec;
    // Errors here are ignored; a missing folder shows up as the open's errno, kept in m_baseError
    // and returned by every openFolder.
    std::filesystem::create_directories(folder, ec);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_baseError = errno;
    }
    m_baseFd = FileHandle(fd);
}

Placed TargetTree::openFolder(const ByteComponents& components, bool create)
{
    if (!m_baseFd.valid()) {
        return failure(m_baseError);
    }
    // Only the last successful path is cached; a repeat gets a fresh duplicate, so each caller
    // owns and closes its own descriptor.
    if (m_cachedFolder.valid() && components == m_cachedComponents) {
        Placed p;
        p.fd = FileHandle(fcntl(m_cachedFolder.get(), F_DUPFD_CLOEXEC, 0));
        p.error = p.fd.valid() ? 0 : errno;
        return p;
    }
    Placed current;
    // Starting from a duplicate lets the loop replace current without closing the base descriptor.
    current.fd = FileHandle(fcntl(m_baseFd.get(), F_DUPFD_CLOEXEC, 0));
    for (const auto& name : components) {
        if (!current.ok()) {
            return current;
        }
        current = openStep(current.fd.get(), name, create);
    }
    if (current.ok()) {
        m_cachedComponents = components;
        m_cachedFolder = FileHandle(fcntl(current.fd.get(), F_DUPFD_CLOEXEC, 0));
    }
    return current;
}

Placed
TargetTree::createFile(const FileHandle& folder, const std::string& name, bool replace, mode_t mode)
{
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // O_EXCL with O_NOFOLLOW never opens an existing file or link; without replace, an existing
    // name fails with EEXIST.
    int fd = openat(folder.get(), name.c_str(), kFlags, mode);
    if (fd < 0 && errno == EEXIST && replace) {
        if (const int error = clearForReplace(folder.get(), name); error != 0) {
            return failure(error);
        }
        fd = openat(folder.get(), name.c_str(), kFlags, mode);
    }
    if (fd < 0) {
        return failure(errno);
    }
    Placed p;
    p.fd = FileHandle(fd);
    return p;
}

int TargetTree::createLink(const FileHandle& folder,
                           const std::string& name,
                           const std::string& target,
                           bool replace)
{
    if (symlinkat(target.c_str(), folder.get(), name.c_str()) == 0) {
        return 0;
    }
    if (errno != EEXIST || !replace) {
        return errno;
    }
    if (const int error = clearForReplace(folder.get(), name); error != 0) {
        return error;
    }
    return symlinkat(target.c_str(), folder.get(), name.c_str()) == 0 ? 0 : errno;
}

Placed openNamedFolder(const std::filesystem::path& named)
{
    const std::filesystem::path folder = named.empty() ? std::filesystem::path(".") : named;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // This open follows links anywhere in the named path, unlike the component walk in openFolder.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return failure(errno);
    }
    Placed p;
    p.fd = FileHandle(fd);
    return p;
}

} // namespace quor::archive::extract
