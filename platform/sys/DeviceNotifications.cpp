#include "platform/sys/DeviceNotifications.h"

#include "platform/sys/ChannelExchange.h"
#include "platform/sys/DeviceChannel.h"

#include <algorithm>
#include <span>
#include <utility>

namespace plat::sys {

void DeviceNotifications::Prepare(Callback callback, std::chrono::milliseconds retryInterval) {
    Stop();
    callback_ = std::move(callback);
    retryInterval_ = retryInterval;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    present_.clear();
}

bool DeviceNotifications::Start(Callback callback, std::chrono::milliseconds retryInterval) {
    Prepare(std::move(callback), retryInterval);
    const bool connected = Subscribe(false);
    // What is present already is not replayed, but it goes when the host goes.
    if (connected) present_ = ListDeviceInterfaces();
    thread_ = std::thread([this, connected] { Run(connected); });
    return connected;
}

void DeviceNotifications::StartInBackground(Callback callback, std::chrono::milliseconds retryInterval) {
    Prepare(std::move(callback), retryInterval);
    thread_ = std::thread([this] {
        if (Subscribe(true)) Run(true);
        else Run(false);
    });
}

void DeviceNotifications::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        socket_.Shutdown();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    socket_.Close();
    listening_ = false;
}

bool DeviceNotifications::Subscribe(bool replayPresent) {
    const wire::SubscribeMessage request{{static_cast<std::uint32_t>(wire::Kind::Subscribe), 1},
                                         replayPresent ? wire::kSubscribeReplayPresent : 0u};
    ChannelSocket socket;
    std::vector<std::uint8_t> answer;
    if (Exchange(socket, request.header.id, &request, sizeof request, answer, RequestTimeout()) != wire::kStatusSuccess)
        return false;
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    socket_ = std::move(socket);
    listening_ = true;
    return true;
}

void DeviceNotifications::Run(bool connected) {
    std::vector<std::uint8_t> buffer;
    for (;;) {
        if (!connected) {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, retryInterval_, [this] { return stopping_; })) return;
            lock.unlock();
            connected = Subscribe(true);
            continue;
        }
        const long length = socket_.Receive(buffer);
        if (length <= 0) {
            listening_ = false;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                socket_.Close();
            }
            connected = false;
            // The host is gone, and its devices with it; those it still has when it is back
            // arrive again through the replaying subscription.
            for (const std::string& path : std::exchange(present_, {}))
                callback_(DeviceEvent::Removed, path);
            continue;
        }
        if (length < static_cast<long>(sizeof(wire::NoticeMessage))) continue;
        const auto notice = wire::ReadRecord<wire::NoticeMessage>(buffer);
        if (notice.header.kind != static_cast<std::uint32_t>(wire::Kind::Notice)) continue;
        const std::string path(buffer.begin() + sizeof notice, buffer.end());
        switch (static_cast<wire::NoticeEvent>(notice.event)) {
        case wire::NoticeEvent::Arrived:
            if (std::find(present_.begin(), present_.end(), path) == present_.end())
                present_.push_back(path);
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
}

} // namespace plat::sys
