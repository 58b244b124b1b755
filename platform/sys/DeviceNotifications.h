#pragma once
// Arrivals and removals of receivers (and the computer's sleep and wake) as the driver host tells
// its subscribers, heard on a thread of the object's own that keeps the subscription alive across
// the host's restarts.

#include "platform/sys/ChannelSocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat::sys {

// SystemSleep and SystemWake are the computer going to sleep and waking up, as the host relays
// them to its clients (path empty).
enum class DeviceEvent { Arrived, Removed, SystemSleep, SystemWake };

// Arrival and removal notices. The callback runs on a thread this object owns. When the host is
// not reachable (not started yet, or gone), the thread keeps trying at the retry interval and,
// once connected, first reports every device present then as arrived. A host that goes away
// takes its devices with it: each device heard of on that connection is reported removed.
class DeviceNotifications {
public:
    using Callback = std::function<void(DeviceEvent, const std::string& path)>;

    DeviceNotifications() = default;
    ~DeviceNotifications() { Stop(); }
    DeviceNotifications(const DeviceNotifications&) = delete;
    DeviceNotifications& operator=(const DeviceNotifications&) = delete;

    // Starts listening; true when the host accepted the subscription at once.
    bool Start(Callback callback, std::chrono::milliseconds retryInterval = std::chrono::seconds(1));
    // Starts listening without waiting for the host at all (a thread that must never wait, such
    // as a user-interface thread): the first subscription is made on the object's own thread and
    // reports every device present then as arrived.
    void StartInBackground(Callback callback, std::chrono::milliseconds retryInterval = std::chrono::seconds(1));
    // Stops listening and joins the thread; no callback runs after it returns.
    void Stop();
    // Whether the host has taken the subscription and not gone away since.
    bool Listening() const { return listening_.load(); }

private:
    // Stops a running listener and sets up for a new one.
    void Prepare(Callback callback, std::chrono::milliseconds retryInterval);
    bool Subscribe(bool replayPresent);
    void Run(bool connected);

    Callback callback_;
    std::chrono::milliseconds retryInterval_{1000};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    ChannelSocket socket_;
    std::vector<std::string> present_;  // what the current connection has reported present
    std::atomic<bool> listening_{false};
};

} // namespace plat::sys
