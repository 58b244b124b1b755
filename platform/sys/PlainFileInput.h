#pragma once
// A stream that reads a user-named file only when it is a plain file: the open never waits on what
// stands at the name (a named pipe with no writer, a device), and anything but a plain file (a pipe
// that would send a little and stall, a device without end, a folder) is refused unread. What a
// plain file holds is all there is, so every read ends.

#include <istream>
#include <streambuf>
#include <string>

namespace plat::sys {

class PlainFileInput : public std::istream {
public:
    explicit PlainFileInput(const std::string& path);
    ~PlainFileInput() override;
    PlainFileInput(const PlainFileInput&) = delete;
    PlainFileInput& operator=(const PlainFileInput&) = delete;

    // False (and the stream failed) when the path names no plain file that could be opened.
    bool IsOpen() const { return buffer_.fd >= 0; }

private:
    struct Buffer : std::streambuf {
        int fd = -1;
        char bytes[1 << 16];
        int_type underflow() override;
    };
    Buffer buffer_;
};

} // namespace plat::sys
