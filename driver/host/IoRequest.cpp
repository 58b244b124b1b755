/*
 * Builds, reuses, completes and names device-control requests. Control and ReuseForControl both
 * end in SetUpControl, so a reused request is set up just as a new one would be. Complete releases
 * the request's in-flight count before it records the status and runs the issuer's callback.
 */
#include "driver/host/IoRequest.h"

#include "driver/host/RequestCounter.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace lxq::host {

IoRequest::~IoRequest() {
    if (passedFd >= 0) ::close(passedFd);
    if (replyFd >= 0) ::close(replyFd);
}

std::shared_ptr<IoRequest> IoRequest::Control(std::uint32_t code, const void* in, std::uint32_t inLength,
                                              std::uint32_t outLength, std::uint64_t inPointerValue,
                                              Completion completion) {
    auto request = std::make_shared<IoRequest>(RequestKind::DeviceControl, std::move(completion));
    request->SetUpControl(code, in, inLength, outLength, inPointerValue);
    return request;
}

void IoRequest::ReuseForControl(std::uint32_t code, const void* in, std::uint32_t inLength, std::uint32_t outLength,
                                std::uint64_t inPointerValue) {
    if (passedFd >= 0) ::close(passedFd);
    if (replyFd >= 0) ::close(replyFd);
    // Set to -1 so that the destructor or a later reuse does not close these numbers a second
    // time.
    passedFd = replyFd = -1;
    kind_ = RequestKind::DeviceControl;
    pnpMinor = PnpMinor::Other;
    powerMinor = PowerMinor::SetPower;
    powerType = PowerType::Device;
    powerState = kD0;
    bytes = 0;
    caller = 0;
    handle = 0;
    // Drops a count the request may still hold; after a completion this does nothing, because
    // Complete already released it.
    ReleaseCount();
    completed_.store(false);
    cancelled_.store(false);
    status_ = kStatusPending;
    information_ = 0;
    SetUpControl(code, in, inLength, outLength, inPointerValue);
}

void IoRequest::SetUpControl(std::uint32_t controlCode, const void* in, std::uint32_t inBytes, std::uint32_t outBytes,
                             std::uint64_t pointerValue) {
    code = controlCode;
    inLength = inBytes;
    outLength = outBytes;
    inPointerValue = pointerValue;
    // clear keeps the vector's capacity, so a reused request usually needs no new allocation.
    buffer.clear();
    if (TransferMethod(code) == kMethodBuffered) {
        // For example, inLength 8 and outLength 16 give a 16-byte buffer whose first 8 bytes come
        // from in. Other transfer methods leave the buffer empty.
        buffer.resize(std::max(inLength, outLength));
        if (inLength != 0 && in != nullptr) std::memcpy(buffer.data(), in, inLength);
    }
}

void IoRequest::SetCountRelease(std::shared_ptr<RequestCounter> counter) {
    counted_ = std::move(counter);
    countHeld_.store(counted_ != nullptr, std::memory_order_release);
}

void IoRequest::ReleaseCount() {
    // The exchange lets only one call through, even when several race. The moved-out pointer keeps
    // the device alive while Decrement runs.
    if (!countHeld_.exchange(false, std::memory_order_acq_rel)) return;
    const std::shared_ptr<RequestCounter> counter = std::move(counted_);
    counter->Decrement();
}

void IoRequest::Complete(NtStatus status, std::uint64_t information) {
    // The first call wins; later calls change neither status nor information.
    if (completed_.exchange(true)) return;
    ReleaseCount();  // the caller may act on the answer at once and must not see it in flight
    status_ = status;
    information_ = information;
    if (completion_) completion_(*this);
}

std::string CallerText(CallerId caller, const char* lead) {
    if (caller <= 0) return std::string(lead) + "a connection from a pid namespace this host cannot see";
    // The name the process runs under, when this host may see it.
    std::string name;
    // When the file cannot be read, name stays empty and the parentheses are left out.
    std::getline(std::ifstream("/proc/" + std::to_string(caller) + "/comm"), name);
    return std::string(lead) + "process " + std::to_string(caller) + (name.empty() ? "" : " (" + name + ")");
}

} // namespace lxq::host
