#include "crashreport/sys/DebugOutput.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace errvane {

namespace {

// How long one write waits for a reader that is behind, once; a descriptor that stays full that
// long is not waited on again.
constexpr int kReaderWaitMs = 20;

// Set once standard error, or the debug output named, has stayed full for a whole wait: nobody
// reads it.
std::atomic<bool> g_standardErrorStalled{false};
std::atomic<bool> g_namedOutputStalled{false};

// Writes what the descriptor takes; `socket` sends without waiting and without the signal a
// closed peer would raise.
void WriteAll(int fd, const char* text, std::size_t length, bool socket, std::atomic<bool>& stalled) {
    bool waited = stalled.load(std::memory_order_relaxed);
    while (length > 0) {
        const ssize_t n = socket ? send(fd, text, length, MSG_DONTWAIT | MSG_NOSIGNAL) : write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !waited) {
            waited = true;
            pollfd room{fd, POLLOUT, 0};
            if (poll(&room, 1, kReaderWaitMs) == 1 && (room.revents & POLLOUT) != 0) continue;
            stalled.store(true, std::memory_order_relaxed);
            break;
        }
        if (n <= 0) break;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Standard error, written without ever waiting for its reader: a crashing program whose standard
// error is a pipe nobody reads (full, or about to be) would otherwise hang in its own report.
// A pipe or a terminal is written through a description of its own, opened not to wait (the one
// the program shares with others is left as it is); a socket is sent to without waiting; a plain
// file never waits for a reader.
void WriteToStandardError(const char* text, std::size_t length) {
    struct stat info {};
    if (fstat(STDERR_FILENO, &info) != 0) return;
    if (S_ISSOCK(info.st_mode)) {
        WriteAll(STDERR_FILENO, text, length, true, g_standardErrorStalled);
        return;
    }
    if (!S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode)) {
        WriteAll(STDERR_FILENO, text, length, false, g_standardErrorStalled);
        return;
    }
    // Refused at once when nobody has the pipe open to read (its write would raise SIGPIPE).
    const int fd = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    WriteAll(fd, text, length, false, g_standardErrorStalled);
    close(fd);
}

}  // namespace

void DebugOutput::Write(const char* text) { Write(text, std::strlen(text)); }

void DebugOutput::Write(const char* text, std::size_t length) {
    const int saved = errno;
    // The program's debug output goes to the file the environment names, when it names one; this
    // library's lines (traces, the profiler's report at exit) belong there too.
    const char* path = std::getenv("LXQ745_DEBUG_OUTPUT");
    // Never waiting on what stands at the name: a named pipe nobody reads refuses the open at once
    // (the line goes to standard error), one that is full takes what it can.
    const int fd = (path && *path) ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644) : -1;
    if (fd >= 0) {
        WriteAll(fd, text, length, false, g_namedOutputStalled);
        close(fd);
    } else {
        WriteToStandardError(text, length);
    }
    errno = saved;
}

}  // namespace errvane
