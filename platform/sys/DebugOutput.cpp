#include "platform/sys/DebugOutput.h"

#include "platform/sys/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

namespace plat::sys {
namespace {

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The log file at the end of the path's links, opened for appending when it is a plain file;
// -1 otherwise. Never waits on what it finds.
int OpenPlainForAppending(const std::string& path, bool create) {
    const std::optional<std::string> target = WriteTarget(path);
    struct stat seen {};
    // Not even opened when something else stands there: opening a device may act on it.
    if (!target || (::lstat(target->c_str(), &seen) == 0 && !S_ISREG(seen.st_mode))) return -1;
    return OpenPlainFile(target->c_str(), O_WRONLY | O_APPEND | (create ? O_CREAT : 0), 0644);
}

} // namespace

void OutputDebugText(std::string_view text) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const char* path = std::getenv("LXQ745_DEBUG_OUTPUT");
    // Not waiting for a reader of a named pipe: without one the line goes to stderr.
    const int fd = (path && *path) ? ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644) : -1;
    const int target = fd >= 0 ? fd : STDERR_FILENO;
    std::string line(text);
    if (line.empty() || line.back() != '\n') line.push_back('\n');
    WriteAll(target, line);
    if (fd >= 0) ::close(fd);
}

bool StartLogFile(const std::string& path, std::string* why) {
    const ReplaceTarget target = TargetToReplace(path);
    std::string refusal = target.refusal;
    if (refusal.empty()) {
        const int fd = OpenPlainForAppending(path, true);
        if (fd >= 0 && ::ftruncate(fd, 0) == 0) {
            ::close(fd);
            return true;
        }
        refusal = path + ": " + ErrorText(fd >= 0 ? errno : (errno != 0 ? errno : EINVAL)) + "; not saved";
        if (fd >= 0) ::close(fd);
    }
    // The log says it is not kept where it would have been: its lines go to the debug output.
    if (why) *why = refusal;
    return false;
}

bool AppendToLogFile(const std::string& path, std::string_view text) {
    // Made only by StartLogFile, which knows a new name from a link to nothing.
    const int fd = OpenPlainForAppending(path, false);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, text);
    ::close(fd);
    return written;
}

} // namespace plat::sys
