#include "platform/sys/ChannelSocket.h"

#include "platform/sys/ChannelAddress.h"
#include "platform/sys/ChannelPeer.h"
#include "platform/sys/UserRuntimeFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace plat::sys {
namespace {

using Deadline = std::chrono::steady_clock::time_point;

Deadline DeadlineIn(std::chrono::milliseconds timeout) {
    return std::chrono::steady_clock::now() + timeout;
}

// Waits until fd is ready for `events` or the deadline passes; false at the deadline.
bool WaitReady(int fd, short events, Deadline deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return true;  // let the following call report the error
    }
}

// Receives one record on fd into data: its length, 0 when the peer closed, -1 on error or a
// record longer than capacity (errno EMSGSIZE). A descriptor that came with it goes to
// *receivedFd (or is closed).
long ReceiveRecord(int fd, std::uint8_t* data, std::size_t capacity, int* receivedFd) {
    iovec iov{data, capacity};
    msghdr message{};
    message.msg_iov = &iov;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t received = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    if (received < 0) return -1;
    int passed = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
            header->cmsg_len >= CMSG_LEN(sizeof(int))) {
            std::memcpy(&passed, CMSG_DATA(header), sizeof(int));
        }
    }
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
        if (passed >= 0) ::close(passed);
        errno = EMSGSIZE;
        return -1;
    }
    if (receivedFd != nullptr) *receivedFd = passed;
    else if (passed >= 0) ::close(passed);
    return static_cast<long>(received);
}

std::atomic<std::int64_t>& TimeoutSetting() {
    static std::atomic<std::int64_t> milliseconds = [] {
        const char* text = std::getenv("LXQ745_REQUEST_TIMEOUT_MS");
        const long long value = text != nullptr ? std::atoll(text) : 0;
        return static_cast<std::int64_t>(value > 0 ? value : 5000);
    }();
    return milliseconds;
}

} // namespace

std::chrono::milliseconds RequestTimeout() {
    return std::chrono::milliseconds(TimeoutSetting().load());
}

void SetRequestTimeout(std::chrono::milliseconds timeout) { TimeoutSetting().store(timeout.count()); }

ChannelSocket& ChannelSocket::operator=(ChannelSocket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

ChannelSocket ChannelSocket::Connect(std::chrono::milliseconds timeout, std::string* refusal) {
    return ConnectTo(DeviceChannelName(), timeout, refusal);
}

ChannelSocket ChannelSocket::ConnectTo(const std::string& name, std::chrono::milliseconds timeout,
                                       std::string* refusal) {
    if (refusal != nullptr) refusal->clear();
    std::string why;
    const std::string path = ChannelPath(name, &why);
    if (path.empty()) {
        ReportRefusal(why);
        if (refusal != nullptr) *refusal = why;
        return ChannelSocket();
    }
    // Non-blocking: a host that no longer accepts fills its backlog, and a blocking connect
    // would then wait for good.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return ChannelSocket();
    socklen_t addressLength = 0;
    const sockaddr_un address = SocketAddress(path, addressLength);
    const Deadline deadline = DeadlineIn(timeout);
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), addressLength) == 0) break;
        if (errno == EINTR) continue;
        // A full backlog refuses at once on a local socket; try again for a while. No socket, or
        // one nobody listens on any more, fails at once.
        if (errno == EAGAIN && std::chrono::steady_clock::now() < deadline) {
            ::poll(nullptr, 0, 10);
            continue;
        }
        ::close(fd);
        return ChannelSocket();
    }
    ucred credentials{};
    if (!PeerAdmitted(fd, credentials)) {
        // Someone else listens where the user's host should: nothing is sent to it, not even
        // the request that would tell it who asks.
        ::close(fd);
        why = StrangerText(path, credentials);
        ReportRefusal(why);
        if (refusal != nullptr) *refusal = why;
        return ChannelSocket();
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return ChannelSocket(fd);
}

bool SendRecord(int fd, const void* data, std::size_t length, int passFd, bool wait) {
    iovec iov{const_cast<void*>(data), length};
    msghdr message{};
    message.msg_iov = &iov;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (passFd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &passFd, sizeof(int));
    }
    ssize_t sent;
    do {
        sent = ::sendmsg(fd, &message, MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(length);
}

bool ChannelSocket::Send(const void* data, std::size_t length, int passFd, bool wait) const {
    return fd_ >= 0 && SendRecord(fd_, data, length, passFd, wait);
}

bool ChannelSocket::SendBefore(Deadline deadline, const void* data, std::size_t length,
                               int passFd) const {
    for (;;) {
        if (Send(data, length, passFd, false)) return true;
        if (fd_ < 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        if (!WaitReady(fd_, POLLOUT, deadline)) return false;
    }
}

long ChannelSocket::ReceiveBefore(Deadline deadline, std::vector<std::uint8_t>& buffer,
                                  int* receivedFd) const {
    if (receivedFd != nullptr) *receivedFd = -1;
    if (fd_ < 0) return -1;
    if (!WaitReady(fd_, POLLIN, deadline)) return kTimedOut;
    return Receive(buffer, receivedFd);
}

long ChannelSocket::ReceiveBefore(Deadline deadline, std::uint8_t* data, std::size_t capacity,
                                  int* receivedFd) const {
    for (;;) {
        if (receivedFd != nullptr) *receivedFd = -1;
        if (fd_ < 0) return -1;
        if (!WaitReady(fd_, POLLIN, deadline)) return kTimedOut;
        const long length = ReceiveInto(data, capacity, receivedFd);
        if (length != kTimedOut) return length;
        // Interrupted: wait again for what is left of the time.
    }
}

long ChannelSocket::ReceiveInto(std::uint8_t* data, std::size_t capacity, int* receivedFd) const {
    if (receivedFd != nullptr) *receivedFd = -1;
    if (fd_ < 0) return -1;
    const long length = ReceiveRecord(fd_, data, capacity, receivedFd);
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return kTimedOut;
    return length;
}

void ChannelSocket::SetReceiveTimeout(std::chrono::milliseconds timeout) const {
    if (fd_ < 0) return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timeval wait{static_cast<time_t>(seconds.count()),
                       static_cast<suseconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout - seconds).count())};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

long ChannelSocket::Receive(std::vector<std::uint8_t>& buffer, int* receivedFd) const {
    if (receivedFd != nullptr) *receivedFd = -1;
    if (fd_ < 0) return -1;
    // Left uninitialised: sizing the caller's buffer for the largest record would clear 64 KiB on
    // every receive. (Not thread_local: its first use in a thread takes the loader's lock, which a
    // library talking to an in-process host from its load-time constructor already holds.) The
    // callers that receive often keep their memory and use ReceiveInto.
    const std::unique_ptr<std::uint8_t[]> scratch(new std::uint8_t[wire::kMaxMessage]);
    long received;
    do {
        received = ReceiveRecord(fd_, scratch.get(), wire::kMaxMessage, receivedFd);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        buffer.clear();
        return -1;
    }
    buffer.assign(scratch.get(), scratch.get() + received);
    return received;
}

bool ChannelSocket::PeerStopped() const {
    ucred credentials{};
    if (fd_ < 0 || !PeerCredentials(fd_, credentials) || credentials.pid <= 0) return false;
    // The state is the field after the command's closing parenthesis: T stopped, t traced.
    char text[512];
    const std::string path = "/proc/" + std::to_string(credentials.pid) + "/stat";
    const int stat = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (stat < 0) return false;  // not visible from here (another pid namespace): taken as running
    const ssize_t got = ::read(stat, text, sizeof text - 1);
    ::close(stat);
    if (got <= 0) return false;
    const std::string_view line(text, static_cast<std::size_t>(got));
    const std::size_t end = line.rfind(')');
    return end != std::string_view::npos && end + 2 < line.size() && (line[end + 2] == 'T' || line[end + 2] == 't');
}

void ChannelSocket::Shutdown() const {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void ChannelSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace plat::sys
