#include "driver/host/ProcessShares.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace lxq::host {

namespace {

// A program forks no deeper than this; a longer chain of one executable ends here.
constexpr int kMaxForkDepth = 64;

// The parent and start time of a process, from /proc/<pid>/stat: fields 4 and 22, counted after
// the command's closing parenthesis (the command itself may hold anything).
bool ReadStat(pid_t process, pid_t& parent, std::uint64_t& started) {
    const std::string path = "/proc/" + std::to_string(process) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[1024];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    const std::string_view line(text, static_cast<std::size_t>(got));
    const std::size_t end = line.rfind(')');
    if (end == std::string_view::npos) return false;
    // After ") ": state (3), ppid (4), then fields 5..21, then starttime (22).
    const char* field = text + end + 2;
    int parentId = 0;
    unsigned long long start = 0;
    if (std::sscanf(field, "%*c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &parentId, &start) != 2)
        return false;
    parent = parentId;
    started = start;
    return true;
}

// The executable a process runs (the file, not its name); false when it cannot be read.
bool Executable(pid_t process, dev_t& device, ino_t& inode) {
    struct stat info {};
    if (::stat(("/proc/" + std::to_string(process) + "/exe").c_str(), &info) != 0) return false;
    device = info.st_dev;
    inode = info.st_ino;
    return true;
}

} // namespace

ProcessShares::Program ProcessShares::ProgramOf(pid_t process) {
    Program program{process, 0};
    pid_t parent = 0;
    if (process <= 0 || !ReadStat(process, parent, program.started)) return program;
    dev_t device{};
    ino_t inode{};
    if (!Executable(process, device, inode)) return program;
    for (int depth = 0; depth < kMaxForkDepth && parent > 1; ++depth) {
        dev_t parentDevice{};
        ino_t parentInode{};
        pid_t grandparent = 0;
        std::uint64_t parentStarted = 0;
        if (!Executable(parent, parentDevice, parentInode) || parentDevice != device || parentInode != inode ||
            !ReadStat(parent, grandparent, parentStarted))
            break;
        program = {parent, parentStarted};
        parent = grandparent;
    }
    return program;
}

ProcessShares::SharePtr ProcessShares::For(CallerId caller) {
    // A caller the host cannot see is its connection (its id already says so); a process is its
    // program, read before the lock.
    std::pair<CallerId, std::uint64_t> key{caller, 0};
    if (caller > 0) {
        const Program program = ProgramOf(static_cast<pid_t>(caller));
        key = {program.first, program.started};
    }
    std::lock_guard lock(mutex_);
    std::weak_ptr<Share>& entry = shares_[key];
    if (SharePtr share = entry.lock()) return share;
    auto share = std::make_shared<Share>();
    share->program = key.first;
    entry = share;
    if (shares_.size() >= sweepAt_) {
        std::erase_if(shares_, [](const auto& item) { return item.second.expired(); });
        sweepAt_ = std::max(kFirstSweep, 2 * shares_.size());
    }
    return share;
}

std::size_t ProcessShares::Size() {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(shares_.begin(), shares_.end(), [](const auto& item) { return !item.second.expired(); }));
}

} // namespace lxq::host
