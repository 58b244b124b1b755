#include "platform/sys/PowerBroadcastSource.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace plat::sys {
namespace {

template <typename T>
T ReadRecord(const std::vector<std::uint8_t>& record) {
    T value{};
    std::memcpy(&value, record.data(), sizeof value);
    return value;
}

} // namespace

void PowerBroadcastSource::Start(Callback callback, std::chrono::milliseconds retryInterval) {
    Stop();
    {
        std::lock_guard lock(mutex_);
        callback_ = std::move(callback);
        asleep_ = false;
    }
    {
        std::lock_guard lock(hostMutex_);
        stopping_ = false;
    }
    logind_.Start([this](bool sleeping) { Deliver(sleeping ? Event::Suspend : Event::Resume); });
    hostThread_ = std::thread([this, retryInterval] { ListenToHost(retryInterval); });
}

void PowerBroadcastSource::Stop() {
    logind_.Stop();
    {
        std::lock_guard lock(hostMutex_);
        stopping_ = true;
        host_.Shutdown();  // wakes the host thread in its receive
    }
    wake_.notify_all();
    if (hostThread_.joinable()) hostThread_.join();
    host_.Close();
    listening_ = false;
}

void PowerBroadcastSource::ListenToHost(std::chrono::milliseconds retryInterval) {
    // Without the present devices replayed: arrivals and removals are no concern of this source.
    const wire::SubscribeMessage request{{static_cast<std::uint32_t>(wire::Kind::Subscribe), 1}, 0u};
    for (;;) {
        // A full backlog is waited for no longer than the next try would come anyway.
        ChannelSocket socket = ChannelSocket::Connect(std::min(RequestTimeout(), retryInterval));
        if (socket.Valid() && socket.Send(&request, sizeof request, -1, false)) {
            {
                std::lock_guard lock(hostMutex_);
                if (stopping_) return;
                host_ = std::move(socket);
            }
            HearHost(request.header.id);
            listening_ = false;
            std::lock_guard lock(hostMutex_);
            if (stopping_) return;
            host_.Close();
        }
        std::unique_lock lock(hostMutex_);
        if (wake_.wait_for(lock, retryInterval, [this] { return stopping_; })) return;
    }
}

void PowerBroadcastSource::HearHost(std::uint32_t subscription) {
    std::vector<std::uint8_t> record;
    for (;;) {
        // No time-out: however late the host answers, it counts this connection meanwhile.
        const long length = host_.Receive(record);
        if (length <= 0) return;  // the host is gone, or Stop shut the connection
        if (static_cast<std::size_t>(length) < sizeof(wire::WireHeader)) continue;
        const auto header = ReadRecord<wire::WireHeader>(record);
        if (header.kind == static_cast<std::uint32_t>(wire::Kind::Answer)) {
            if (header.id != subscription || static_cast<std::size_t>(length) < sizeof(wire::AnswerMessage)) continue;
            // Refused (too many connections, say): the host lets the connection go, and it is
            // asked again at the retry interval.
            if (ReadRecord<wire::AnswerMessage>(record).status != wire::kStatusSuccess) return;
            listening_ = true;
            continue;
        }
        if (header.kind != static_cast<std::uint32_t>(wire::Kind::Notice) ||
            static_cast<std::size_t>(length) < sizeof(wire::NoticeMessage))
            continue;
        // Told something, even before the answer: the host has this subscription.
        listening_ = true;
        switch (static_cast<wire::NoticeEvent>(ReadRecord<wire::NoticeMessage>(record).event)) {
        case wire::NoticeEvent::SystemSleep: Deliver(Event::Suspend); break;
        case wire::NoticeEvent::SystemWake: Deliver(Event::Resume); break;
        default: break;  // arrivals and removals
        }
    }
}

void PowerBroadcastSource::Deliver(Event event) {
    std::lock_guard lock(mutex_);
    // Both sources may tell of the same sleep: each sleep and each wake is told once.
    const bool sleeping = event == Event::Suspend;
    if (sleeping == asleep_) return;
    asleep_ = sleeping;
    if (callback_) callback_(event);
}

} // namespace plat::sys
