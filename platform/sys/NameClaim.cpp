#include "platform/sys/NameClaim.h"
#include "platform/sys/PathParts.h"

#include "platform/sys/ObjectNamespace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace plat::sys {
namespace {


class Fnv1a {
public:
    void Add(const void* data, std::size_t bytes) {
        for (const auto* at = static_cast<const unsigned char*>(data); bytes-- > 0; ++at) hash_ = (hash_ ^ *at) * 0x100000001b3u;
    }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325u;
};

// "<runtime folder>/lxq745.claim.<hash>.lock": one for every folder and name, whatever path
// reaches the folder and whatever object namespace the claimer runs in.
std::string ClaimLockPath(const std::string& file) {
    Fnv1a hash;
    struct stat folder {};
    if (::stat(FolderOf(file).c_str(), &folder) == 0) {
        hash.Add(&folder.st_dev, sizeof folder.st_dev);
        hash.Add(&folder.st_ino, sizeof folder.st_ino);
    } else {
        hash.Add(FolderOf(file).data(), FolderOf(file).size());
    }
    for (const char c : NameOf(file)) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        hash.Add(&lower, 1);
    }
    std::string refusal;
    const std::string runtime = RuntimeFolder(&refusal);
    // A runtime folder that is not the user's own holds no lock of the user's: the claim goes on
    // without one.
    if (!refusal.empty()) return {};
    char name[64];
    std::snprintf(name, sizeof name, "/lxq745.claim.%016llx.lock", static_cast<unsigned long long>(hash.Value()));
    return runtime + name;
}

bool WriteAllAt(int fd, const void* bytes, std::size_t count) {
    const char* at = static_cast<const char*>(bytes);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd, at + done, count - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The refusals of a file system that makes no file without a name: the file is then made under
// its name.
bool NoNamelessFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT; }

// The refusals of a file system that makes no second name of a file (FAT, exFAT): EPERM there
// says nothing about permissions.
bool NoLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK; }

int MakeNamelessThenLink(const std::string& name, const void* bytes, std::size_t count) {
    const int fd = ::open(FolderOf(name).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    ::flock(fd, LOCK_EX | LOCK_NB);  // a file nobody else has open: always had
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (!WriteAllAt(fd, bytes, count) || ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int MakeExclusively(const std::string& name, const void* bytes, std::size_t count) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!WriteAllAt(fd, bytes, count)) {
        const int error = errno;
        // Let go before its name goes: on a file system through FUSE a name removed while open
        // would stay behind as a hidden file until the close.
        ::close(fd);
        ::unlink(name.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

NameClaim::NameClaim(const std::string& file) {
    std::string path = ClaimLockPath(file);
    if (path.empty()) return;
    lock_.emplace(LockFile::AtPath{std::move(path)});
    lock_->Lock();
}

int MakeHeldFile(const std::string& name, const void* bytes, std::size_t count) {
    const int fd = MakeNamelessThenLink(name, bytes, count);
    if (fd >= 0 || !NoNamelessFiles(errno)) return fd;
    return MakeExclusively(name, bytes, count);
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    // No such rename here (network file systems, FUSE): a new link fails where a name exists.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (!NoLinks(errno)) return false;
    // Nor links (FAT, exFAT): looked at, then renamed, under the claim every claimer takes.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace plat::sys
