#pragma once
// The host's side of the driver channel: the listener and the pool of event loops that serve its
// connections. A small pool of event loops share one epoll set and every connection in it: an
// idle connection costs no thread, and a loop that takes a record serves it on its own thread,
// with no hand-over to another. Each connection is armed for one loop at a time, so its records
// run in the order they came; a loop that serves a client stays with it while it keeps asking (a
// client waits for each answer, then asks again), reading the next record as a blocking thread
// would, and a quarter of a second beyond, so that a client that pauses between bursts finds the
// same loop again. It waits for that record in one blocking read for the whole linger, so a loop
// that lingers costs nothing while the client is quiet. When no loop is left waiting, another is
// started (up to a bound), so a request waiting on one receiver never stalls another; loops
// beyond the first end again once idle.
//
// Who is served and how much each may hold is ChannelAdmission's; what the records ask for is
// ChannelProtocol's. A refused caller's first record is answered with a status and a line of
// text before the host hangs up.

#include "driver/host/Bus.h"
#include "driver/host/ChannelAdmission.h"
#include "driver/host/ChannelConnection.h"
#include "driver/host/ChannelProtocol.h"
#include "driver/host/RepeatedLog.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lxq::host {

class ChannelServer {
public:
    static constexpr std::size_t kDefaultConnectionLimit = ChannelAdmission::kDefaultConnectionLimit;
    static constexpr std::size_t kMaxOutstandingPerConnection = ChannelAdmission::kMaxOutstandingPerConnection;
    static constexpr std::size_t kMaxOutstandingPerReceiver = ChannelAdmission::kMaxOutstandingPerReceiver;
    static constexpr std::size_t kMaxOutstanding = ChannelAdmission::kMaxOutstanding;
    // Loops at most: as many receivers can wait on their hardware at once without stalling others.
    static constexpr std::size_t kMaxLoops = 64;

    explicit ChannelServer(Bus& bus) : protocol_(bus, admission_) {}
    ~ChannelServer() { Stop(); }
    ChannelServer(const ChannelServer&) = delete;
    ChannelServer& operator=(const ChannelServer&) = delete;

    // Set before Start.
    void SetConnectionLimit(std::size_t limit) { admission_.SetConnectionLimit(limit); }
    // Requests a receiver's clients and the whole host may hold (kMaxOutstandingPerReceiver and
    // kMaxOutstanding by default); for the tests.
    void SetOutstandingLimits(std::size_t perReceiver, std::size_t total) {
        admission_.SetOutstandingLimits(perReceiver, total);
    }

    // Listens on the channel of the current LXQ745_NS; false when another host holds it, or its
    // address cannot be the user's own (ListenRefusal() tells which).
    bool Start();
    const std::string& ListenRefusal() const { return listenRefusal_; }
    // Stops listening, closes every connection (running cleanup and close) and waits for the work
    // still running.
    void Stop();

    // Connections served now (for the benchmark and tests).
    std::size_t ConnectionCount() const { return connectionCount_.load(); }
    // Event loops running now.
    std::size_t LoopCount() const { return loops_.load(); }

private:
    using LoopState = ChannelProtocol::LoopState;

    void Loop(bool first);
    void AddLoopIfNoneWaits();
    void JoinFinishedLoops();
    void AcceptAll();
    void Refuse(int fd, pid_t peer, std::uint32_t status, const std::string& reply);
    ConnectionPtr Find(int fd);
    // Serves the connection's records while it has any (and a moment longer while it keeps
    // asking); false when the connection was dropped.
    bool Receive(const ConnectionPtr& connection, LoopState& loop);
    void Drop(const ConnectionPtr& connection);

    ChannelAdmission admission_;
    ChannelProtocol protocol_;
    // Refused callers kept until their first record is answered; beyond this they are just closed.
    static constexpr std::size_t kMaxRefusing = 64;

    std::atomic<std::size_t> refusing_{0};
    int listenFd_ = -1;
    std::string listenName_;
    std::string listenRefusal_;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    // Read by every loop for every record, written seldom: apart from what the loops write often.
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> connectionCount_{0};

    std::mutex connectionsMutex_;
    std::unordered_map<int, ConnectionPtr> connections_;

    std::mutex loopsMutex_;
    std::list<std::thread> loopThreads_;
    std::vector<std::thread::id> finishedLoops_;
    std::atomic<std::size_t> loops_{0};
    alignas(64) std::atomic<std::size_t> waiting_{0};  // loops in epoll_wait now
    alignas(64) std::mutex acceptMutex_;

    std::atomic<std::uint64_t> nextHandle_{1};

    std::chrono::steady_clock::time_point acceptAgainAt_{};
    std::atomic<bool> acceptPaused_{false};
    RepeatedLog log_;
};

} // namespace lxq::host
