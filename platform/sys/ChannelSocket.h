#pragma once
// One connected socket of the driver channel, which sends and receives whole SOCK_SEQPACKET
// records, optionally with a file descriptor attached (SCM_RIGHTS), and gives up at a deadline
// where a caller must not wait for good. The host's side uses it too. A client connects only to a
// listener of its own user or root (ChannelPeer.h).

#include "platform/sys/DeviceWire.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::sys {

// How long a client waits for the host to take or answer one record before it gives up on it.
// A host that stops answering (a receiver wedged after a power event, a stopped process) must
// never hold a caller for good. 5 s by default, longer than any request the driver serves;
// LXQ745_REQUEST_TIMEOUT_MS, read once, overrides it, and tests may set it directly.
std::chrono::milliseconds RequestTimeout();
void SetRequestTimeout(std::chrono::milliseconds timeout);

// Sends one record on a SOCK_SEQPACKET socket, with passFd attached when it is not -1. True when
// the whole record went; otherwise errno tells why (EAGAIN: without wait, the peer's queue is full).
bool SendRecord(int fd, const void* data, std::size_t length, int passFd, bool wait);

class ChannelSocket {
public:
    ChannelSocket() = default;
    explicit ChannelSocket(int fd) : fd_(fd) {}
    ~ChannelSocket() { Close(); }
    ChannelSocket(ChannelSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ChannelSocket& operator=(ChannelSocket&& other) noexcept;
    ChannelSocket(const ChannelSocket&) = delete;
    ChannelSocket& operator=(const ChannelSocket&) = delete;

    // Connects to the host; the result is not Valid() when no host listens, when the host does
    // not take the connection within the given time, or when the listener is not of this user
    // or root (then *refusal, when given, and the debug output tell so).
    static ChannelSocket Connect(std::chrono::milliseconds timeout = RequestTimeout(), std::string* refusal = nullptr);
    // The same for another socket of the host, named as ChannelPath takes it.
    static ChannelSocket ConnectTo(const std::string& name, std::chrono::milliseconds timeout = RequestTimeout(),
                                   std::string* refusal = nullptr);

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // Sends one record, with passFd attached when it is not -1. False when the peer is gone, or,
    // without wait, when the peer's queue is full.
    bool Send(const void* data, std::size_t length, int passFd = -1, bool wait = true) const;
    // Receives one record into buffer: its length, 0 when the peer closed, -1 on error or a
    // record too long. A descriptor that came with it goes to *receivedFd (or is closed).
    long Receive(std::vector<std::uint8_t>& buffer, int* receivedFd = nullptr) const;
    // The same into memory of the caller's (capacity bytes; a longer record is an error), which
    // a caller that receives often keeps instead of a buffer per record. A receive time-out set
    // with SetReceiveTimeout ends it with kTimedOut, and so does a signal.
    long ReceiveInto(std::uint8_t* data, std::size_t capacity, int* receivedFd = nullptr) const;
    // How long a blocking receive waits at most before it gives up; zero waits for good.
    void SetReceiveTimeout(std::chrono::milliseconds timeout) const;
    // Send and Receive that give up at the deadline: Send then returns false, ReceiveBefore
    // kTimedOut. A zero-length wait only takes what is there already.
    static constexpr long kTimedOut = -2;
    bool SendBefore(std::chrono::steady_clock::time_point deadline, const void* data,
                    std::size_t length, int passFd = -1) const;
    long ReceiveBefore(std::chrono::steady_clock::time_point deadline,
                       std::vector<std::uint8_t>& buffer, int* receivedFd = nullptr) const;
    long ReceiveBefore(std::chrono::steady_clock::time_point deadline, std::uint8_t* data,
                       std::size_t capacity, int* receivedFd = nullptr) const;
    // Whether the process at the other end is stopped (SIGSTOP, or held by a debugger): it answers
    // nothing until it is continued, so a caller waiting for it gives up at once.
    bool PeerStopped() const;
    // Ends both directions, waking a thread blocked in Receive; the descriptor stays open.
    void Shutdown() const;
    void Close();

private:
    int fd_ = -1;
};

} // namespace plat::sys
