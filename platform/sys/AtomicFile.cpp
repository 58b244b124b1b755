#include "platform/sys/AtomicFile.h"
#include "platform/sys/PathParts.h"

#include "platform/sys/DebugOutput.h"
#include "platform/sys/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace plat::sys {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows; a loop ends here


// The folder of `path` into `folder` (kSavePathBytes), without the heap.
void FolderInto(const char* path, char* folder) {
    const char* slash = std::strrchr(path, '/');
    std::size_t length = slash == nullptr ? 0 : static_cast<std::size_t>(slash - path);
    if (slash == nullptr) folder[length++] = '.';
    else if (length == 0) folder[length++] = '/';
    else {
        if (length >= kSavePathBytes) length = kSavePathBytes - 1;
        std::memcpy(folder, path, length);
    }
    folder[length] = '\0';
}

// The kernel's rule for links in shared folders (as protected_symlinks sets it), kept whatever
// the machine's setting: anyone may put a link in a sticky folder that everyone writes in (/tmp),
// and a save through it would replace whatever the link's maker chose, one of the user's own
// files. So such a link is followed only when it is the user's own or the folder owner's. The
// link's folder goes into `folder` (kSavePathBytes) when given.
bool MayFollowLink(const char* link, const struct stat& info, char* folder) {
    char own[kSavePathBytes];
    if (folder == nullptr) folder = own;
    FolderInto(link, folder);
    if (info.st_uid == ::geteuid()) return true;
    struct stat shared {};
    if (::stat(folder, &shared) != 0) return false;
    if ((shared.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return info.st_uid == shared.st_uid;
}

FileRead ReadWithin(const std::string& path, std::size_t limit, bool plainOnly) {
    FileRead result;
    // Not blocking: a named pipe in the file's place must not hold the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return result;
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (plainOnly && (!known || !S_ISREG(info.st_mode))) {
        ::close(fd);
        result.outcome = ReadOutcome::NotAFile;
        return result;
    }
    if (known && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > limit) {
        ::close(fd);
        result.outcome = ReadOutcome::TooLarge;
        return result;
    }
    // Devices and the like tell no size: the bound is enforced while reading.
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            result.outcome = ReadOutcome::Failed;
            return result;
        }
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            ::close(fd);
            result.outcome = ReadOutcome::TooLarge;
            return result;
        }
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    result.outcome = ReadOutcome::Read;
    result.bytes = std::move(bytes);
    return result;
}

} // namespace

FileRead ReadFileWithin(const std::string& path, std::size_t limit) { return ReadWithin(path, limit, false); }

FileRead ReadPlainFileWithin(const std::string& path, std::size_t limit) { return ReadWithin(path, limit, true); }

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit) {
    FileRead read = ReadFileWithin(path, limit);
    if (read.outcome != ReadOutcome::Read) return std::nullopt;
    return std::move(read.bytes);
}

int OpenPlainFile(const char* path, int flags, unsigned mode, struct ::stat* info) {
    const int fd = ::open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return -1;
    struct ::stat seen {};
    if (::fstat(fd, &seen) != 0 || !S_ISREG(seen.st_mode)) {
        ::close(fd);
        errno = 0;
        return -1;
    }
    if (info != nullptr) *info = seen;
    return fd;
}

std::optional<std::string> WriteTarget(const std::string& path) {
    std::string target = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
        if (!MayFollowLink(target.c_str(), info, nullptr)) return std::nullopt;
        std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return target;
        const std::string to(link.data(), static_cast<std::size_t>(n));
        target = !to.empty() && to.front() == '/' ? to : FolderOf(target) + "/" + to;
    }
    return std::nullopt;  // a loop
}

const char* ErrorText(int error) {
    // Untranslated and from a fixed table: strerror may allocate for its translation.
    const char* text = ::strerrordesc_np(error);
    return text != nullptr ? text : "Unknown error";
}

const char* MakeErrorText(const char* path, int error) {
    if (error != EPERM && error != ENOENT && error != EINVAL) return ErrorText(error);
    // Only when the folder is there for the user to make files in is the name itself the cause.
    char folder[kSavePathBytes];
    FolderInto(path, folder);
    if (::faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) != 0) return ErrorText(error);
    const char* name = std::strrchr(path, '/');
    name = name != nullptr ? name + 1 : path;
    if (std::strpbrk(name, "\"*:<>?\\|") != nullptr)
        return "the file system there takes no such name (none with \", *, :, <, >, ?, \\ or |)";
    return "the file system there takes no such name";
}

namespace {

// Text built into a fixed buffer; what does not fit is cut.
class FixedText {
public:
    FixedText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) { buffer_[0] = '\0'; }
    FixedText& operator<<(const char* text) {
        while (*text != '\0' && length_ + 1 < capacity_) buffer_[length_++] = *text++;
        buffer_[length_] = '\0';
        return *this;
    }
    FixedText& operator<<(unsigned long number) {
        char digits[24];
        std::size_t n = 0;
        do digits[n++] = static_cast<char>('0' + number % 10);
        while ((number /= 10) != 0);
        char reversed[24];
        for (std::size_t i = 0; i < n; ++i) reversed[i] = digits[n - 1 - i];
        reversed[n] = '\0';
        return *this << reversed;
    }
    // False when something was cut.
    bool Whole() const { return length_ + 1 < capacity_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a link that cannot be read";
    return "no plain file";
}

enum class LinkChain {
    Ends,        // at a name that is no link (or cannot be read as one)
    Loop,        // the links go round (or make a name too long)
    OthersLink,  // through a link that must not be followed (MayFollowLink)
};

// The end of the path's chain of links, into `end`. On OthersLink `end` is the link that is not
// followed, its folder in `folder` and its maker in `maker`. All buffers hold kSavePathBytes.
LinkChain ResolveLinks(const char* path, char* end, char* folder, unsigned long& maker) {
    char link[kSavePathBytes];
    char next[kSavePathBytes];
    FixedText(end, kSavePathBytes) << path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(end, &info) != 0 || !S_ISLNK(info.st_mode)) return LinkChain::Ends;
        if (!MayFollowLink(end, info, folder)) {
            maker = info.st_uid;
            return LinkChain::OthersLink;
        }
        const ssize_t n = ::readlink(end, link, sizeof link - 1);
        if (n < 0) return LinkChain::Ends;
        link[n] = '\0';
        FixedText to(next, sizeof next);
        // Relative to the folder of the link.
        if (link[0] != '/') to << (std::strcmp(folder, "/") == 0 ? "" : folder) << "/";
        to << link;
        if (!to.Whole()) return LinkChain::Loop;
        std::memcpy(end, next, std::strlen(next) + 1);
    }
    return LinkChain::Loop;
}

std::atomic<unsigned long> g_nextTemporary{1};

} // namespace

bool CheckSaveTarget(const char* path, char* target, char* reason) {
    FixedText why(reason, kSaveReasonBytes);
    // The rename replaces the name it is given: through a link that would put a plain file in the
    // link's place and leave the file it points at as it was. So the end of the chain is replaced.
    char folder[kSavePathBytes];
    unsigned long maker = 0;
    switch (ResolveLinks(path, target, folder, maker)) {
    case LinkChain::Ends: break;
    case LinkChain::Loop: why << path << ": its symbolic links go round in a loop; not saved"; return false;
    case LinkChain::OthersLink:
        if (std::strcmp(path, target) == 0) why << path << " is";
        else why << path << " leads to " << target << ", which is";
        why << " a link that another user (uid " << maker << ") put in the shared folder " << folder
            << "; it is not followed; not saved";
        return false;
    }
    struct stat own {};
    const bool linked = ::lstat(path, &own) == 0 && S_ISLNK(own.st_mode);
    const auto named = [&]() -> FixedText& {
        why << path;
        if (linked) why << " (a link to " << target << ")";
        return why;
    };
    struct stat info {};
    if (::lstat(target, &info) != 0) {
        const int error = errno;
        // A new file is made under its own name; a link to nothing is not followed, for what it
        // names may be meant for something else (a device that comes and goes, another's folder).
        if (error == ENOENT && !linked) return true;
        if (error == ENOENT) named() << " points at nothing; a file is not made there; not saved";
        else named() << ": " << ErrorText(error) << "; not saved";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        named() << " is " << KindOf(info.st_mode) << ", not a plain file; it is left as it is; not saved";
        return false;
    }
    // The rename would replace a file made read-only: that is its owner's no, even to root.
    const bool noWriteBits = (info.st_mode & 0222) == 0;
    if (noWriteBits || (::faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS))) {
        named() << " is read-only; not saved";
        return false;
    }
    return true;
}

bool BeginSave(const char* path, PendingSave& save) {
    save.fd = -1;
    save.error = 0;
    save.reason[0] = '\0';
    FixedText(save.path, sizeof save.path) << path;
    if (!CheckSaveTarget(path, save.target, save.reason)) return false;
    struct stat old {};
    const bool replacing = ::stat(save.target, &old) == 0;
    // A name of its own: the process and a number no other save of this process takes. Made
    // anew, never opened through whatever stands under a name: what is there already (another's
    // file, a link, a pipe, a folder) is passed over for the next number.
    int error = EEXIST;
    for (int attempt = 0; attempt < 64 && error == EEXIST; ++attempt) {
        FixedText name(save.temporary, sizeof save.temporary);
        name << save.target << ".tmp" << static_cast<unsigned long>(::getpid()) << "."
             << g_nextTemporary.fetch_add(1, std::memory_order_relaxed);
        if (!name.Whole()) {
            error = ENAMETOOLONG;
            break;
        }
        save.fd = ::open(save.temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        error = save.fd < 0 ? errno : 0;
    }
    if (save.fd < 0) {
        FixedText(save.reason, sizeof save.reason)
            << path << ": cannot make " << save.temporary << ": " << MakeErrorText(save.temporary, error) << "; not saved";
        return false;
    }
    // Held while the writer lives: a sweep of abandoned temporaries passes it over.
    ::flock(save.fd, LOCK_EX | LOCK_NB);
    if (replacing) ::fchmod(save.fd, old.st_mode & 07777);  // the file keeps its permissions
    return true;
}

bool WriteToSave(PendingSave& save, const void* bytes, std::size_t count) {
    const char* at = static_cast<const char*>(bytes);
    while (save.fd >= 0 && save.error == 0 && count > 0) {
        const ssize_t n = ::write(save.fd, at, count);
        if (n > 0) {
            at += n;
            count -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            save.error = n < 0 ? errno : ENOSPC;
        }
    }
    return save.fd >= 0 && save.error == 0;
}

bool CompleteSave(PendingSave& save) {
    if (save.fd < 0) return false;
    int error = save.error;
    // The data must be on the disk before the name points at it.
    if (error == 0 && ::fsync(save.fd) != 0) error = errno;
    // Renamed while still locked, so that no sweep can take it between the two.
    if (error == 0 && ::rename(save.temporary, save.target) != 0) error = errno;
    if (error != 0) ::unlink(save.temporary);
    ::close(save.fd);
    save.fd = -1;
    if (error == 0) return true;
    FixedText(save.reason, sizeof save.reason)
        << save.path << ": " << ErrorText(error) << "; not saved, the file is as it was";
    return false;
}

void AbandonSave(PendingSave& save) {
    if (save.fd < 0) return;
    ::unlink(save.temporary);
    ::close(save.fd);
    save.fd = -1;
}

ReplaceTarget TargetToReplace(const std::string& path) {
    ReplaceTarget result;
    auto target = std::make_unique<char[]>(kSavePathBytes);
    auto reason = std::make_unique<char[]>(kSaveReasonBytes);
    if (CheckSaveTarget(path.c_str(), target.get(), reason.get())) result.path = target.get();
    else result.refusal = reason.get();
    return result;
}

namespace {

// Whether `name` is a temporary that a save of `file` makes: "<file>.tmp<pid>" (as earlier
// versions named them) or "<file>.tmp<pid>.<n>"; its writer's process id when it is.
std::optional<std::uint32_t> TemporaryWriter(const std::string& name, const std::string& file) {
    const std::string prefix = file + ".tmp";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string rest = name.substr(prefix.size());
    if (const auto dot = rest.find('.'); dot != std::string::npos) {
        const std::string number = rest.substr(dot + 1);
        if (number.empty() || number.size() > 20 || number.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        rest.resize(dot);
    }
    if (rest.empty() || rest.size() > 10 || rest.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long pid = std::strtoul(rest.c_str(), nullptr, 10);
    if (pid == 0 || pid > 0xFFFFFFFFul) return std::nullopt;
    return static_cast<std::uint32_t>(pid);
}

// Whether the temporary's writer is gone: its process has ended and nobody holds it locked
// (a writer in another process-id namespace may share the number). Opened without following
// a link and without waiting, and only a plain file counts.
bool Abandoned(const std::string& file, std::uint32_t writer) {
    if (writer == CurrentProcessId() || ProcessExists(writer)) return false;
    struct stat info {};
    const int fd = OpenPlainFile(file.c_str(), O_RDONLY, 0, &info);
    if (fd < 0) return false;
    const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    struct stat now {};
    // Still the file that was looked at.
    const bool same = abandoned && ::lstat(file.c_str(), &now) == 0 && now.st_ino == info.st_ino && now.st_dev == info.st_dev;
    if (same) ::unlink(file.c_str());
    ::close(fd);
    return same;
}

} // namespace

void RemoveAbandonedTemporaries(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string file = NameOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::pair<std::string, std::uint32_t>> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        if (const auto writer = TemporaryWriter(entry->d_name, file)) candidates.emplace_back(entry->d_name, *writer);
    }
    ::closedir(dir);
    for (const auto& [name, writer] : candidates) Abandoned(folder + "/" + name, writer);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why) {
    auto save = std::make_unique<PendingSave>();
    const bool saved = [&] {
        if (!BeginSave(path.c_str(), *save)) return false;
        RemoveAbandonedTemporaries(save->target);
        WriteToSave(*save, bytes.data(), bytes.size());
        return CompleteSave(*save);
    }();
    if (saved) return true;
    OutputDebugText(save->reason);
    if (why) *why = save->reason;
    return false;
}

} // namespace plat::sys
