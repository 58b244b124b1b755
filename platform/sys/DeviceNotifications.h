#pragma once
// Arrivals and removals of receivers (and the computer's sleep and wake) as the driver host tells
// its subscribers, heard on a thread of the object's own that keeps the subscription alive across
// the host's restarts.

#include "platform/sys/ChannelSocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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
//
// The subscription is one connection, kept for as long as the host keeps it. From the moment the
// host has read it, the host counts it and tells it every notice, whether or not its answer has
// come back yet; so whatever comes on it is heard from the start, and a late answer is waited for
// however late it is. Giving up on it and subscribing again would leave the host telling a
// connection nobody reads: a removal, a sleep or a wake would be missed (arrivals alone are told
// again). The connection is only let go when the host goes, or refuses it.
class DeviceNotifications {
public:
    using Callback = std::function<void(DeviceEvent, const std::string& path)>;

    DeviceNotifications() = default;
    ~DeviceNotifications() { Stop(); }
    DeviceNotifications(const DeviceNotifications&) = delete;
    DeviceNotifications& operator=(const DeviceNotifications&) = delete;

    // Starts listening; true when the host accepted the subscription at once (within the request
    // time-out). A later answer still counts: the subscription is kept and heard all along.
    bool Start(Callback callback, std::chrono::milliseconds retryInterval = std::chrono::seconds(1));
    // Starts listening without waiting for the host at all (a thread that must never wait, such
    // as a user-interface thread): the first subscription is made on the object's own thread and
    // reports every device present then as arrived.
    void StartInBackground(Callback callback, std::chrono::milliseconds retryInterval = std::chrono::seconds(1));
    // Stops listening and joins the thread; no callback runs after it returns.
    void Stop();
    // Whether the host has taken the subscription (answered it, or told something on it already)
    // and not gone away since.
    bool Listening() const { return listening_.load(); }
    // In the child of a fork(): closes the child's copy of the subscription without shutting it
    // down (it stays the parent's, as does its thread). The object is not used afterwards.
    void LeaveToParent() { socket_.Close(); }

private:
    // Stops a running listener and sets up for a new one.
    void Prepare(Callback callback, std::chrono::milliseconds retryInterval);
    // Connects and sends the subscription; true when it went out (its answer comes to Run).
    bool Subscribe(bool replayPresent);
    void Run(bool connected);
    // Reads the subscription until the connection ends or the host refuses it.
    void Hear();
    void Tell(const std::vector<std::uint8_t>& record);
    // The first subscription's outcome is known (answered, refused, lost or stopped).
    void Settle();

    Callback callback_;
    std::chrono::milliseconds retryInterval_{1000};
    std::thread thread_;
    // Guards stopping_, settled_ and socket_'s being set or shut down; the thread alone reads
    // socket_, and alone touches present_, subscriptionId_ and listPresent_ once it runs.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settledChanged_;
    bool stopping_ = false;
    bool settled_ = false;
    ChannelSocket socket_;
    std::uint32_t subscriptionId_ = 1;
    // Start's subscription replays nothing: what is present is listed once the host has it.
    bool listPresent_ = false;
    std::vector<std::string> present_;  // what the current connection has reported present
    std::atomic<bool> listening_{false};
};

} // namespace plat::sys
