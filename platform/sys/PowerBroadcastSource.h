#pragma once
// Where a process hears of the computer going to sleep and waking up: from the login manager on
// the system bus where the system has one, and from the driver host, which relays sleep and wake
// to its clients (`lxq745ctl sleep` / `wake` make it do so on demand). The callback runs on a
// thread of this object's own; while no host runs, nothing is heard from it, and a host that
// starts later is found.
//
// The subscription is one connection to the host, kept for as long as the host keeps it: from
// the moment the host has read it, the host counts it and tells it every sleep and wake, whether
// or not its answer has come back yet. A source that gave up on a late answer and subscribed
// again would leave the host telling a connection nobody reads, and the panel would sleep
// through a sleep; so the connection is only let go when the host goes (or refuses it).

#include "platform/sys/DeviceChannel.h"
#include "platform/sys/LogindSleepSignal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace plat::sys {

class PowerBroadcastSource {
public:
    enum class Event { Suspend, Resume };
    using Callback = std::function<void(Event)>;

    PowerBroadcastSource() = default;
    ~PowerBroadcastSource() { Stop(); }
    PowerBroadcastSource(const PowerBroadcastSource&) = delete;
    PowerBroadcastSource& operator=(const PowerBroadcastSource&) = delete;

    // Starts listening, without waiting for the host: it is asked on this object's thread, again
    // at the retry interval while none is there.
    void Start(Callback callback, std::chrono::milliseconds retryInterval = std::chrono::seconds(1));
    // Stops listening; no callback runs after it returns.
    void Stop();
    // Whether the driver host hears this process for its sleep and wake notices now: it has
    // answered the subscription, or told something on it already.
    bool HostListening() const { return listening_.load(); }

private:
    void Deliver(Event event);
    // The host thread: subscribes, hears the host until it goes, and subscribes again.
    void ListenToHost(std::chrono::milliseconds retryInterval);
    // Reads what the host tells on the subscription until the connection ends (or Stop).
    void HearHost(std::uint32_t subscription);

    // The callback and what it was last told; the host's and the login manager's threads both
    // deliver, under this lock.
    std::mutex mutex_;
    Callback callback_;
    bool asleep_ = false;

    // The host thread's connection: set and shut down under hostMutex_, read by that thread only.
    std::mutex hostMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    ChannelSocket host_;
    std::thread hostThread_;
    std::atomic<bool> listening_{false};

    LogindSleepSignal logind_;
};

} // namespace plat::sys
