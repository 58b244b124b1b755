#include "platform/sys/Process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace plat::sys {

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

bool ProcessExists(std::uint32_t pid) {
    if (pid == 0 || pid > 0x7FFFFFFFu) return false;
    if (kill(static_cast<pid_t>(pid), 0) == 0) return true;
    return errno == EPERM;
}

bool ProcessRunning(std::uint32_t pid) {
    if (!ProcessExists(pid)) return false;
    // The state follows the command name, which is in parentheses and may itself hold any
    // character: it is the first field after the last ')'.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true; // no process folder to read (it exists, as far as we can tell)
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer - 1)) < 0 && errno == EINTR) {
    }
    close(fd);
    if (n <= 0) return true;
    buffer[n] = '\0';
    const char* end = std::strrchr(buffer, ')');
    if (end == nullptr || end[1] != ' ') return true;
    const char state = end[2];
    return state != 'Z' && state != 'X';
}

} // namespace plat::sys
