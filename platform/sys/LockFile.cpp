#include "platform/sys/LockFile.h"

#include "platform/sys/AtomicFile.h"
#include "platform/sys/Clock.h"
#include "platform/sys/ObjectNamespace.h"
#include "platform/sys/UserRuntimeFolder.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::sys {
namespace {

bool Flock(int fd, int op) {
    while (flock(fd, op) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

} // namespace

LockFile::LockFile(std::string_view name) {
    path_ = RuntimeFolder(&refusal_) + "/" + NamespacedObjectName(name) + ".lock";
    if (!refusal_.empty()) {
        ReportRefusal(refusal_);
        return;
    }
    Open();
}

LockFile::LockFile(AtPath at) : inRuntimeFolder_(false), path_(std::move(at.path)) { Open(); }

void LockFile::Open() {
    // Non-blocking: opening a FIFO put in the file's place must not wait for a writer.
    constexpr int kFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    fd_ = open(path_.c_str(), kFlags | O_EXCL, 0600);
    const bool made = fd_ >= 0;
    if (!made && errno == EEXIST) fd_ = open(path_.c_str(), kFlags, 0600);
    struct stat info{};
    if (fd_ < 0) {
        if (errno == ELOOP) refusal_ = path_ + " is a link; a lock file is never followed";
        else if (!inRuntimeFolder_) refusal_ = "cannot make " + path_ + ": " + MakeErrorText(path_.c_str(), errno);
    } else if (fstat(fd_, &info) != 0) {
        refusal_ = path_ + ": " + std::strerror(errno);
    } else {
        refusal_ = NotPrivate(path_, info, S_IFREG);
        // Made 0600 just now, the user's own, and still shown open to others: a file system that
        // keeps no permissions (FAT, exFAT: its mount gives every file one mode). Nothing there is
        // more private than this, the file the lock guards included; the lock is used.
        if (!refusal_.empty() && made && S_ISREG(info.st_mode) && info.st_uid == geteuid()) refusal_.clear();
    }
    if (refusal_.empty()) return;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    ReportRefusal(refusal_ + "; the lock is not used");
}

bool LockFile::StillNamed() const {
    struct stat mine{}, named{};
    return fd_ >= 0 && fstat(fd_, &mine) == 0 && stat(path_.c_str(), &named) == 0 &&
           mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

bool LockFile::Empty() const {
    struct stat info{};
    return fd_ >= 0 && fstat(fd_, &info) == 0 && info.st_size == 0;
}

void LockFile::Reopen() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    std::string folderRefusal;
    if (inRuntimeFolder_) RuntimeFolder(&folderRefusal);  // made anew when it was removed meanwhile
    refusal_ = folderRefusal;
    if (refusal_.empty()) Open();
}

void LockFile::RemoveName() { unlink(path_.c_str()); }

LockFile::~LockFile() {
    if (fd_ >= 0) close(fd_);
}

void LockFile::LockExclusive() {
    if (fd_ >= 0) Flock(fd_, LOCK_EX);
}

bool LockFile::TryLockExclusive() { return fd_ >= 0 && Flock(fd_, LOCK_EX | LOCK_NB); }

bool LockFile::LockWhileNamed(bool wait) {
    for (;;) {
        if (wait) LockExclusive();
        else if (!TryLockExclusive()) return false;
        if (StillNamed() || !Valid()) return true;
        Unlock();
        Reopen();
    }
}

bool TryWithin(std::chrono::milliseconds bound, const std::function<bool()>& attempt) {
    Clock& clock = ActiveClock();
    const std::int64_t end = clock.NowMs() + bound.count();
    std::int64_t pause = 1;
    while (!attempt()) {
        const std::int64_t now = clock.NowMs();
        if (now >= end) return false;
        clock.SleepMs(std::min(pause, end - now));
        pause = std::min<std::int64_t>(pause * 2, 50);
    }
    return true;
}

bool LockFile::LockWhileNamedWithin(std::chrono::milliseconds bound) {
    // A file that is not Valid() guards nothing and is never waited for.
    return TryWithin(bound, [this] { return LockWhileNamed(false) || !Valid(); });
}

std::string LockFile::Holder() const {
    struct stat info{};
    if (fd_ < 0 || fstat(fd_, &info) != 0) return "another process";
    // The kernel's table of locks: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters
    // are listed with "->" and hold nothing.
    char device[64];
    std::snprintf(device, sizeof device, " %02x:%02x:%lu ", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long>(info.st_ino));
    const std::optional<std::string> locks = ReadWholeFile("/proc/locks", std::size_t{4} << 20);
    if (!locks) return "another process";
    std::size_t at = 0;
    while (at < locks->size()) {
        std::size_t end = locks->find('\n', at);
        if (end == std::string::npos) end = locks->size();
        const std::string line = locks->substr(at, end - at);
        at = end + 1;
        const auto where = line.find(device);
        if (where == std::string::npos || line.find("->") != std::string::npos) continue;
        // The process id stands just before the device.
        const auto start = line.rfind(' ', where - 1);
        const std::string pid = line.substr(start + 1, where - start - 1);
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string name = ReadWholeFile("/proc/" + pid + "/comm", 256).value_or("");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        return "process " + pid + (name.empty() ? "" : " (" + name + ")");
    }
    return "another process";
}

void LockFile::LockShared() {
    if (fd_ >= 0) Flock(fd_, LOCK_SH);
}

bool LockFile::TryLockShared() { return fd_ >= 0 && Flock(fd_, LOCK_SH | LOCK_NB); }

void LockFile::Unlock() {
    if (fd_ >= 0) Flock(fd_, LOCK_UN);
}

} // namespace plat::sys
