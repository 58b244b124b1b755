/*
 * Sends each request as one record, a wire header followed by its payload, and matches the answer
 * by the header's id. Open and Control hold requestMutex_, so requests on one handle run one at a
 * time. A Control that times out leaves its id in stalledId_, and every later Control first checks
 * once, via CatchUp, whether that answer has come. Until it has, they return the time-out status
 * without sending anything. CancelIo sends without the mutex, and Close shuts the socket before
 * taking the mutex, so both reach a request blocked in another thread.
 */
#include "platform/sys/DeviceHandle.h"

#include "platform/sys/ChannelExchange.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace plat::sys {

std::uint32_t DeviceHandle::Open(const std::string& path) {
    std::lock_guard lock(requestMutex_);
    // A reopened handle starts with no stalled request and no cached receive time-out, but ids
    // keep counting from nextId_, so LateAnswer's id check still holds.
    socket_.Close();
    stalledId_ = 0;
    receiveTimeout_ = std::chrono::milliseconds(0);
    if (path.empty() || path.size() > wire::kMaxPath) return wire::kStatusNoSuchDevice;
    const wire::WireHeader header{static_cast<std::uint32_t>(wire::Kind::Open), nextId_++};
    std::vector<std::uint8_t> record(sizeof header + path.size());
    std::memcpy(record.data(), &header, sizeof header);
    std::memcpy(record.data() + sizeof header, path.data(), path.size());
    std::vector<std::uint8_t> answer;
    const std::uint32_t status = Exchange(socket_, header.id, record.data(), record.size(), answer, RequestTimeout());
    // A failed open leaves the socket closed, so IsOpen() reports false.
    if (status != wire::kStatusSuccess) socket_.Close();
    return status;
}

std::uint32_t DeviceHandle::Control(std::uint32_t code, const void* in, std::uint32_t inLength,
                                    void* out, std::uint32_t outLength,
                                    std::uint64_t inPointerValue, std::uint64_t* bytes, int passFd,
                                    int* receivedFd) {
    if (bytes != nullptr) *bytes = 0;
    if (receivedFd != nullptr) *receivedFd = -1;
    // Checked before taking the lock, so a bad argument never waits behind another thread's
    // request; for example, in == nullptr with inLength 4 fails here.
    if (inLength > wire::kMaxInput || (in == nullptr && inLength != 0))
        return wire::kStatusInvalidParameter;
    std::lock_guard lock(requestMutex_);
    if (!socket_.Valid()) return wire::kStatusInvalidHandle;
    wire::ControlMessage request{};
    request.header = {static_cast<std::uint32_t>(wire::Kind::Control), nextId_++};
    request.code = code;
    request.inLength = inLength;
    request.outLength = outLength;
    request.inPointerValue = inPointerValue;
    if (stalledId_ != 0) {
        // The request's id was already drawn above, yet a request stopped here is never sent.
        if (const std::uint32_t late = CatchUp(); late != wire::kStatusSuccess) return late;
    }
    const std::chrono::milliseconds timeout = RequestTimeout();
    // Taken only after CatchUp, so this request gets its full time-out.
    const Deadline deadline = DeadlineIn(timeout);
    const auto* head = reinterpret_cast<const std::uint8_t*>(&request);
    request_.assign(head, head + sizeof request);
    if (inLength != 0) request_.insert(request_.end(), static_cast<const std::uint8_t*>(in),
                                       static_cast<const std::uint8_t*>(in) + inLength);
    // Nearly always the socket takes the request at once; the answer is then waited for in the
    // receive, whose time-out is the request's (which ends it within the deadline).
    const bool sentAtOnce = socket_.Send(request_.data(), request_.size(), passFd, false);
    // The non-blocking send failed, so the send waits until the deadline instead.
    if (!sentAtOnce && !socket_.SendBefore(deadline, request_.data(), request_.size(), passFd)) {
        // Before the deadline the host is gone; at it, the host has not even taken the request,
        // so nothing of it is outstanding.
        return std::chrono::steady_clock::now() < deadline ? wire::kStatusNotConnected
                                                           : kStatusRequestTimedOut;
    }
    // Only a request sent at once with a non-zero time-out relies on the socket's receive
    // time-out; otherwise ReceiveAnswer is given the deadline with waitInReceive false.
    const bool waitInReceive = sentAtOnce && timeout.count() > 0;
    // The time-out is set on the socket only when it changes; Open and Close reset the cached
    // value because the socket is new.
    if (waitInReceive && receiveTimeout_ != timeout) {
        socket_.SetReceiveTimeout(timeout);
        receiveTimeout_ = timeout;
    }
    if (!answer_) answer_.reset(new std::uint8_t[wire::kMaxMessage]);  // uninitialised: nothing to clear
    long length = 0;
    switch (ReceiveAnswer(socket_, request.header.id, answer_.get(), wire::kMaxMessage, &length, receivedFd,
                          deadline, waitInReceive)) {
    case Reply::Answered: break;
    case Reply::Lost: return wire::kStatusNotConnected;
    case Reply::TimedOut:
        // Keeps the unanswered id so that later calls fail at once instead of each waiting its own
        // time-out.
        stalledId_ = request.header.id;
        return kStatusRequestTimedOut;
    }
    const auto answer = wire::ReadRecord<wire::AnswerMessage>({answer_.get(), static_cast<std::size_t>(length)});
    const std::size_t carried = static_cast<std::size_t>(length) - sizeof answer;
    // With 40 payload bytes and outLength 16, 16 are copied, while *bytes still gets the host's
    // byteCount.
    const std::size_t copied = std::min<std::size_t>(carried, out == nullptr ? 0 : outLength);
    if (copied != 0) std::memcpy(out, answer_.get() + sizeof answer, copied);
    if (bytes != nullptr) *bytes = answer.byteCount;
    return answer.status;
}

std::uint32_t DeviceHandle::CatchUp() {
    if (!answer_) answer_.reset(new std::uint8_t[wire::kMaxMessage]);
    long length = 0;
    // A deadline of now with no receive wait means this only polls, never blocks.
    switch (ReceiveAnswer(socket_, stalledId_, answer_.get(), wire::kMaxMessage, &length, nullptr,
                          std::chrono::steady_clock::now(), false)) {
    case Reply::TimedOut: return kStatusRequestTimedOut;
    case Reply::Lost: return wire::kStatusNotConnected;
    case Reply::Answered: break;
    }
    // Overwrites the previous late answer, so only the last one's status is kept.
    lateId_ = stalledId_;
    lateStatus_ = wire::ReadRecord<wire::AnswerMessage>({answer_.get(), static_cast<std::size_t>(length)}).status;
    stalledId_ = 0;
    return wire::kStatusSuccess;
}

std::uint32_t DeviceHandle::StalledRequest() {
    std::lock_guard lock(requestMutex_);
    return stalledId_;
}

bool DeviceHandle::LateAnswer(std::uint32_t id, std::uint32_t* status) {
    std::lock_guard lock(requestMutex_);
    // Id 0 is never issued, the stalled id has no answer yet, and ids at or above nextId_ were
    // never drawn.
    if (id == 0 || id == stalledId_ || id >= nextId_) return false;
    if (status != nullptr) *status = id == lateId_ ? lateStatus_ : wire::kStatusSuccess;
    return true;
}

void DeviceHandle::CancelIo() {
    const wire::WireHeader request{static_cast<std::uint32_t>(wire::Kind::Cancel), 0};
    // Id 0 and no mutex, so it can run while a Control in another thread holds the lock.
    socket_.Send(&request, sizeof request, -1, false);  // a host that reads nothing must not block us
}

void DeviceHandle::Close() {
    socket_.Shutdown();  // wakes a request blocked in another thread
    std::lock_guard lock(requestMutex_);
    socket_.Close();
    stalledId_ = 0;
    receiveTimeout_ = std::chrono::milliseconds(0);
}

} // namespace plat::sys
