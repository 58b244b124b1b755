#include "platform/sys/DeviceNotifications.h"

#include "platform/sys/ChannelAddress.h"
#include "platform/sys/ChannelExchange.h"
#include "platform/sys/DeviceChannel.h"
#include "platform/sys/SilentHost.h"

#include <algorithm>
#include <utility>

namespace plat::sys {

void DeviceNotifications::Prepare(Callback callback, std::chrono::milliseconds retryInterval) {
    Stop();
    callback_ = std::move(callback);
    retryInterval_ = retryInterval;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        settled_ = false;
    }
    listPresent_ = false;
    present_.clear();
}

bool DeviceNotifications::Start(Callback callback, std::chrono::milliseconds retryInterval) {
    Prepare(std::move(callback), retryInterval);
    // What is present already is not replayed, but it goes when the host goes.
    listPresent_ = true;
    const bool sent = Subscribe(false);
    thread_ = std::thread([this, sent] { Run(sent); });
    if (!sent) return false;
    // The caller waits for the answer no longer than for any request; a later one still counts,
    // heard on the object's thread.
    const std::string path = ChannelPath(DeviceChannelName());
    std::unique_lock lock(mutex_);
    if (!settledChanged_.wait_for(lock, Silent().Wait(path, RequestTimeout()), [this] { return settled_; }))
        Silent().Note(path, false);
    else if (listening_)
        Silent().Note(path, true);
    return listening_.load();
}

void DeviceNotifications::StartInBackground(Callback callback, std::chrono::milliseconds retryInterval) {
    Prepare(std::move(callback), retryInterval);
    thread_ = std::thread([this] { Run(Subscribe(true)); });
}

void DeviceNotifications::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        socket_.Shutdown();  // wakes the thread in its receive
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    socket_.Close();
    listening_ = false;
}

bool DeviceNotifications::Subscribe(bool replayPresent) {
    const wire::SubscribeMessage request{{static_cast<std::uint32_t>(wire::Kind::Subscribe), 1},
                                         replayPresent ? wire::kSubscribeReplayPresent : 0u};
    // A full backlog is waited for no longer than the next try would come anyway.
    ChannelSocket socket = ChannelSocket::Connect(std::min(RequestTimeout(), retryInterval_));
    if (!socket.Valid() || !socket.SendBefore(DeadlineIn(RequestTimeout()), &request, sizeof request))
        return false;
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    socket_ = std::move(socket);
    subscriptionId_ = request.header.id;
    return true;
}

void DeviceNotifications::Settle() {
    {
        std::lock_guard lock(mutex_);
        settled_ = true;
    }
    settledChanged_.notify_all();
}

void DeviceNotifications::Run(bool connected) {
    for (;;) {
        if (connected) {
            Hear();
            listening_ = false;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                socket_.Close();
            }
            // The host is gone, and its devices with it; those it still has when it is back
            // arrive again through the replaying subscription.
            for (const std::string& path : std::exchange(present_, {}))
                callback_(DeviceEvent::Removed, path);
        }
        Settle();
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, retryInterval_, [this] { return stopping_; })) return;
        }
        listPresent_ = false;
        connected = Subscribe(true);
    }
}

void DeviceNotifications::Hear() {
    std::vector<std::uint8_t> record;
    for (;;) {
        // No time-out: however late the host answers, it counts this connection meanwhile.
        const long length = socket_.Receive(record);
        if (length <= 0) return;  // the host is gone, or Stop shut the connection
        if (static_cast<std::size_t>(length) < sizeof(wire::WireHeader)) continue;
        const auto header = wire::ReadRecord<wire::WireHeader>(record);
        if (header.kind == static_cast<std::uint32_t>(wire::Kind::Answer)) {
            if (header.id != subscriptionId_ || static_cast<std::size_t>(length) < sizeof(wire::AnswerMessage))
                continue;
            // Refused (too many connections, say): the host lets the connection go, and it is
            // asked again at the retry interval.
            if (wire::ReadRecord<wire::AnswerMessage>(record).status != wire::kStatusSuccess) return;
            listening_ = true;
            if (std::exchange(listPresent_, false)) {
                // Listed only now that the host has the subscription, so that nothing arrives
                // unseen between the list and the notices; what was told meanwhile is kept.
                // Before Start returns: a host that goes at once still takes these with it.
                for (std::string& path : ListDeviceInterfaces())
                    if (std::find(present_.begin(), present_.end(), path) == present_.end())
                        present_.push_back(std::move(path));
            }
            Settle();
            continue;
        }
        if (header.kind != static_cast<std::uint32_t>(wire::Kind::Notice) ||
            static_cast<std::size_t>(length) < sizeof(wire::NoticeMessage))
            continue;
        // Told something, even before the answer: the host has this subscription.
        listening_ = true;
        Tell(record);
    }
}

void DeviceNotifications::Tell(const std::vector<std::uint8_t>& record) {
    const auto notice = wire::ReadRecord<wire::NoticeMessage>(record);
    const std::string path(record.begin() + sizeof notice, record.end());
    switch (static_cast<wire::NoticeEvent>(notice.event)) {
    case wire::NoticeEvent::Arrived:
        if (std::find(present_.begin(), present_.end(), path) == present_.end()) present_.push_back(path);
        callback_(DeviceEvent::Arrived, path);
        break;
    case wire::NoticeEvent::Removed:
        std::erase(present_, path);
        callback_(DeviceEvent::Removed, path);
        break;
    case wire::NoticeEvent::SystemSleep: callback_(DeviceEvent::SystemSleep, path); break;
    case wire::NoticeEvent::SystemWake: callback_(DeviceEvent::SystemWake, path); break;
    default: break;
    }
}

} // namespace plat::sys
