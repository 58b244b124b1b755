#pragma once
// A control request from a client: whom to answer, and whether it counts among the host's held
// requests and its receiver's (ChannelAdmission.h; only one the device would hold). One object
// serves a loop's requests one after another while nobody else holds it (see ReuseForControl).
// The loop that dispatches it sets it up; the thread that completes it answers through it.

#include "driver/host/ChannelConnection.h"
#include "driver/host/IoRequest.h"
#include "driver/host/HeldShare.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lxq::host {

struct ChannelRequest : IoRequest {
    ChannelRequest() : IoRequest(RequestKind::DeviceControl, &ChannelRequest::Answered) {}
    ~ChannelRequest() { Uncount(); }

    // Takes over a count admission made for the request: one in the host's, one in its receiver's.
    void TakeCount(std::atomic<std::size_t>& count, HeldSharePtr receiver) {
        countedIn = &count;
        share = std::move(receiver);
    }
    void Uncount() {
        if (countedIn != nullptr) countedIn->fetch_sub(1);
        countedIn = nullptr;
        if (share) share->held.fetch_sub(1);
        share.reset();
    }

    static void Answered(IoRequest& done) {
        auto& request = static_cast<ChannelRequest&>(done);
        if (const ConnectionPtr target = request.connection.lock()) {
            std::size_t outBytes = 0;
            if (TransferMethod(done.code) == kMethodBuffered && IsSuccess(done.Status()))
                outBytes = std::min<std::uint64_t>({done.Information(), done.outLength, done.buffer.size()});
            target->Answer(request.id, done.Status(), done.Information(), done.buffer.data(), outBytes, done.replyFd);
        }
        // The completing thread's last touch: a loop that sees it may reuse the object.
        request.answered.store(true, std::memory_order_release);
    }

    std::weak_ptr<ChannelConnection> connection;
    std::uint32_t id = 0;
    std::atomic<bool> answered{false};
    std::atomic<std::size_t>* countedIn = nullptr;
    HeldSharePtr share;
};

} // namespace lxq::host
