#include "driver/host/ChannelAdmission.h"

#include "platform/sys/DeviceChannel.h"
#include "platform/sys/DeviceWire.h"


namespace lxq::host {

namespace {

constexpr std::uint32_t kStatusAccessDenied = 0xC0000022;

} // namespace

ChannelAdmission::Verdict ChannelAdmission::Admit(int fd, std::size_t open) {
    ucred credentials{};
    if (!plat::sys::PeerCredentials(fd, credentials)) return {};
    // The rule every program of the user applies to its peers: this user or root.
    if (!plat::sys::OwnUserOrRoot(credentials)) {
        log_.Write("refused a connection", "lxq745d: refused a connection from uid " + std::to_string(credentials.uid) +
                                               " (process " + std::to_string(credentials.pid) + ")");
        return {Verdict::Kind::Refuse, credentials.pid, kStatusAccessDenied,
                "the driver host admits only its own user and root"};
    }
    if (open >= connectionLimit_) {
        if (!refusingForLimit_.exchange(true))
            log_.Write("refusing connections", "lxq745d: refusing connections: " + std::to_string(open) + " are open");
        return {Verdict::Kind::Refuse, credentials.pid, kStatusInsufficientResources,
                "the driver host has too many connections open"};
    }
    refusingForLimit_ = false;
    return {Verdict::Kind::Admit, credentials.pid, 0, {}};
}

bool ChannelAdmission::CountIn(ChannelConnection& connection) {
    const Refusal refusal = Reserve(connection);
    if (refusal.limit == nullptr) return true;
    // A client that piles up requests (held while a receiver sleeps) is refused more of them,
    // instead of the host's memory filling with their buffers, and with a status that says why:
    // the limit, not the driver or the receiver.
    log_.Write(std::string("too many requests held by ") + refusal.limit,
               "lxq745d: refused a request of " + CallerText(connection.Caller()) + ": too many outstanding (" +
                   refusal.limit + refusal.detail + ")");
    return false;
}

ChannelAdmission::Refusal ChannelAdmission::Reserve(ChannelConnection& connection) {
    if (connection.Unanswered() >= kMaxOutstandingPerConnection)
        return {"its connection", " holds " + std::to_string(kMaxOutstandingPerConnection)};
    const std::size_t held = outstanding_.fetch_add(1);
    if (held >= outstandingLimit_) {
        outstanding_.fetch_sub(1);
        return {"the host", " holds " + std::to_string(held)};
    }
    HeldShare& receiver = *connection.device->heldShare;
    const std::size_t mine = receiver.held.fetch_add(1);
    if (mine >= receiverShare_) {
        receiver.held.fetch_sub(1);
        outstanding_.fetch_sub(1);
        return {"its receiver", ", " + connection.device->BusId() + ", holds " + std::to_string(mine)};
    }
    return {};
}

void ChannelAdmission::HandOver(ChannelConnection& connection, ChannelRequest& request, bool late) {
    if (late) {
        outstanding_.fetch_add(1);
        connection.device->heldShare->held.fetch_add(1);
    }
    request.TakeCount(outstanding_, connection.device->heldShare);
}

} // namespace lxq::host
