#pragma once
// Whom the host serves and how much each may hold, for the channel server's loops. A caller is
// admitted when its credentials read whole and it is of the host's user or root (the rule every
// program of the user applies to its peers, DeviceChannel.h), while the host has room for another
// connection. A request a receiver would hold (ReceiverDevice asleep, mostly) counts against its
// connection, its program (ProcessShares.h) and the whole host, and is refused beyond any of them;
// a request the receiver answers at once holds nothing and is never counted, so a host full of
// held requests still serves a receiver that answers. Refusals are logged with who was refused
// and whose limit it was (a line that repeats is written a few times, then counted).
//
// Set the limits before the server starts; then any loop calls in at any time: the counts are
// atomics, the shares' table has its own lock, and a connection's own count is read only by the
// loop that owns the connection.

#include "driver/host/ChannelConnection.h"
#include "driver/host/ChannelRequest.h"
#include "driver/host/ProcessShares.h"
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
    // Requests held (while a receiver sleeps, mostly), per connection, per client program (a
    // process and the children it forked) and in all: each holds its buffers, which a client
    // chooses up to 64 KiB. A program gets a quarter of the host's, so that one program piling up
    // requests on its own sleeping receivers over many connections, or from many forked
    // children, leaves the others theirs.
    static constexpr std::size_t kMaxOutstandingPerConnection = 16;
    static constexpr std::size_t kMaxOutstandingPerProgram = 256;
    static constexpr std::size_t kMaxOutstanding = 1024;

    void SetConnectionLimit(std::size_t limit) { connectionLimit_ = limit; }
    void SetOutstandingLimits(std::size_t perProgram, std::size_t total) {
        programShare_ = perProgram;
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

    // Counts a request its device would hold, in the host's count and its program's share. False
    // when a limit refuses it (the connection's, the host's or the program's, looked at in that
    // order): the refusal is logged, and the caller answers it with kStatusTooManyRequests.
    bool CountIn(ChannelConnection& connection);
    // Hands the request the count CountIn made for it, which it gives back when it goes. Late: a
    // request held although its device could serve when it came (it stopped meanwhile) is
    // counted now, past the limits, by a request for each loop at most.
    void HandOver(ChannelConnection& connection, ChannelRequest& request, bool late = false);

private:
    struct Refusal {
        const char* limit = nullptr;  // "the host", "its connection", "its program"; null: counted in
        std::string detail;           // how many it holds, and whose program
    };
    Refusal Reserve(ChannelConnection& connection);

    std::size_t connectionLimit_ = kDefaultConnectionLimit;
    std::atomic<bool> refusingForLimit_{false};
    // Requests the devices would hold, counted before their dispatch and until they go: a request
    // answered at once, as nearly all are, is not counted, so that the loops share no count they
    // all write.
    std::atomic<std::size_t> outstanding_{0};
    std::size_t programShare_ = kMaxOutstandingPerProgram;
    std::size_t outstandingLimit_ = kMaxOutstanding;
    ProcessShares shares_;
    RepeatedLog log_;
};

} // namespace lxq::host
