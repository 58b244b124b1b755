#include "platform/sys/ChannelExchange.h"

#include "platform/sys/ChannelAddress.h"
#include "platform/sys/SilentHost.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>

namespace plat::sys {

namespace {

// How often a client that waits for the host looks whether the host is stopped (SIGSTOP): a
// stopped host answers nothing until it is continued, and a program must not wait a request's
// whole time-out for it, let alone one per record while it loads.
constexpr auto kStoppedCheck = std::chrono::milliseconds(200);

} // namespace

Reply ReceiveAnswer(const ChannelSocket& socket, std::uint32_t id, std::uint8_t* buffer, std::size_t capacity,
                    long* length, int* receivedFd, Deadline deadline, bool waitInReceive) {
    for (;;) {
        int fd = -1;
        long received = ChannelSocket::kTimedOut;
        if (waitInReceive) {
            waitInReceive = false;
            received = socket.ReceiveInto(buffer, capacity, &fd);
            // Interrupted, or the time-out ended it a little early: wait for the rest of the time.
            if (received == ChannelSocket::kTimedOut) continue;
        } else {
            received = socket.ReceiveBefore(deadline, buffer, capacity, &fd);
            if (received == ChannelSocket::kTimedOut) return Reply::TimedOut;
        }
        if (received < static_cast<long>(sizeof(wire::AnswerMessage))) {
            if (fd >= 0) ::close(fd);
            if (received <= 0) return Reply::Lost;
            continue;
        }
        const auto answer = wire::ReadRecord<wire::AnswerMessage>({buffer, static_cast<std::size_t>(received)});
        if (answer.header.kind == static_cast<std::uint32_t>(wire::Kind::Answer) &&
            answer.header.id == id) {
            if (receivedFd != nullptr) *receivedFd = fd;
            else if (fd >= 0) ::close(fd);
            *length = received;
            return Reply::Answered;
        }
        if (fd >= 0) ::close(fd);
    }
}

std::uint32_t Exchange(ChannelSocket& socket, std::uint32_t id, const void* record,
                       std::size_t length, std::vector<std::uint8_t>& answer, std::chrono::milliseconds wait) {
    const std::string path = ChannelPath(DeviceChannelName());
    wait = Silent().Wait(path, wait);
    const Deadline deadline = DeadlineIn(wait);
    socket = ChannelSocket::Connect(wait);
    if (!socket.Valid()) return wire::kStatusNoSuchDevice;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[wire::kMaxMessage]);
    long received = 0;
    Reply reply = Reply::Lost;
    if (socket.SendBefore(deadline, record, length)) {
        for (;;) {
            const Deadline slice = std::min(deadline, DeadlineIn(kStoppedCheck));
            reply = ReceiveAnswer(socket, id, buffer.get(), wire::kMaxMessage, &received, nullptr, slice, false);
            if (reply != Reply::TimedOut || slice == deadline) break;
            if (socket.PeerStopped()) {
                Silent().Note(path, false);
                break;
            }
        }
    }
    if (reply != Reply::Answered) {
        // Gone before the deadline is a host that went away; at it, one that does not answer.
        if (std::chrono::steady_clock::now() >= deadline) Silent().Note(path, false);
        socket.Close();
        return wire::kStatusNoSuchDevice;
    }
    Silent().Note(path, true);
    answer.assign(buffer.get(), buffer.get() + received);
    return wire::ReadRecord<wire::AnswerMessage>({buffer.get(), static_cast<std::size_t>(received)}).status;
}

} // namespace plat::sys
