#pragma once
// An open receiver through the driver channel: one connection is one handle, requests run one at
// a time, and a request the host leaves unanswered costs one time-out, after which the handle
// answers at once until the late answer has come in (and says what it brought).

#include "platform/sys/ChannelSocket.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::sys {

// Status of a request that the host did not answer within RequestTimeout(), and of every later
// request on that handle until the late answer has come in.
constexpr std::uint32_t kStatusRequestTimedOut = 0xC00000B5;

// An open device: the counterpart of a file handle on the receiver's device.
class DeviceHandle {
public:
    DeviceHandle() = default;
    ~DeviceHandle() { Close(); }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    // Opens the device at path: 0 on success, wire::kStatusNoSuchDevice without host or device
    // (or a host that does not answer in time), 0x80000011 while another process owns it,
    // 0xC0000056 after its removal.
    std::uint32_t Open(const std::string& path);
    bool IsOpen() const { return socket_.Valid(); }

    // One device-control request. in/inLength are sent; up to outLength bytes of the answer are
    // copied to out; *bytes receives the completion's byte count (a get request's value).
    // inPointerValue is what a request of the neither method reads as its argument. passFd, when
    // not -1, travels with the request; a descriptor in the answer goes to *receivedFd (or is
    // closed). Waits for the host to complete the request (a held request waits) at most
    // RequestTimeout(); then the request fails with kStatusRequestTimedOut and so does every later
    // one at once, until the late answer has arrived: a host that stopped answering costs one
    // time-out, not one per call. Requests on one handle run one at a time.
    std::uint32_t Control(std::uint32_t code, const void* in, std::uint32_t inLength, void* out,
                          std::uint32_t outLength, std::uint64_t inPointerValue,
                          std::uint64_t* bytes, int passFd = -1, int* receivedFd = nullptr);

    // Cancels this handle's held requests (they complete with 0xC0000120); callable from any thread.
    void CancelIo();
    // The request (its id) that went unanswered within the time-out and whose answer has not come
    // in yet; 0 when none. A caller tells by it whether its own request timed out or was not
    // sent at all because an earlier one is still unanswered.
    std::uint32_t StalledRequest();
    // Whether the late answer of request `id` has come in, and what status it brought: a request
    // cancelled before it ran answers 0xC0000120. Known for the last late answer only; an answer
    // that came in before a later one reads as success.
    bool LateAnswer(std::uint32_t id, std::uint32_t* status);
    // Closes the handle: the host runs cleanup and close. A request blocked in another thread
    // returns wire::kStatusNotConnected.
    void Close();
    // In the child of a fork(): closes the child's copy of the connection without a word to the
    // host, for which the handle stays the parent's. The handle is not used afterwards.
    void LeaveToParent() { socket_.Close(); }

private:
    // Takes the answers that came in since a time-out without waiting: success once the stalled
    // request's answer is among them, else kStatusRequestTimedOut (or not connected).
    std::uint32_t CatchUp();

    // The rest under requestMutex_.
    ChannelSocket socket_;
    std::mutex requestMutex_;
    std::uint32_t nextId_ = 1;
    std::uint32_t stalledId_ = 0;  // the request that timed out, until its answer arrives
    std::uint32_t lateId_ = 0;     // the last stalled request whose answer has arrived
    std::uint32_t lateStatus_ = 0;
    // What a request sends and where its answer lands, kept from one request to the next: a
    // request allocates nothing once the handle has served one of its size.
    std::vector<std::uint8_t> request_;
    std::unique_ptr<std::uint8_t[]> answer_;
    std::chrono::milliseconds receiveTimeout_{0};  // set on the socket; RequestTimeout() when a request waits
};

} // namespace plat::sys
