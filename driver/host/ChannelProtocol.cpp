/*
 * Serves one channel record according to the connection's role. A fresh connection takes its role
 * from its first served record: Open makes it a handle, Subscribe a subscriber, and List or
 * BusCommand a query. Control requests count in through admission when the device would hold them,
 * then go to the device through Dispatcher. One answered at once may be kept as the loop's spare
 * and reused. Closed ends a subscription, or sends Cleanup and then Close for an opened handle.
 * Bus commands run on busQueue_, so Start must come before any Serve and Stop after the last.
 */
#include "driver/host/ChannelProtocol.h"

#include "driver/host/BusCommand.h"
#include "driver/host/ChannelRequest.h"
#include "driver/host/Dispatcher.h"
#include "platform/sys/DeviceWire.h"

#include <unistd.h>

namespace lxq::host {

namespace wire = plat::sys::wire;

namespace {

// A spare request whose buffer grew beyond this is let go rather than kept.
constexpr std::size_t kMaxSpareBuffer = 4096;

// An event outside the four listed falls through the switch and reads as Removed.
wire::NoticeEvent NoticeFor(Bus::Event event) {
    switch (event) {
    case Bus::Event::Arrived: return wire::NoticeEvent::Arrived;
    case Bus::Event::Removed: return wire::NoticeEvent::Removed;
    case Bus::Event::SystemSleep: return wire::NoticeEvent::SystemSleep;
    case Bus::Event::SystemWake: return wire::NoticeEvent::SystemWake;
    }
    return wire::NoticeEvent::Removed;
}

} // namespace

void ChannelProtocol::Start() { busQueue_ = std::make_unique<WorkQueue>(); }

void ChannelProtocol::Stop() { busQueue_.reset(); }

void ChannelProtocol::Serve(LoopState& loop, const ConnectionPtr& connection, std::span<const std::uint8_t> record,
                          int passedFd) {
    const auto header = wire::ReadRecord<wire::WireHeader>(record);
    const auto kind = static_cast<wire::Kind>(header.kind);
    using Role = ChannelConnection::Role;
    // Any kind of record from a refused caller gets the same reply: its refusal status and text,
    // then a hang-up.
    if (connection->role == Role::Refused) {
        if (passedFd >= 0) ::close(passedFd);
        const std::string& text = connection->refusalText;
        connection->Answer(header.id, connection->refusal, 0, reinterpret_cast<const std::uint8_t*>(text.data()),
                           text.size());
        connection->Disconnect();
        return;
    }
    // A handle accepts only Control, which keeps the passed descriptor, and Cancel; any other kind
    // is an invalid parameter.
    if (connection->role == Role::Handle) {
        if (kind == wire::Kind::Control) {
            ServeControl(loop, connection, record, passedFd);
            return;
        }
        if (passedFd >= 0) ::close(passedFd);
        if (kind == wire::Kind::Cancel) ServeCancel(connection);
        else connection->Answer(header.id, wire::kStatusInvalidParameter, 0);
        return;
    }
    // No other role takes a descriptor, so it is closed before the role is looked at.
    if (passedFd >= 0) ::close(passedFd);
    if (connection->role == Role::Subscriber) return;  // a subscriber only listens
    // The bytes after the header: the path for Open, the command line for BusCommand.
    const std::string tail(record.begin() + sizeof header, record.end());
    switch (kind) {
    case wire::Kind::Open: ServeHandle(connection, tail, header.id); return;
    case wire::Kind::Subscribe:
        ServeSubscriber(connection, header.id, wire::ReadRecord<wire::SubscribeMessage>(record).flags);
        return;
    case wire::Kind::List: {
        connection->role = Role::Query;
        std::string paths;
        // Each path ends in a NUL, so "a" and "b" answer as "a\0b\0", four bytes.
        for (const auto& path : bus_.PresentPaths()) paths += path + '\0';
        connection->Answer(header.id, wire::kStatusSuccess, 0, reinterpret_cast<const std::uint8_t*>(paths.data()),
                           paths.size());
        return;
    }
    case wire::Kind::BusCommand: ServeBusCommand(connection, tail, header.id); return;
    case wire::Kind::Cancel: return;  // nothing is held for a connection that opened nothing
    case wire::Kind::Control: connection->Answer(header.id, wire::kStatusInvalidHandle, 0); return;
    default: connection->Answer(header.id, wire::kStatusInvalidParameter, 0); return;
    }
}

void ChannelProtocol::ServeBusCommand(const ConnectionPtr& connection, const std::string& line, std::uint32_t id) {
    connection->role = ChannelConnection::Role::Query;
    Bus& bus = bus_;
    // The task holds the connection by shared pointer, so it stays alive until the command has
    // answered; a refused post is answered with insufficient resources.
    const bool posted = busQueue_->Post([&bus, connection, line, id] {
        std::string reply;
        const NtStatus status = BusCommand::Run(bus, line, reply);
        connection->Answer(id, status, 0, reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
    });
    if (!posted) connection->Answer(id, kStatusInsufficientResources, 0);
}

void ChannelProtocol::ServeSubscriber(const ConnectionPtr& connection, std::uint32_t id, std::uint32_t flags) {
    connection->role = ChannelConnection::Role::Subscriber;
    // Held weakly so the subscription does not keep the connection alive; a notice for a
    // connection already gone is dropped.
    std::weak_ptr<ChannelConnection> weak = connection;
    connection->subscription = bus_.Subscribe(
        [weak](Bus::Event event, const std::string& path) {
            if (auto target = weak.lock()) target->Notice(NoticeFor(event), path);
        },
        (flags & wire::kSubscribeReplayPresent) != 0, [&] { connection->Answer(id, wire::kStatusSuccess, 0); });
}

void ChannelProtocol::ServeHandle(const ConnectionPtr& connection, const std::string& path, std::uint32_t id) {
    // A path longer than kMaxPath is never looked up. The role stays unchanged on failure, so the
    // client may try another record.
    const DevicePtr device = path.size() <= wire::kMaxPath ? bus_.Find(path) : nullptr;
    if (!device) {
        connection->Answer(id, wire::kStatusNoSuchDevice, 0);
        return;
    }
    connection->role = ChannelConnection::Role::Handle;
    connection->device = device;
    auto create = std::make_shared<IoRequest>(RequestKind::Create, nullptr);
    create->caller = connection->Caller();
    create->handle = connection->Handle();
    Dispatcher::Dispatch(device, create);
    // Only a successful create sets opened, which ServeControl and Closed both require.
    if (IsSuccess(create->Status())) connection->opened = true;
    connection->Answer(id, create->Status(), 0);
}

void ChannelProtocol::ServeControl(LoopState& loop, const ConnectionPtr& connection,
                                 std::span<const std::uint8_t> record, int passedFd) {
    const auto message = wire::ReadRecord<wire::ControlMessage>(record);
    // Payload bytes after the fixed message. For a 100-byte record and a 40-byte ControlMessage,
    // carried is 60, and inLength must also be 60.
    const std::size_t carried = record.size() < sizeof message ? 0 : record.size() - sizeof message;
    const bool buffered = TransferMethod(message.code) == kMethodBuffered;
    const std::uint32_t id = message.header.id;
    if (record.size() < sizeof message || carried != message.inLength ||
        (buffered && message.outLength > wire::kMaxOutput)) {
        if (passedFd >= 0) ::close(passedFd);
        connection->Answer(id, kStatusInvalidParameter, 0);
        return;
    }
    if (!connection->opened) {
        if (passedFd >= 0) ::close(passedFd);
        connection->Answer(id, wire::kStatusInvalidHandle, 0);
        return;
    }
    // A request the device would hold counts in before it goes, so that the limits hold however
    // many loops serve one program at once; one answered at once counts nowhere.
    const bool counted = !Dispatcher::AnswersAtOnce(*connection->device, message.code);
    if (counted && !admission_.CountIn(*connection)) {
        if (passedFd >= 0) ::close(passedFd);
        connection->Answer(id, wire::kStatusTooManyRequests, 0);
        return;
    }
    // The spare is reused when present; otherwise a new object is made.
    RequestPtr request = loop.spare ? std::move(loop.spare) : std::make_shared<ChannelRequest>();
    request->ReuseForControl(message.code, record.data() + sizeof message, message.inLength, message.outLength,
                             message.inPointerValue);
    auto& channel = static_cast<ChannelRequest&>(*request);
    channel.connection = connection;
    channel.id = id;
    // Reset before dispatch, because Answered sets it once the completing thread has finished with
    // the object.
    channel.answered.store(false, std::memory_order_relaxed);
    // The request takes over the count CountIn made, and gives it back through Uncount.
    if (counted) admission_.HandOver(*connection, channel);
    request->passedFd = passedFd;
    request->caller = connection->Caller();
    request->handle = connection->Handle();
    Dispatcher::Dispatch(connection->device, request);
    // Acquire pairs with the release store in Answered, so everything the completer wrote is
    // visible before reuse.
    if (!channel.answered.load(std::memory_order_acquire)) {
        // Held (or still being answered elsewhere): counted until it goes, and reachable by a
        // cancel. One the device held although it could serve a moment ago counts in now, past
        // the limits (by a request for each loop at most).
        if (!counted) admission_.HandOver(*connection, channel, true);
        // Tracked so that a later Cancel can reach it.
        connection->Track(request);
        return;
    }
    // Answered during Dispatch: its count is given back at once.
    channel.Uncount();
    // Answered, and nobody else holds it: the loop's next request travels in it.
    if (request.use_count() == 1 && request->buffer.capacity() <= kMaxSpareBuffer) {
        channel.connection.reset();
        // Descriptors go with their request, not with the spare.
        for (int* fd : {&request->passedFd, &request->replyFd}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
        loop.spare = std::move(request);
    }
}

void ChannelProtocol::ServeCancel(const ConnectionPtr& connection) {
    // Marks the connection's live requests as cancelled, then cancels what the device holds for
    // this handle.
    connection->MarkLiveCancelled();
    if (connection->device) connection->device->Pending().CancelHandle(connection->Handle());
}

void ChannelProtocol::Closed(const ConnectionPtr& connection) {
    if (connection->role == ChannelConnection::Role::Subscriber) {
        bus_.Unsubscribe(connection->subscription);
        return;
    }
    // Only an opened handle needs cleanup; query connections, failed opens and refused callers
    // leave nothing behind.
    if (connection->role != ChannelConnection::Role::Handle || !connection->device || !connection->opened) return;
    // The handle is gone: cancel what it left held, then close it. Its requests ran on this
    // thread before, so the close comes after all of them.
    for (RequestKind kind : {RequestKind::Cleanup, RequestKind::Close}) {
        auto request = std::make_shared<IoRequest>(kind, nullptr);
        request->caller = connection->Caller();
        request->handle = connection->Handle();
        Dispatcher::Dispatch(connection->device, request);
    }
}


} // namespace lxq::host
