#pragma once
// What the records of a channel connection ask for, served on the event loop that took the
// record (ChannelServer.h). A connection either opens a device (and is then its handle until it
// closes), lists the present devices, subscribes to notices, or runs bus commands, which go to a
// queue of their own; a refused caller's first record is answered with its refusal before the
// host hangs up. Control requests pass admission (ChannelAdmission.h) when their device would
// hold them.
//
// Any loop calls Serve and Closed for a connection it owns; the bus queue lives from Start to Stop.

#include "driver/host/Bus.h"
#include "driver/host/ChannelAdmission.h"
#include "driver/host/ChannelConnection.h"
#include "driver/host/WorkQueue.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lxq::host {

class ChannelProtocol {
public:
    // What each loop keeps for itself: the buffer it reads records into, and a finished request
    // object that nobody else holds, which carries its next control request.
    struct LoopState {
        std::vector<std::uint8_t> scratch;
        RequestPtr spare;
    };

    ChannelProtocol(Bus& bus, ChannelAdmission& admission) : bus_(bus), admission_(admission) {}

    void Start();
    // Waits for the bus commands still running.
    void Stop();

    // Serves one whole record (at least a header long); passedFd, when not -1, came with it and
    // is the protocol's to keep or close.
    void Serve(LoopState& loop, const ConnectionPtr& connection, std::span<const std::uint8_t> record, int passedFd);
    // The connection is gone: its subscription ends, or its handle is cleaned up and closed.
    void Closed(const ConnectionPtr& connection);

private:
    void ServeHandle(const ConnectionPtr& connection, const std::string& path, std::uint32_t id);
    void ServeSubscriber(const ConnectionPtr& connection, std::uint32_t id, std::uint32_t flags);
    void ServeBusCommand(const ConnectionPtr& connection, const std::string& line, std::uint32_t id);
    void ServeControl(LoopState& loop, const ConnectionPtr& connection, std::span<const std::uint8_t> record,
                      int passedFd);
    void ServeCancel(const ConnectionPtr& connection);

    Bus& bus_;
    ChannelAdmission& admission_;
    std::unique_ptr<WorkQueue> busQueue_;
};

} // namespace lxq::host
