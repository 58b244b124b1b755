#pragma once
// Whom the host serves and how much each may hold, for the channel server's loops. A caller is
// admitted when its credentials read whole and it is of the host's user or root (the rule every
// program of the user applies to its peers, DeviceChannel.h), while the host has room for another
// connection. A request a receiver would hold (ReceiverDevice asleep, mostly) counts against its
// connection, its receiver (HeldShare.h) and the whole host, and is refused beyond any of them;
// a request the receiver answers at once holds nothing and is never counted, so a host full of
// held requests still serves a receiver that answers. Refusals are logged with who was refused
// and whose limit it was (a line that repeats is written a few times, then counted).
//
// Set the limits before the server starts; then any loop calls in at any time: the counts are
// atomics, and a connection's own count is read only by the loop that owns the connection.

#include "driver/host/ChannelConnection.h"
#include "driver/host/ChannelRequest.h"
#include "driver/host/RepeatedLog.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lxq::host {

class ChannelAdmission {
public:
    static constexpr std::size_t kDefaultConnectionLimit = 16384;
    // Requests held (while a receiver sleeps, mostly), per connection, per receiver and in all:
    // each holds its buffers, which a client chooses up to 64 KiB. A receiver belongs to one
    // program at a time and gets a sixteenth of the host's, so that the sixteen receivers a
    // program's library can hold, asleep and piled up with requests over many connections or from
    // forked children, still leave another program's sleeping receiver its own; the host's total
    // bounds the memory whatever the number of receivers.
    static constexpr std::size_t kMaxOutstandingPerConnection = 16;
    static constexpr std::size_t kMaxOutstandingPerReceiver = 64;
    static constexpr std::size_t kMaxOutstanding = 1024;

    void SetConnectionLimit(std::size_t limit) { connectionLimit_ = limit; }
    void SetOutstandingLimits(std::size_t perReceiver, std::size_t total) {
        receiverShare_ = perReceiver;
        outstandingLimit_ = total;
    }

    // What becomes of a caller that connected, with `open` connections served now: admitted,
    // refused with a status and a line of text (its first record is answered with them), or
    // dropped at once (its credentials could not be read).
    struct Verdict {
        enum class Kind { Admit, Refuse, Drop } kind = Kind::Drop;
        pid_t peer = 0;
        std::uint32_t status = 0;
        std::string reply;
    };
    Verdict Admit(int fd, std::size_t open);

    // Counts a request its device would hold, in the host's count and its receiver's share. False
    // when a limit refuses it (the connection's, the host's or the receiver's, looked at in that
    // order): the refusal is logged, and the caller answers it with kStatusTooManyRequests.
    bool CountIn(ChannelConnection& connection);
    // Hands the request the count CountIn made for it, which it gives back when it goes. Late: a
    // request held although its device could serve when it came (it stopped meanwhile) is
    // counted now, past the limits, by a request for each loop at most.
    void HandOver(ChannelConnection& connection, ChannelRequest& request, bool late = false);

private:
    struct Refusal {
        const char* limit = nullptr;  // "the host", "its connection", "its receiver"; null: counted in
        std::string detail;           // how many it holds, and which receiver
    };
    Refusal Reserve(ChannelConnection& connection);

    std::size_t connectionLimit_ = kDefaultConnectionLimit;
    std::atomic<bool> refusingForLimit_{false};
    // Requests the devices would hold, counted before their dispatch and until they go: a request
    // answered at once, as nearly all are, is not counted, so that the loops share no count they
    // all write.
    std::atomic<std::size_t> outstanding_{0};
    std::size_t receiverShare_ = kMaxOutstandingPerReceiver;
    std::size_t outstandingLimit_ = kMaxOutstanding;
    RepeatedLog log_;
};

} // namespace lxq::host
