/*
 * Carries the receiver's commands and data over USB. Vendor control requests read and write the
 * receiver: status polls, EEPROM, power, LED, bus writes and tuner reads. Tuner-state messages go
 * out on a bulk push pipe, each with an 8-bit sequence number that the receiver acknowledges in
 * the interrupt status pipe. In the streaming setting, isochronous audio transfers are put back in
 * frame order and written into a codec ring shared with the process. `mutex_` guards all this
 * state and `changed_` wakes waiters when it changes. Completions run on another thread and
 * resubmit themselves until `stopping_` or `removed_` is set. `Configure` tears the pipes down
 * before it selects a setting and reopens them.
 */
#include "driver/transport/UsbTransport.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "driver/host/MixingAnswer.h"
#include "driver/host/ReceiverDevice.h"
#include "driver/transport/ClockedWait.h"
#include "driver/transport/UsbMessages.h"
#include "platform/sys/Clock.h"

namespace lxq::transport {
namespace {

using plat::sys::kNsPerMs;
using plat::sys::kNsPerSecond;

constexpr plat::sys::Nanoseconds kControlTimeout = 2 * kNsPerSecond;
constexpr plat::sys::Nanoseconds kAckTimeout = kNsPerSecond;
constexpr plat::sys::Nanoseconds kPushSlotTimeout = kNsPerSecond;
constexpr plat::sys::Nanoseconds kEepromWriteTimeout = kNsPerSecond;
constexpr int kStatusPolls = 50;
constexpr int kRetryLimit = 5;
constexpr std::size_t kReorderReach = 17; // transfers ahead that are kept for later
constexpr int kUsbBulkSlots = 8;
constexpr std::size_t kUsbBulkMessageMax = 512;
// Together with kBulkRetryWait this gives 100 waits of 20 ms, so a full push pipe makes SendBulk
// give up after about two seconds.
constexpr int kBulkAttempts = 100;
constexpr plat::sys::Nanoseconds kBulkRetryWait = 20 * kNsPerMs;

// Reads a little-endian 16-bit field: bytes {0x40, 0x02} give 0x0240, that is 576.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Sequence numbers are 8-bit serial numbers: a is not behind b when b - a, taken modulo 256, is
// "negative".
bool NotBehind(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(b - a) == 0 || static_cast<std::uint8_t>(b - a) >= 128; }

} // namespace

UsbTransport::UsbTransport(std::unique_ptr<UsbDevice> usb, CodecServices services)
    : usb_(std::move(usb)), services_(std::move(services)) {}

// Setting removed_ first stops every completion from resubmitting while the pipes are cancelled;
// the ring is dropped with them.
UsbTransport::~UsbTransport() {
    {
        std::lock_guard lock(mutex_);
        removed_ = true;
    }
    TearDownPipes(false);
}

// True only while the audio pipe is open, which Configure allows only for alternate setting 1.
bool UsbTransport::Streaming() const {
    std::lock_guard lock(mutex_);
    return audioOpen_;
}

std::uint8_t UsbTransport::Sequence() const {
    std::lock_guard lock(mutex_);
    return sequence_;
}

// Zero when no codec ring exists.
std::uint32_t UsbTransport::LostPackets() const {
    std::lock_guard lock(mutex_);
    return ring_ ? ring_->Lost() : 0;
}

// ---- vendor requests and the status poll ----

NtStatus UsbTransport::PollStatus(std::uint8_t* head, std::uint16_t* a, std::uint16_t* b) {
    plat::sys::Clock& clock = plat::sys::ActiveClock();
    // Up to 50 control reads, 1 ms apart, until the receiver reports not busy.
    for (int i = 0; i < kStatusPolls; ++i) {
        UsbStatusReply reply{};
        std::size_t got = 0;
        // A failed control request is returned at once, leaving head and the out-words as the last
        // reply set them.
        const NtStatus status = usb_->VendorIn(usbreq::kStatus, 0, 0, reinterpret_cast<std::uint8_t*>(&reply),
                                               sizeof reply, got, kControlTimeout);
        if (status != kStatusSuccess) return status;
        // head gets the raw flags and lock bytes of every reply, busy ones included, so after a
        // fully busy run it holds the last busy reply.
        if (head != nullptr) {
            head[0] = reply.flags;
            head[1] = reply.lock;
        }
        // Only a not-busy reply updates the cached lock bits; polledAfter_ remembers the push
        // sequence at that moment so OnStatus can tell whether a later acknowledgement carries an
        // older level.
        if ((reply.flags & kUsbStatusBusy) == 0) {
            {
                std::lock_guard lock(mutex_);
                statusByte_ = reply.lock & 3;
                polledAfter_ = sequence_;
                polled_ = true;
            }
            // The detector words drop their five low bits: 0x1FE0 becomes 0xFF.
            const auto wordA = static_cast<std::uint16_t>(reply.detectorA >> 5);
            const auto wordB = static_cast<std::uint16_t>(reply.detectorB >> 5);
            // With both out-pointers given the caller gets the pair; otherwise the words go to the
            // device, if one is attached.
            if (a != nullptr && b != nullptr) {
                *a = wordA;
                *b = wordB;
            } else if (device_ != nullptr) {
                device_->RecordDetector(wordA, wordB);
            }
            return kStatusSuccess;
        }
        clock.Sleep(kNsPerMs);
    }
    return kStatusSuccess; // still busy after every poll: the reply stands as it came
}

// Unlike PollStatus this does not sleep between reads. It is true only for a not-busy reply
// without the error flag, and false on a failed request or when every read was busy.
bool UsbTransport::WaitStatusNotBusy(int polls) {
    for (int i = 0; i < polls; ++i) {
        UsbStatusReply reply{};
        std::size_t got = 0;
        if (usb_->VendorIn(usbreq::kStatus, 0, 0, reinterpret_cast<std::uint8_t*>(&reply), sizeof reply, got,
                           kControlTimeout) != kStatusSuccess)
            return false;
        if ((reply.flags & kUsbStatusBusy) == 0) return (reply.flags & kUsbStatusError) == 0;
    }
    return false;
}

NtStatus UsbTransport::ReadLockStatus(bool again, std::uint8_t& status) {
    // The status pipe keeps the lock bits current; a repeated read asks the receiver afresh so that
    // a lock wait does not watch a value nobody updates.
    if (again) {
        // PollStatus also succeeds when the receiver stayed busy throughout, and then the cached
        // lock bits are left as they were.
        const NtStatus polled = PollStatus();
        if (polled != kStatusSuccess) return polled;
    }
    std::lock_guard lock(mutex_);
    status = statusByte_;
    return kStatusSuccess;
}

NtStatus UsbTransport::SwitchFmWide(bool on) {
    return usb_->VendorOut(usbreq::kFmWide, on ? 12 : 8, 0, nullptr, 0, kControlTimeout);
}

// A short read counts as a failure, though image may already hold part of the data.
NtStatus UsbTransport::ReadEeprom(LX_Q7_EEPROM& image) {
    std::size_t got = 0;
    const NtStatus status = usb_->VendorIn(usbreq::kEepromRead, 0, 0, reinterpret_cast<std::uint8_t*>(&image),
                                           sizeof image, got, kControlTimeout);
    if (status != kStatusSuccess) return status;
    return got == sizeof image ? kStatusSuccess : kStatusUnsuccessful;
}

// The value travels in the request's value field and the address in its index field.
bool UsbTransport::WriteEepromByte(std::uint8_t address, std::uint8_t value) {
    plat::sys::Clock& clock = plat::sys::ActiveClock();
    const plat::sys::Nanoseconds start = clock.Now();
    if (usb_->VendorOut(usbreq::kEepromWrite, value, address, nullptr, 0, kControlTimeout) != kStatusSuccess)
        return false;
    // Each PollStatus call is itself up to 50 polls. The one-second deadline is checked only
    // between calls and is counted from before the write request.
    for (;;) {
        std::uint8_t head[2] = {};
        if (PollStatus(head) != kStatusSuccess) return false;
        if ((head[0] & kUsbStatusBusy) == 0) return true;
        if (clock.Now() - start > kEepromWriteTimeout) return false;
    }
}

// The first argument is not used. a and b are written only by a not-busy poll, so fresh tells the
// caller whether they hold a new pair.
NtStatus UsbTransport::Measure(std::uint32_t, std::uint16_t& a, std::uint16_t& b, bool& fresh) {
    fresh = false;
    std::uint8_t head[2] = {};
    const NtStatus status = PollStatus(head, &a, &b);
    fresh = status == kStatusSuccess && (head[0] & kUsbStatusBusy) == 0;
    return status;
}

NtStatus UsbTransport::SetPower(bool on) {
    return usb_->VendorOut(usbreq::kPower, on ? 1 : 0, 0, nullptr, 0, kControlTimeout);
}

NtStatus UsbTransport::ReadHardwareState(TunerState& state, bool& powered, HardwareStateRecord*,
                                         driver::FieldMask& fields) {
    fields = 0;
    std::uint8_t head[2] = {};
    const NtStatus polled = PollStatus(head);
    if (polled != kStatusSuccess) return polled;
    // Power comes from the status flags even when the tuner read below fails.
    powered = (head[0] & kUsbStatusPowered) != 0;
    // Lets an outstanding push be acknowledged first, so the latched state includes it. Its result
    // is ignored.
    WaitAcknowledge(false);
    NtStatus status = usb_->VendorOut(usbreq::kLatchState, 0, 0, nullptr, 0, kControlTimeout);
    if (status != kStatusSuccess) return status;
    // The receiver gets 4 ms to latch before the reads begin.
    plat::sys::ActiveClock().Sleep(4 * kNsPerMs);
    for (int i = 0; i < kStatusPolls; ++i) {
        std::size_t got = 0;
        TunerState read{};
        status = usb_->VendorIn(usbreq::kTunerRead, 0, 0, reinterpret_cast<std::uint8_t*>(&read), sizeof read, got,
                                kControlTimeout);
        if (status != kStatusSuccess) return status;
        // Replies of one byte or none are read again, up to 50 times with no pause. Any longer
        // reply is taken, and bytes past its end stay zero from read's initialization.
        if (got > 1) {
            state = read;
            fields = driver::kAllFields;
            return kStatusSuccess;
        }
    }
    return kStatusUnsuccessful;
}

NtStatus UsbTransport::SetLedPattern(std::uint8_t pattern) {
    // The status refresh's result is ignored; only the LED request's result is returned.
    PollStatus();
    return usb_->VendorOut(usbreq::kLed, pattern, 0, nullptr, 0, kControlTimeout);
}

NtStatus UsbTransport::BusWrite(std::uint32_t address, std::uint32_t value) {
    PollStatus();
    // The address's low bit is cleared and the value goes little-endian: address 0x35 with value
    // 0x11223344 sends 34 44 33 22 11.
    const std::uint8_t bytes[5] = {static_cast<std::uint8_t>(address & 0xFEu), static_cast<std::uint8_t>(value),
                                   static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    if (usb_->VendorOut(usbreq::kBusWrite, 0, 0, bytes, sizeof bytes, kControlTimeout) != kStatusSuccess)
        return kStatusUnsuccessful;
    // Success needs a not-busy, error-free status within four reads.
    return WaitStatusNotBusy(4) ? kStatusSuccess : kStatusUnsuccessful;
}

bool UsbTransport::IsBusy() {
    // Refreshes the cached status and detector words, and always reports not busy.
    PollStatus();
    return false;
}

// ---- tuner-state messages ----

NtStatus UsbTransport::SendBulk(const std::uint8_t* bytes, std::size_t length) {
    // Messages longer than 512 bytes are refused before a slot is taken.
    if (length > kUsbBulkMessageMax) return kStatusInvalidParameter;
    {
        // At most eight messages in flight; a pipe that never drains gives up after two seconds.
        std::unique_lock lock(mutex_);
        // Each pass waits up to 20 ms for a free slot. Closed pipes, removal or 100 passes give
        // up.
        for (int attempt = 0; bulkInFlight_ >= kUsbBulkSlots; ++attempt) {
            if (attempt >= kBulkAttempts || !statusOpen_ || removed_) return kStatusUnsuccessful;
            ClockedWait(lock, changed_, kBulkRetryWait, [this] { return bulkInFlight_ < kUsbBulkSlots || removed_; });
        }
        if (!statusOpen_ || removed_) return kStatusUnsuccessful;
        // The slot is reserved under the lock before submitting. The completion callback gives it
        // back and wakes the next waiting sender.
        ++bulkInFlight_;
    }
    const NtStatus status = usb_->BulkOut(kUsbPushPipe, bytes, length, [this](NtStatus) {
        std::lock_guard lock(mutex_);
        --bulkInFlight_;
        changed_.notify_all();
    });
    // A submission that fails gives its slot back here.
    if (status != kStatusSuccess) {
        std::lock_guard lock(mutex_);
        --bulkInFlight_;
    }
    return status;
}

host::PushOutcome UsbTransport::Push(const TunerState& state, driver::FieldMask fields, bool, bool forceAll,
                                     bool powered) {
    // Nothing changed and nothing forced: there is nothing to send.
    if (fields == 0 && !forceAll) return {kStatusSuccess, 0, true};
    bool pipesOpen;
    {
        std::lock_guard lock(mutex_);
        pipesOpen = statusOpen_;
    }
    // The push and status pipes exist in the idle setting too: an idle receiver is tuned and
    // measured like a streaming one, or scans, sweeps and the meter would all read one frequency.
    // Without pipes (stopped) or power the state is recorded and goes out whole when they come.
    if (!pipesOpen || !powered) return {kStatusSuccess, fields, true};

    // One unacknowledged message at a time, but never wait without end for an acknowledgement.
    {
        // Waits up to one second for the previous push's acknowledgement. On time-out the counter
        // is cleared, so the next push is not blocked by one that never came back.
        std::unique_lock lock(mutex_);
        if (!ClockedWait(lock, changed_, kPushSlotTimeout,
                         [this] { return outstandingPushes_ == 0 || removed_ || !statusOpen_; }))
            outstandingPushes_ = 0; // the acknowledgement is taken as lost
    }

    UsbPushMessage message{};
    bool send;
    {
        std::lock_guard lock(mutex_);
        // The sequence advances for every push that reaches this point, including a state that is
        // then not sent.
        ++sequence_;
        message.type = kUsbPushMessageType;
        message.sequence = sequence_;
        message.sendAll = forceAll ? 1 : 0;
        message.state = state;
        // A state goes on the wire only when all four control and fraction fields are nonzero.
        // Only then does it become the awaited acknowledgement.
        send = state.mainControl != 0 && state.mainFraction != 0 && state.secondControl != 0 && state.secondFraction != 0;
        if (send) {
            // awaited_ is what WaitAcknowledge compares the last acknowledged sequence against.
            awaited_ = sequence_;
            ackPending_ = true;
            ++outstandingPushes_;
        }
    }
    if (send) {
        // On failure the slot count and the pending flag are rolled back, so no one waits for an
        // acknowledgement that cannot come.
        const NtStatus status = SendBulk(reinterpret_cast<const std::uint8_t*>(&message), sizeof message);
        if (status != kStatusSuccess) {
            std::lock_guard lock(mutex_);
            if (outstandingPushes_ > 0) --outstandingPushes_;
            ackPending_ = false;
            return {status, 0, false}; // nothing of it reached the receiver
        }
    }
    return {kStatusSuccess, fields, true};
}

bool UsbTransport::WaitAcknowledge(bool always) {
    std::unique_lock lock(mutex_);
    // No status pipe, no device or no power means no acknowledgement can arrive, so the wait is
    // reported as done.
    if (!statusOpen_ || device_ == nullptr || !device_->State().powered) return true;
    const bool pending = ackPending_;
    // Clearing the flag means a second call without a new push returns at once, unless always is
    // set.
    ackPending_ = false;
    // With awaited_ 10 and lastAcked_ 9, NotBehind(9, 10) sees 10 - 9 = 1, under 128, so the call
    // waits. With lastAcked_ 10 it returns true without waiting.
    if (!always && !(pending && !NotBehind(lastAcked_, awaited_))) return true;
    // Bounded in every case: a receiver that never acknowledges must not hold the caller forever.
    return ClockedWait(lock, changed_, kAckTimeout,
                       [this] { return NotBehind(lastAcked_, awaited_) || !statusOpen_ || removed_; }) &&
           NotBehind(lastAcked_, awaited_);
}

NtStatus UsbTransport::PipelinedTune(host::ReceiverDevice& device, host::IoRequest& request) {
    PipelinedTuneRequest in;
    std::memcpy(&in, request.buffer.data(), sizeof in);
    const driver::TuningState& s = device.State();
    // Asking again for the current frequency is passed on to the tuner as a repeat.
    const bool again = in.hz == s.frequency;
    const NtStatus status = device.Tuner().SetTunerFrequency(in.hz, true, false, false, again, in.dwell);
    std::uint8_t pushed;
    {
        std::lock_guard lock(mutex_);
        // The sequence after tuning is the tune's push, if it made one. It becomes the awaited
        // acknowledgement even when the push did not set it.
        pushed = sequence_;
        awaited_ = pushed;
    }
    // With kPipelinedNoWait the reply comes from whatever detector pair the device holds now.
    if (status == kStatusSuccess && (in.flags & kPipelinedNoWait) == 0) WaitAcknowledge(false);
    // The pair through the device: a status message may bring a new one on the completion thread.
    std::uint32_t out[3] = {device.LastDetectorPair(), in.sequence, static_cast<std::uint32_t>(device.LastLevel())};
    // The caller's sequence keeps its upper bytes and gets the pushed sequence in its low byte:
    // 0x00001234 with push 0x07 becomes 0x00001207.
    out[1] = (out[1] & 0xFFFFFF00u) | pushed;
    std::memcpy(request.buffer.data(), out, sizeof out);
    request.bytes = sizeof out;
    host::AnswerMixing(request, s.hwInfo);
    return status;
}

// ---- configuration and the pipes ----

NtStatus UsbTransport::Start() {
    {
        std::lock_guard lock(mutex_);
        // Clearing removed_ lets submissions and waits run again after Stop.
        removed_ = false;
    }
    // Configuration 1 with alternate 0 is the idle setting: status and push pipes, no audio.
    const NtStatus status = Configure(1, 0);
    // The LED request's result is ignored; Start reports the configuration's.
    if (status == kStatusSuccess) usb_->VendorOut(usbreq::kLed, 0xA8, 0, nullptr, 0, kControlTimeout);
    return status;
}

void UsbTransport::Stop() {
    {
        std::lock_guard lock(mutex_);
        // The flag, with the notification after it, ends the waits in SendBulk, Push and
        // WaitAcknowledge and stops completions from resubmitting.
        removed_ = true;
    }
    changed_.notify_all();
    TearDownPipes(false);
}

// Opening needs nothing: the pipes are set up by Start.
NtStatus UsbTransport::Open() { return kStatusSuccess; }

void UsbTransport::Close() {
    // Stopping the codec returns the receiver to the idle setting.
    if (Streaming()) CodecStop();
}

void UsbTransport::TearDownPipes(bool keepRing) {
    std::unique_lock lock(mutex_);
    // stopping_ keeps the completion handlers from resubmitting while the pipes are cancelled.
    stopping_ = true;
    const bool audio = audioOpen_;
    audioOpen_ = false;
    // The cancels run without the lock because the completion handlers they trigger take it.
    lock.unlock();
    if (audio) usb_->CancelPipe(kUsbAudioPipe);
    usb_->CancelPipe(kUsbStatusPipe);
    usb_->CancelPipe(kUsbPushPipe);
    lock.lock();
    // Completions still running must finish before the ring goes away.
    changed_.wait_for(lock, std::chrono::seconds(2),
                      [this] { return audioInFlight_ == 0 && !statusInFlight_ && bulkInFlight_ == 0; });
    // The status pipe counts as closed only after its completions have drained or the two seconds
    // ran out.
    statusOpen_ = false;
    // Configure keeps the ring for alternates 1 and 2, so a ring that CodecStart has just
    // installed survives the teardown.
    if (!keepRing) {
        ring_.reset();
        ringMemory_.reset();
        signal_.reset();
    }
    // Transfers kept for reordering belong to the old stream.
    for (auto& k : kept_) k.reset();
    changed_.notify_all();
}

NtStatus UsbTransport::Configure(std::uint8_t configuration, std::uint8_t alternate) {
    bool waitAck;
    {
        std::lock_guard lock(mutex_);
        // Setting awaited_ to the latest sequence makes the forced wait cover the last push made
        // before reconfiguring.
        awaited_ = sequence_;
        waitAck = outstandingPushes_ > 0;
    }
    if (waitAck) WaitAcknowledge(true);
    // Refreshes the cached lock bits and detector words before the pipes go down.
    PollStatus();
    TearDownPipes(alternate == 1 || alternate == 2);

    std::vector<std::uint8_t> descriptor;
    // In the standard USB device descriptor (type 1), byte 17 is the number of configurations.
    NtStatus status = usb_->GetDescriptor(1, 0, descriptor);
    if (status != kStatusSuccess) return status;
    if (descriptor.size() < 18) return kStatusUnsuccessful;
    const std::uint8_t configurations = descriptor[17];
    bool found = false;
    for (std::uint8_t i = 0; i < configurations && !found; ++i) {
        std::vector<std::uint8_t> config;
        // In a configuration descriptor (type 2), byte 5 is the configuration value. The walk then
        // steps through descriptors by their length bytes and takes the push endpoint's maximum
        // packet size from the little-endian word at offset 4.
        if (usb_->GetDescriptor(2, i, config) != kStatusSuccess || config.size() < 9) continue;
        found = config[5] == configuration;
        // The bulk pipe's packet size, from its endpoint descriptor.
        for (std::size_t at = 0; found && at + 7 <= config.size() && config[at] != 0; at += config[at])
            if (config[at + 1] == 5 && config[at + 2] == kUsbPushPipe) pushPacketSize_ = Le16(&config[at + 4]);
    }
    // The requested configuration value was in no descriptor.
    if (!found) return kStatusInvalidParameter;
    status = usb_->SelectConfiguration(configuration, alternate);
    if (status != kStatusSuccess) return status;

    {
        std::lock_guard lock(mutex_);
        // The state is reset before any submission, because SubmitAudio and SubmitStatusRead
        // refuse while stopping_ is set or the pipes are closed.
        stopping_ = false;
        statusOpen_ = true;
        // Alternate 2 keeps the ring but opens no audio pipe.
        audioOpen_ = alternate == 1;
        haveLastFrame_ = false;
        retries_.fill(0);
        // Pushes sent before reconfiguring are no longer awaited.
        outstandingPushes_ = 0;
        ackPending_ = false;
    }
    if (alternate == 1) {
        usb_->ResetPipe(kUsbAudioPipe);
        // One transfer per slot; each slot keeps its own retry count in retries_.
        for (std::size_t slot = 0; slot < kUsbTransfersInFlight; ++slot) SubmitAudio(slot);
    }
    usb_->ResetPipe(kUsbStatusPipe);
    SubmitStatusRead();
    return kStatusSuccess;
}

void UsbTransport::SubmitStatusRead() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || removed_ || !statusOpen_) return;
        // Marked before submitting, so a teardown that starts meanwhile waits for this read.
        statusInFlight_ = true;
    }
    const NtStatus status = usb_->ReadIn(kUsbStatusPipe, 8, [this](NtStatus s, const std::uint8_t* bytes, std::size_t n) {
        OnStatus(s, bytes, n);
    });
    // A submission that fails clears the mark and wakes a teardown waiting on it.
    if (status != kStatusSuccess) {
        std::lock_guard lock(mutex_);
        statusInFlight_ = false;
        changed_.notify_all();
    }
}

void UsbTransport::OnStatus(NtStatus status, const std::uint8_t* bytes, std::size_t count) {
    // Only a read of exactly one status message is parsed.
    const bool whole = status == kStatusSuccess && count == sizeof(UsbStatusMessage);
    UsbStatusMessage message{};
    if (whole) std::memcpy(&message, bytes, sizeof message);
    bool measured = false;
    bool record = false;
    {
        std::lock_guard lock(mutex_);
        // Device gone, stalled or cancelled ends the chain of status reads: nothing is
        // resubmitted.
        const bool fatal = status == kUsbStatusDeviceGone || status == kUsbStatusStalled || status == kUsbStatusCancelled;
        // A failed or short read clears the in-flight mark, and the read is resubmitted at the
        // end.
        if (fatal || stopping_ || removed_ || !whole) {
            statusInFlight_ = false;
            changed_.notify_all();
            if (fatal || stopping_ || removed_) return;
        } else {
            // A message is a measurement when it acknowledges a new sequence or its flag bits
            // above the lowest two are clear.
            measured = message.acknowledged != lastAcked_ || (message.flags & 0xFCu) == 0;
            // A late acknowledgement (its completion delayed past a poll made after the push it
            // answers) carries the level from before the retune: the poll's is newer.
            const bool superseded = message.acknowledged != lastAcked_ && polled_ &&
                                    NotBehind(polledAfter_, message.acknowledged);
            // With polledAfter_ 20 and a new acknowledgement 18, 18 - 20 gives 254, so the poll is
            // not behind it and its detector words are skipped. An acknowledgement of 22 gives 2,
            // so it is recorded and polled_ is cleared.
            record = measured && !superseded;
            // The poll is older than this acknowledgement: the 8-bit sequence wraps, and a poll
            // remembered past it would count every acknowledgement of the next half-cycle as late.
            if (message.acknowledged != lastAcked_ && !NotBehind(polledAfter_, message.acknowledged)) polled_ = false;
        }
    }
    // The detector words are the device's before the acknowledgement that carries them is: a
    // pipelined tune woken by the acknowledgement must find this measurement, not the one before.
    if (record && device_ != nullptr)
        device_->RecordDetector(static_cast<std::uint16_t>(message.detectorA >> 5),
                                static_cast<std::uint16_t>(message.detectorB >> 5));
    // lastAcked_ moves only after the detector words are recorded, so a thread woken by the
    // acknowledgement finds them.
    if (whole) {
        std::lock_guard lock(mutex_);
        statusInFlight_ = false;
        std::memcpy(lastStatus_.data(), bytes, sizeof message);
        // Each measurement frees one push slot and wakes Push.
        if (measured && outstandingPushes_ > 0) --outstandingPushes_;
        lastAcked_ = message.acknowledged;
        statusByte_ = message.lock & 3;
        changed_.notify_all();
    }
    // Resubmitted after every non-fatal completion; SubmitStatusRead itself refuses once the pipe
    // closes.
    SubmitStatusRead();
}

void UsbTransport::SubmitAudio(std::size_t slot) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || removed_ || !audioOpen_) return;
        // Counted before submitting, so a teardown that starts meanwhile waits for this transfer.
        ++audioInFlight_;
    }
    const NtStatus status = usb_->SubmitIso(kUsbAudioPipe, kUsbPacketsPerTransfer, kUsbAudioPacketSize,
                                            [this, slot](IsoTransfer& t) { OnAudio(slot, t); });
    if (status != kStatusSuccess) {
        std::lock_guard lock(mutex_);
        --audioInFlight_;
        changed_.notify_all();
    }
}

void UsbTransport::OnAudio(std::size_t slot, IsoTransfer& transfer) {
    bool resubmit = true;
    bool signal = false;
    {
        std::lock_guard lock(mutex_);
        // Decremented before any early return, so TearDownPipes sees every completion.
        --audioInFlight_;
        changed_.notify_all();
        if (stopping_ || removed_ || !audioOpen_ || ring_ == nullptr) return;
        if (transfer.status != kStatusSuccess) {
            const NtStatus firstPacket = transfer.packets.empty() ? kStatusSuccess : transfer.packets[0].status;
            // Retry-status transfers can be retried. So can partial ones whose first packet was
            // accessed.
            const bool retryable = transfer.status == kUsbStatusIsoRetry ||
                                   (transfer.status == kUsbStatusIsoPartial && firstPacket != kUsbPacketNotAccessed);
            // A partial transfer is not counted lost as a whole; its packets are judged one by one
            // in DeliverLocked.
            if (transfer.status != kUsbStatusIsoPartial) ring_->AddLost(1);
            // After five straight failures the slot's chain of transfers ends. A success resets
            // its count below.
            if (!retryable || retries_[slot] >= kRetryLimit) {
                resubmit = false;
            } else {
                ++retries_[slot];
            }
            if (transfer.status != kUsbStatusIsoPartial) {
                // Nothing to deliver from this one. Its frames are gone for good: transfers kept
                // waiting behind them go out now instead of waiting for frames that never come.
                const auto packets = static_cast<std::uint32_t>(kUsbPacketsPerTransfer);
                // A failed transfer that was exactly next still moves lastFrame_ on, so kept
                // transfers behind it can follow.
                if (haveLastFrame_ && transfer.startFrame == lastFrame_ + packets) {
                    lastFrame_ = transfer.startFrame;
                    DeliverKeptLocked(false);
                }
                if (!resubmit) return;
                // With its packets cleared the failed transfer delivers nothing but is still
                // resubmitted.
                transfer.packets.clear();
            }
        } else {
            retries_[slot] = 0;
        }
        if (!transfer.packets.empty()) {
            const auto packets = static_cast<std::uint32_t>(kUsbPacketsPerTransfer);
            const std::uint32_t expected = lastFrame_ + packets;
            // If a transfer held 8 packets and lastFrame_ were 1000, then 1008 is expected. Start
            // 1024 gives ahead 16, a multiple of 8 under 17 × 8, so it is kept. Start 1000 wraps
            // to nearly 2^32 and restarts the count.
            const std::uint32_t ahead = transfer.startFrame - expected; // wraps: unsigned
            if (!haveLastFrame_ || transfer.startFrame == expected) {
                DeliverLocked(transfer);
                DeliverKeptLocked(false);
            } else if (ahead < kReorderReach * packets && ahead % packets == 0) {
                // Takes the first empty slot in kept_.
                auto free = std::find_if(kept_.begin(), kept_.end(), [](const auto& k) { return !k.has_value(); });
                if (free != kept_.end()) {
                    *free = transfer;
                } else {
                    // No room to wait any longer: what was kept goes out in order, the gap counted lost.
                    DeliverKeptLocked(true);
                    DeliverLocked(transfer);
                    DeliverKeptLocked(false);
                }
            } else {
                // Out of reach (a restart of the frame count): start again from this transfer.
                DeliverKeptLocked(true);
                haveLastFrame_ = false;
                DeliverLocked(transfer);
            }
        }
        // The event is raised outside the lock, and only once the ring passes its threshold.
        signal = signal_ != nullptr && ring_->AboveThreshold();
    }
    if (signal) signal_->Signal();
    // Resubmitting happens outside the lock, because SubmitAudio takes it.
    if (resubmit) SubmitAudio(slot);
}

void UsbTransport::DeliverLocked(const IsoTransfer& transfer) {
    for (std::size_t i = 0; i < transfer.packets.size(); ++i) {
        const IsoPacket& p = transfer.packets[i];
        // Packets with a data error are still delivered, clamped to one packet's size. Packet i's
        // bytes start at i times the packet size.
        if (p.status == kStatusSuccess || p.status == kUsbPacketDataError) {
            const std::size_t length = std::min<std::size_t>(p.length, kUsbAudioPacketSize);
            if (!ring_->Append(transfer.data.data() + i * kUsbAudioPacketSize, length)) ring_->AddLost(1); // overrun
        } else if (p.status != kUsbPacketUnderrun && p.status != kUsbPacketNotAccessed) {
            ring_->AddLost(1);
        }
    }
    // The next expected transfer starts one transfer's worth of frames after this one.
    lastFrame_ = transfer.startFrame;
    haveLastFrame_ = true;
}

// Delivers kept transfers that have become next; with `all`, every kept transfer in frame order,
// counting the packets of the frames skipped over as lost.
void UsbTransport::DeliverKeptLocked(bool all) {
    const auto packets = static_cast<std::uint32_t>(kUsbPacketsPerTransfer);
    for (;;) {
        std::optional<IsoTransfer>* next = nullptr;
        std::uint32_t nearest = 0;
        for (auto& k : kept_) {
            if (!k) continue;
            // The distance from the next expected start frame. It wraps for transfers behind it,
            // so those always rank as farthest.
            const std::uint32_t ahead = k->startFrame - (lastFrame_ + packets);
            if (next == nullptr || ahead < nearest) {
                next = &k;
                nearest = ahead;
            }
        }
        if (next == nullptr) return;
        // A distance of zero means the nearest kept transfer is the next one in order.
        if (nearest != 0) {
            if (!all) return;
            // If a transfer held 8 packets, lastFrame_ 1000 and a kept start of 1024 give nearest
            // 16, so 16 are counted lost before it goes out.
            ring_->AddLost(nearest); // a frame carries one packet
        }
        DeliverLocked(**next);
        // The slot is freed and the search repeats until no kept transfer remains or, without all,
        // a gap is left.
        next->reset();
    }
}

// ---- the codec stream and the variant's own requests ----

NtStatus UsbTransport::CodecStart(host::IoRequest& request) {
    CodecStartRequest in;
    std::memcpy(&in, request.buffer.data(), sizeof in);
    const std::uint64_t none = 0;
    // The reply length is preset to zero, so every early return reports no ring.
    std::memcpy(request.buffer.data(), &none, 8); // no ring unless the start succeeds
    request.bytes = 8;
    // Only one codec stream at a time.
    if (Streaming()) return kStatusDeviceBusy;
    // The size comes from the process: header plus data must stay a sane, representable length.
    if (in.ringSize == 0 || in.ringSize > kCodecRingMaxSize) return kStatusInvalidParameter;
    // The shared block holds the ring's header followed by its data.
    std::unique_ptr<SharedRingMemory> memory =
        services_.makeRing ? services_.makeRing(static_cast<std::size_t>(kCodecRingHeaderSize + in.ringSize)) : nullptr;
    if (memory == nullptr) return kStatusNoMemory;
    std::unique_ptr<CodecSignal> signal;
    // The passed descriptor becomes the signal, and passedFd is set to -1 once it is taken.
    if (request.passedFd >= 0 && services_.makeSignal) {
        signal = services_.makeSignal(request.passedFd);
        request.passedFd = -1;
    }
    {
        // The ring is installed before Configure, which keeps it because alternate 1 asks for
        // that.
        std::lock_guard lock(mutex_);
        ring_ = std::make_unique<CodecRingWriter>(memory->Base(), in.ringSize);
        ringMemory_ = std::move(memory);
        signal_ = std::move(signal);
    }
    const NtStatus status = Configure(1, 1);
    if (status != kStatusSuccess) {
        // The teardown drops the new ring, and the receiver goes back to idle. That result is not
        // checked; the start's own failure is returned.
        TearDownPipes(false);
        Configure(1, 0);
        return status;
    }
    // Reconfiguring may have dropped a push in flight: the receiver gets the whole state again.
    if (device_ != nullptr) device_->ResendWholeState();
    std::lock_guard lock(mutex_);
    // The process gets its own handle to the shared block.
    request.replyFd = ringMemory_ ? ringMemory_->DuplicateHandle() : -1;
    const std::uint64_t length = kCodecRingHeaderSize + in.ringSize;
    // Header plus data: the reply's length is what the process maps.
    std::memcpy(request.buffer.data(), &length, 8); // the process maps this many bytes
    return kStatusSuccess;
}

NtStatus UsbTransport::CodecStop() {
    if (!Streaming()) return kStatusSuccess;
    return Configure(1, 0); // closing the audio pipe releases the ring and the event
}

// Returns false for codes it does not know, leaving them to the caller.
bool UsbTransport::HandleRequest(host::ReceiverDevice& device, host::IoRequest& request, NtStatus& status) {
    switch (request.code) {
    case IOCTL_LXQ745_CODEC_START: status = CodecStart(request); return true;
    case IOCTL_LXQ745_CODEC_STOP: status = CodecStop(); return true;
    case IOCTL_LXQ745_CODEC_SET_GAIN:
        // The gain can be set only while not streaming.
        status = Streaming() ? kStatusInvalidParameter
                             : usb_->VendorOut(usbreq::kCodecGain, request.buffer[0], 0, nullptr, 0, kControlTimeout);
        return true;
    case IOCTL_LXQ745_SET_FREQ_PIPELINED: status = PipelinedTune(device, request); return true;
    case IOCTL_LXQ745_GET_LAST_STATUS: {
        std::lock_guard lock(mutex_);
        // Copies the last whole status message received.
        std::memcpy(request.buffer.data(), lastStatus_.data(), 8);
        request.bytes = 8;
        status = kStatusSuccess;
        return true;
    }
    case IOCTL_LXQ745_SEND_BULK_COMMAND:
        // Requests larger than 60 bytes are refused.
        status = request.inLength > 60 ? kStatusInvalidParameter : SendBulk(request.buffer.data(), request.inLength);
        return true;
    case IOCTL_LXQ745_READ_TUNER_STATE: {
        std::size_t got = 0;
        status = usb_->VendorIn(usbreq::kTunerRead, 0, 0, request.buffer.data(), sizeof(TunerState), got,
                                kControlTimeout);
        request.bytes = status == kStatusSuccess && got == sizeof(TunerState) ? sizeof(TunerState) : 0;
        // The request always succeeds; a failed or short read shows up only as zero bytes
        // returned.
        status = kStatusSuccess;
        return true;
    }
    default: return false;
    }
}

} // namespace lxq::transport
