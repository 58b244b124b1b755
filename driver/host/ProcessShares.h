#pragma once
// How many requests each client program holds unanswered in the host (held while a receiver
// sleeps, mostly), so that each program can be bounded to a share of the host's budget: a program
// that piles up requests on its own suspended receiver, over many connections or from forked
// children, is refused more of them, and the others are served on.
//
// A program is a process with the children it forked without starting another executable: they
// run their parent's executable, so a process belongs to the program of its parent while the two
// run the same one (ProgramOf). Forking therefore buys a program no more than its one share; a
// child that starts another program (fork and exec) is a program of its own, as a program started
// from a shell is. A caller the host cannot see (its id reads 0 in the host's pid namespace) has
// no process tree to read: its connection is its program.
//
// Each connection keeps the share of its program, and each held request the share it counts in,
// so a share lives as long as a connection or a held request of its program; the table only finds
// it again.

#include "driver/host/IoRequest.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace lxq::host {

class ProcessShares {
public:
    struct Share {
        std::atomic<std::size_t> held{0};  // counted in and out by any thread
        CallerId program = 0;              // the program's first process (or the caller), for the log
    };
    using SharePtr = std::shared_ptr<Share>;

    // The program a process belongs to: its first process, and that process's start time, which
    // tells it from a later process given the same id. The process itself when its parent runs
    // another executable, is init, or cannot be read from here.
    struct Program {
        pid_t first = 0;
        std::uint64_t started = 0;
        auto operator<=>(const Program&) const = default;
    };
    static Program ProgramOf(pid_t process);

    // The share of the caller's program; any thread. Reads the process tree, so a connection asks
    // once and keeps what it got.
    SharePtr For(CallerId caller);
    // Programs with a share alive now (for the tests).
    std::size_t Size();

private:
    // Shares nobody holds any more are swept out when the table has doubled since the last sweep.
    static constexpr std::size_t kFirstSweep = 64;

    std::mutex mutex_;
    std::map<std::pair<CallerId, std::uint64_t>, std::weak_ptr<Share>> shares_;
    std::size_t sweepAt_ = kFirstSweep;
};

} // namespace lxq::host
