/*
 * Opens the path without blocking and keeps the descriptor only when fstat shows a regular file.
 * The stream then reads from it through a 64 KiB buffer that read refills.
 */
#include "platform/sys/PlainFileInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plat::sys {

PlainFileInput::PlainFileInput(const std::string& path) : std::istream(nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        buffer_.fd = fd;
        rdbuf(&buffer_);
    } else {
        if (fd >= 0) ::close(fd);
        setstate(std::ios::failbit);
    }
}

PlainFileInput::~PlainFileInput() {
    if (buffer_.fd >= 0) ::close(buffer_.fd);
}

PlainFileInput::Buffer::int_type PlainFileInput::Buffer::underflow() {
    for (;;) {
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        // A read cut short by a signal is retried; an error or the end of the file ends the
        // stream.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return traits_type::eof();
        setg(bytes, bytes, bytes + n);
        return traits_type::to_int_type(bytes[0]);
    }
}

} // namespace plat::sys
