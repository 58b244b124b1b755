/*
 * Carries out the per-receiver control exports over the library's shared slot table and this
 * process's LocalRadio state. Most exports hold the slot together with its device lock, send one
 * or more requests, and store what the receiver took into the slot inside a seqlock write section.
 * Simulated slots skip the requests and act on the cache alone. The generic settings run through
 * their SettingRow in Apply and GetSetting. A set or read that times out marks its settings
 * unknown and records one LateSet; Settle, run before the next request, uses that request's late
 * answer either to clear the marks or to read the settings back. Exports that must never wait read
 * the cache lock-free through ReadCached and the LocalRadio atomics.
 */
#include "api/RadioControl.h"

#include "api/ProcessRandom.h"
#include "api/SignalLevel.h"
#include "api/SlotField.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>

namespace lxq::api {
namespace {

constexpr std::int32_t kSimulatedRefClockHz = 20'000'000;
// Stands in for the detector pair that GetSSPipelined reports for a simulated receiver. It is
// split into low and high 16-bit halves like a real answer.
constexpr std::uint32_t kSimulatedDetectorWord = 0x02580100;
// Sent as the input value of every signal-strength request in MeasureSignal.
constexpr std::uint32_t kMeasureFlags = 25;

// Each row is looked up once from the settings table by its bit, at compile time. SettingRowOf
// must therefore be usable in a constant expression.
constexpr const SettingRow& kPower = SettingRowOf(kPowerSetting);
constexpr const SettingRow& kAtten = SettingRowOf(kAttenSetting);
constexpr const SettingRow& kAgc = SettingRowOf(kAgcSetting);
constexpr const SettingRow& kIfGain = SettingRowOf(kIfGainSetting);
constexpr const SettingRow& kRfAmp = SettingRowOf(kRfAmpSetting);
constexpr const SettingRow& kFmw = SettingRowOf(kFmwSetting);
constexpr const SettingRow& kPllSpeed = SettingRowOf(kPllSpeedSetting);
constexpr const SettingRow& kIf1ManGain = SettingRowOf(kIf1ManGainSetting);
constexpr const SettingRow& kSecondIf = SettingRowOf(kSecondIfSetting);
constexpr const SettingRow& kFilterValue = SettingRowOf(kFilterValueSetting);
constexpr const SettingRow& kFrequency = SettingRowOf(kFrequencySetting);
constexpr const SettingRow& kCodecGain = SettingRowOf(kCodecGainSetting);

std::int32_t Narrow(std::int64_t value) { return static_cast<std::int32_t>(value); }

// With a random value of 1500: 1500 % 1001 = 499, giving a level of -799. For a non-negative
// random value the level lies in -1300..-300.
std::int32_t SimulatedLevel() { return -(NextProcessRandom() % 1001) - 300; }

// Both bounds come from the slot's cached EEPROM image and are inclusive, so a frequency equal to
// highestHz is accepted.
bool InRange(const RadioSlot& slot, std::uint32_t hz) {
    return hz >= slot.eeprom.lowestHz && hz <= slot.eeprom.highestHz;
}

} // namespace

const RadioSlot* RadioControl::Peek(std::int32_t index) { return lib_.Lookup(index); }

// Every write to a slot field goes through a seqlock write section, so lock-free readers never
// take in a half-written value. Callers hold the device lock.
void RadioControl::Store(std::int32_t index, const SettingRow& row, std::uint64_t value) {
    const SlotSeqlock::Write write(lib_.Local(index).seqlock);
    row.store(lib_.Slot(index), value);
}

// An empty HeldSlot when the index has no slot; otherwise the slot paired with its device lock.
RadioControl::HeldSlot RadioControl::Hold(std::int32_t index) {
    RadioSlot* slot = lib_.Lookup(index);
    if (!slot) return {};
    return HeldSlot(*slot, lib_.Local(index).deviceLock);
}

// The generic set. `force` turns off the unchanged-value skip. Tuning rows are handed to Tune
// before anything else.
std::int32_t RadioControl::Apply(std::int32_t index, const SettingRow& row, std::int32_t value,
                                 bool force) {
    if (row.set == SetShape::kTuning) return Tune(index, static_cast<std::uint32_t>(value), force);
    // A value counts as unchanged only if all hold: the row skips unchanged values, the caller did
    // not force it, the cache already holds what the receiver would take, the setting is known,
    // and this row's sets do not go aside.
    auto unchanged = [&](const RadioSlot& slot) {
        return row.skipUnchanged && !force && row.load(slot) == row.taken(slot, value) &&
               Known(index, row.bit) && (lib_.Local(index).setsGoAside.load() & row.bit) == 0;
    };
    // The unchanged value answers from the cache, without waiting for a request under way.
    if (row.skipUnchanged && !force &&
        ReadCached(index, [&](const RadioSlot& s) { return row.fitted(s) && unchanged(s); }).value_or(false))
        return 1;
    const HeldSlot slot = Hold(index);
    // A row not fitted to this slot is refused with 0 before any request.
    if (!slot || !row.fitted(*slot)) return 0;
    if (!slot->simulated) {
        Settle(index);
        // Checked again under the lock and after Settle, because a late answer may have changed
        // the cache or the unknown marks since the lock-free check.
        if (unchanged(*slot)) return 1;
        bool taken = false;
        std::uint32_t mixing = 0;
        const NtStatus status = SendSet(index, row, value, taken, mixing);
        // A refused or unanswered set returns 0 and leaves the cached value as it was.
        if (!AfterRequest(index, row.bit, status, taken, mixing)) return 0;
    }
    // The cache takes row.taken's form of the value, what the receiver keeps, rather than the raw
    // argument.
    Store(index, row, row.taken(*slot, value));
    // The receiver keeps what was sent (aside or not); a row that keeps sets aside while on
    // marks the rows it changes, whose read-back holds what the receiver runs on, or clears them.
    LocalRadio& local = lib_.Local(index);
    // The set just taken clears this row's own aside bit. A row that keeps sets aside also
    // recomputes the bits it changes from what the slot now says is kept aside.
    std::uint32_t aside = local.setsGoAside.load() & ~row.bit;
    if (row.keepsSetsAside) aside = (aside & ~row.alsoChanges) | SetsKeptAside(*slot);
    local.setsGoAside.store(aside);
    return 1;
}

// Sends one set in the row's shape and says whether the receiver took it. The ok-word shape takes
// a non-zero answer value as yes. The value-only and byte shapes count as taken when sent. The
// second-IF shape reads the answer record's flags and the mixing word.
NtStatus RadioControl::SendSet(std::int32_t index, const SettingRow& row, std::int32_t value,
                               bool& taken, std::uint32_t& mixing) {
    taken = false;
    mixing = 0;
    NtStatus status = kStatusSuccess;
    switch (row.set) {
    case SetShape::kValueOkWord: {
        const ValueRequest in{static_cast<std::uint32_t>(value)};
        ValueRequest out{0};
        status = lib_.Send(index, row.setCode, &in, sizeof in, &out, sizeof out);
        taken = out.value != 0;
        break;
    }
    case SetShape::kValueOnly: {
        const ValueRequest in{static_cast<std::uint32_t>(value)};
        status = lib_.Send(index, row.setCode, &in, sizeof in, nullptr, 0);
        taken = true;
        break;
    }
    case SetShape::kSecondIf: {
        const SecondIfRequest in{value, 0, 0};
        TuningAnswer<SecondIfRequest> out{};
        status = lib_.Send(index, row.setCode, &in, sizeof in, &out, sizeof out);
        taken = out.record.flags != 0;
        mixing = out.mixing;
        break;
    }
    case SetShape::kByte: {
        // Only the low 8 bits are sent: a value of 0x1FF goes out as 0xFF.
        const auto byte = static_cast<std::uint8_t>(value & 0xFF);
        status = lib_.Send(index, row.setCode, &byte, 1, nullptr, 0);
        taken = true;
        break;
    }
    // Apply sends tuning rows to Tune first, so this case is reached only by other callers.
    case SetShape::kTuning: return kStatusInvalidParameter; // the tuning exports send their own
    }
    return status;
}

// True only when the request succeeded and was taken. Only then are the settings that change with
// it read back.
bool RadioControl::AfterRequest(std::int32_t index, std::uint32_t bit, NtStatus status,
                                bool taken, std::uint32_t mixing) {
    LocalRadio& local = lib_.Local(index);
    if (status == plat::sys::kStatusRequestTimedOut) {
        // What the receiver changes with it is as unknown as the setting itself.
        NoteUnanswered(index, WithAlsoChanged(bit), false);
        return false;
    }
    // A refusal leaves the marks as they were: the receiver kept what it had.
    if (!IsSuccess(status) || !taken) return false;
    local.unknownSettings.fetch_and(~bit); // it holds what was sent
    KeepSpectrumInversion(index, bit, mixing);
    for (std::uint32_t rest = WithAlsoChanged(bit) & ~bit; rest != 0;) {
        // Isolates the lowest set bit. With rest = 0b0110, other becomes 0b0010 and then 0b0100,
        // so each other setting is read back on its own.
        const std::uint32_t other = rest & (~rest + 1);
        rest &= ~other;
        ReadBack(index, other);
    }
    return true;
}

// Settles any earlier late answer before writing. A write that succeeds counts as taken, since its
// status is its answer. The whole image is then read back into the slot.
template <typename SendWrite>
bool RadioControl::WriteEepromBy(std::int32_t index, SendWrite send) {
    Settle(index);
    if (!AfterRequest(index, kEepromImage, send(), true)) return false;
    ReadBack(index, kEepromImage);
    return true;
}

// Only one LateSet is kept at a time: a newer unanswered request replaces the record of an older
// one. unansweredRequest is the link's id for the request that just timed out.
void RadioControl::NoteUnanswered(std::int32_t index, std::uint32_t bits, bool readAnyway) {
    LocalRadio& local = lib_.Local(index);
    local.unknownSettings.fetch_or(bits);
    local.lateSet = {local.unansweredRequest, bits, readAnyway};
}

// Also false when the index is not a receiver open here.
bool RadioControl::Known(std::int32_t index, std::uint32_t bit) {
    return Peek(index) && (lib_.Local(index).unknownSettings.load() & bit) == 0;
}

void RadioControl::Settle(std::int32_t index) {
    LocalRadio& local = lib_.Local(index);
    if (local.lateSet.setting == 0) return;
    NtStatus outcome = kStatusSuccess;
    // The late answer is not in yet.
    if (!lib_.LateAnswer(index, local.lateSet.request, &outcome)) {
        // A late answer is taken in by the next request on the device.
        GetValue(index, IOCTL_LXQ745_IS_CONNECTED);
        if (local.lateSet.setting == 0) return; // settled meanwhile
        // Still running: the marks stay, and the next request tries again.
        if (!lib_.LateAnswer(index, local.lateSet.request, &outcome)) return; // may still run
    }
    // Cleared before any read, so a ReadBack that times out in its turn leaves a fresh LateSet,
    // which the loop then detects.
    const LocalRadio::LateSet late = std::exchange(local.lateSet, {});
    // readAnyway covers a request that was itself a read after a set that ran. The setting may
    // have changed anyway, so it is read whatever the outcome.
    if (!IsSuccess(outcome) && !late.readAnyway) {
        // Cancelled before it ran, or refused: the receiver kept what the cache holds.
        local.unknownSettings.fetch_and(~late.setting);
        return;
    }
    for (std::uint32_t rest = late.setting; rest != 0;) {
        const std::uint32_t bit = rest & (~rest + 1);
        rest &= ~bit;
        ReadBack(index, bit);
        if (local.lateSet.setting != 0) {
            // A read went unanswered in turn: the rest wait for its late answer with it.
            local.lateSet.setting |= rest;
            local.unknownSettings.fetch_or(rest);
            return;
        }
    }
}

// Called by exports that answer from the cache. It only tries the device lock and never waits:
// when another thread holds it, the cached value answers as it is.
void RadioControl::SettleUnknown(std::int32_t index, std::uint32_t bit) {
    if (!Peek(index)) return; // not a receiver open here (nor an index)
    LocalRadio& local = lib_.Local(index);
    if ((local.unknownSettings.load() & bit) == 0) return;
    std::unique_lock lock(local.deviceLock, std::try_to_lock);
    // Looked up again under the lock, because the slot may have closed between the Peek and the
    // lock.
    if (!lock.owns_lock() || !lib_.Lookup(index) || lib_.Slot(index).simulated) return;
    Settle(index);
}

void RadioControl::ReadBack(std::int32_t index, std::uint32_t bit) {
    NtStatus status = kStatusSuccess;
    if (bit == kEepromImage) {
        // The EEPROM image is read whole; every other bit uses its row's get request.
        status = lib_.ReadEeprom(index);
    } else {
        const SettingRow& row = SettingRowOf(bit);
        std::uint64_t value = 0;
        status = lib_.Send(index, row.getCode, nullptr, 0, nullptr, 0, &value);
        if (IsSuccess(status)) {
            Store(index, row, value);
            // Read, the cache holds what the receiver runs on: not what a set changes, where
            // the receiver keeps that aside.
            LocalRadio& local = lib_.Local(index);
            // Only the row's own bit, and for a row that keeps sets aside the bits it changes,
            // have their aside state recomputed from the slot.
            const std::uint32_t mine = row.bit | (row.keepsSetsAside ? row.alsoChanges : 0);
            local.setsGoAside.store((local.setsGoAside.load() & ~mine) | (SetsKeptAside(lib_.Slot(index)) & mine));
        }
    }
    if (IsSuccess(status)) {
        lib_.Local(index).unknownSettings.fetch_and(~bit);
        // Refreshes the kept spectrum inversion when the setting read back is one that affects the
        // mixing.
        KeepSpectrumInversion(index, bit);
        return;
    }
    // Unanswered too: read once its late answer is in, whatever it says. Refused, the setting
    // stays unknown, and the next set is sent whatever the cache holds.
    lib_.Local(index).unknownSettings.fetch_or(bit);
    if (status == plat::sys::kStatusRequestTimedOut) NoteUnanswered(index, bit, true);
}

// kReceiver rows ask the device on every call and store what it answers. All other rows answer
// from the cache, lock-free.
std::int64_t RadioControl::GetSetting(std::int32_t index, const SettingRow& row) {
    if (row.get == GetShape::kReceiver) {
        const HeldSlot s = Hold(index);
        if (!s || !row.fitted(*s)) return row.none;
        if (s->simulated) return static_cast<std::int64_t>(row.load(*s));
        Settle(index);
        const auto value = GetValue(index, row.getCode);
        // A failed read answers row.none and leaves both the cache and the unknown mark as they
        // were.
        if (!value) return row.none;
        Store(index, row, *value);
        lib_.Local(index).unknownSettings.fetch_and(~row.bit);
        return static_cast<std::int64_t>(*value);
    }
    // A late answer can be settled here only if the device lock is free at this moment.
    SettleUnknown(index, row.bit);
    const auto cached = ReadCached(index, [&](const RadioSlot& s) -> std::optional<std::uint64_t> {
        if (!row.fitted(s)) return std::nullopt;
        return row.load(s);
    });
    // Empty when there is no slot here or the row is not fitted to it.
    if (!cached || !*cached) return row.none;
    // Rows marked unknownIsNone answer none while their setting is unknown, instead of the last
    // value known for certain.
    if (row.unknownIsNone && !Known(index, row.bit)) return row.none;
    return static_cast<std::int64_t>(**cached);
}

// Sends every reapplied row again with force set, so no row is skipped as unchanged. A row that
// has no get and a zero in the cache was never set, so it is not sent.
void RadioControl::ApplyCache(std::int32_t index) {
    const HeldSlot slot = Hold(index);
    if (!slot) return;
    ForEachInPlace(&SettingRow::reapplied, [&](const SettingRow& row) {
        if (row.get == GetShape::kNone && row.load(*slot) == 0) return; // never set
        Apply(index, row, static_cast<std::int32_t>(row.load(*slot)), true);
    });
}

// The value is the request's byte count, as DeviceLink's Control returns it for a get request.
// GetLock passes its flag through outLength.
std::optional<std::uint64_t> RadioControl::GetValue(std::int32_t index, std::uint32_t code,
                                                    std::uint32_t outLength) {
    std::uint64_t value = 0;
    if (!IsSuccess(lib_.Send(index, code, nullptr, 0, nullptr, outLength, &value)))
        return std::nullopt;
    return value;
}

// ---- Tuning ----

const std::array<RadioControl::TuningExport, 5> RadioControl::kTuningExports{{
    {"SetFrequency", [](RadioControl& c, std::int32_t i, std::uint32_t hz) { return c.SetFrequency(i, hz) == 1; }},
    {"Q7SetFreqAsync", [](RadioControl& c, std::int32_t i, std::uint32_t hz) { return c.SetFreqAsync(i, hz) == 1; }},
    {"Q7WaitFreqAsync",
     [](RadioControl& c, std::int32_t i, std::uint32_t hz) { return c.SetFreqAsync(i, hz) == 1 && c.WaitFreqAsync(i) == 1; }},
    {"Q7SetFreqPipelined",
     [](RadioControl& c, std::int32_t i, std::uint32_t hz) { return c.SetFreqPipelined(i, hz, 1, 20) == 0; }},
    {"Q7GetSSPipelined",
     [](RadioControl& c, std::int32_t i, std::uint32_t hz) {
         // The pipelined pair answer 0 on success, so these entries test for 0 where the others
         // test for 1. This entry first queues hz with now = 0 and a dwell of 20, then the
         // measurement tunes there.
         return c.SetFreqPipelined(i, hz, 0, 20) == 0 && c.GetSSPipelined(i, nullptr, nullptr, nullptr, nullptr) == 0;
     }},
}};

// Not forced, so a known frequency equal to the cached one returns 1 without a request.
std::int32_t RadioControl::SetFrequency(std::int32_t index, std::uint32_t hz) {
    return Tune(index, hz, false);
}

// Shared by the tuning exports. `send` fills taken and mixing, and the frequency is cached only
// when the request was taken. A simulated slot stores the frequency straight away.
template <typename SendFn>
bool RadioControl::SetFrequencyBy(std::int32_t index, const HeldSlot& slot, std::uint32_t hz, bool skipUnchanged,
                                  SendFn send) {
    if (!slot->simulated) Settle(index);
    if (skipUnchanged && hz == kFrequency.load(*slot) && Known(index, kFrequencySetting)) return true;
    if (!slot->simulated) {
        bool taken = false;
        std::uint32_t mixing = 0;
        const NtStatus status = send(taken, mixing);
        // Refused, the receiver stayed where it was; unanswered, the frequency is not known and
        // the next tuning is sent whatever it asks for.
        if (!AfterRequest(index, kFrequencySetting, status, taken, mixing)) return false;
    }
    Store(index, kFrequency, hz);
    return true;
}

// The answer record's flags decide whether the tuning was taken. The mixing word goes on to
// AfterRequest to keep the spectrum inversion.
NtStatus RadioControl::SendFrequency(std::int32_t index, std::uint32_t hz, std::uint32_t flags, bool& taken,
                                     std::uint32_t& mixing) {
    const FreqRequest req{hz, 0, flags};
    TuningAnswer<FreqRequest> out{};
    const NtStatus status = lib_.Send(index, IOCTL_LXQ745_SET_FREQUENCY, &req, sizeof req, &out, sizeof out);
    taken = out.record.flags != 0;
    mixing = out.mixing;
    return status;
}

NtStatus RadioControl::SendPipelined(std::int32_t index, const PipelinedTuneRequest& req, PipelinedTuneResult& out,
                                     bool& taken, std::uint32_t& mixing) {
    TuningAnswer<PipelinedTuneResult> answer{};
    const NtStatus status =
        lib_.Send(index, IOCTL_LXQ745_SET_FREQ_PIPELINED, &req, sizeof req, &answer, sizeof answer);
    out = answer.record;
    mixing = answer.mixing;
    // A successful status counts as taken, whatever the answer record holds.
    taken = true; // the request's success is the answer
    return status;
}

std::int32_t RadioControl::Tune(std::int32_t index, std::uint32_t hz, bool force) {
    const HeldSlot slot = Hold(index);
    // A frequency outside the EEPROM range is refused with 0 before any request. The request waits
    // for both the push and the lock.
    if (!slot || !InRange(*slot, hz)) return 0;
    return SetFrequencyBy(index, slot, hz, !force, [&](bool& taken, std::uint32_t& mixing) {
               return SendFrequency(index, hz, kFreqWaitPush | kFreqWaitLock, taken, mixing);
           })
               ? 1
               : 0;
}

std::uint64_t RadioControl::GetFrequency(std::int32_t index) {
    return static_cast<std::uint64_t>(GetSetting(index, kFrequency));
}

// Never skips an unchanged frequency, and waits only for the push.
std::int32_t RadioControl::SetFreqAsync(std::int32_t index, std::uint32_t hz) {
    const HeldSlot slot = Hold(index);
    if (!slot || !InRange(*slot, hz)) return 0;
    return SetFrequencyBy(index, slot, hz, false, [&](bool& taken, std::uint32_t& mixing) {
               const NtStatus status = SendFrequency(index, hz, kFreqWaitPush, taken, mixing);
               taken = true; // not waiting for the lock, the answer's flag says nothing yet
               return status;
           })
               ? 1
               : 0;
}

std::int32_t RadioControl::WaitFreqAsync(std::int32_t index) {
    const HeldSlot slot = Hold(index);
    // No range check: the cached frequency was in range when it was stored.
    if (!slot) return 0;
    // The frequency cached is sent again, waiting for the lock: the receiver tunes there if a
    // tuning went astray meanwhile, so the answer is about the frequency the library reports.
    const auto hz = static_cast<std::uint32_t>(kFrequency.load(*slot));
    return SetFrequencyBy(index, slot, hz, false,
                          [&](bool& taken, std::uint32_t& mixing) {
                              return SendFrequency(index, hz, kFreqWaitLock, taken, mixing);
                          })
               ? 1
               : 0;
}

// Answers 2 for no receiver or a failed tuning, 1 for an out-of-range frequency, and 0 when the
// frequency is queued or tuned.
std::int32_t RadioControl::SetFreqPipelined(std::int32_t index, std::uint32_t hz,
                                            std::int32_t now, std::uint32_t dwell) {
    const HeldSlot slot = Hold(index);
    if (!slot) return 2;
    if (!InRange(*slot, hz)) return 1;
    if (!now) {
        slot->pendingFrequency = hz;
        // The queued dwell keeps its low 8 bits only: a dwell of 300 is queued as 44.
        slot->pendingDwell = static_cast<std::uint8_t>(dwell & 0xFFu);
        return 0;
    }
    const bool tuned = SetFrequencyBy(index, slot, hz, false, [&](bool& taken, std::uint32_t& mixing) {
        // The immediate request carries the dwell in 16 bits, so a dwell of 300 stays 300.
        const PipelinedTuneRequest req{hz, 0, static_cast<std::uint16_t>(dwell), kPipelinedNoWait, 0};
        PipelinedTuneResult out{};
        return SendPipelined(index, req, out, taken, mixing);
    });
    if (!tuned) return 2;
    // Clearing the queue stops a later GetSSPipelined from tuning back to a frequency queued
    // earlier.
    slot->pendingFrequency = 0;
    return 0;
}

// Answers 4 for no receiver, 3 for a disconnected slot, 1 when nothing is queued, 2 for a failed
// tuning, and 0 with the measurement.
std::int32_t RadioControl::GetSSPipelined(std::int32_t index, std::int32_t* level,
                                          std::int32_t* raw, std::uint32_t* low,
                                          std::uint32_t* high) {
    const HeldSlot slot = Hold(index);
    if (!slot) return 4;
    const std::uint32_t pending = slot->pendingFrequency;
    // The queued frequency is taken out first, so it is dropped even when the disconnected check
    // then returns 3.
    slot->pendingFrequency = 0;
    if (slot->disconnected) return 3;
    if (pending == 0) return 1;
    std::int32_t measured = 0;
    std::uint32_t detector = 0;
    const bool tuned = SetFrequencyBy(index, slot, pending, false, [&](bool& taken, std::uint32_t& mixing) {
        const PipelinedTuneRequest req{pending, 0, slot->pendingDwell, 0, 0};
        PipelinedTuneResult out{};
        const NtStatus status = SendPipelined(index, req, out, taken, mixing);
        measured = out.level;
        detector = out.detectorPair;
        return status;
    });
    if (!tuned) return 2;
    // A simulated slot still has the frequency stored by SetFrequencyBy; only the level and
    // detector word are made up.
    if (slot->simulated) {
        measured = SimulatedLevel();
        detector = kSimulatedDetectorWord;
    }
    if (level) *level = measured;
    if (raw) *raw = DbmToRaw(measured);
    // A detector word of 0x00020001 gives low = 1 and high = 2.
    if (low) *low = detector & 0xFFFFu;
    if (high) *high = detector >> 16;
    return 0;
}

// ---- Settings ----
// Each export is its row's set or get; the rule lives in Apply and GetSetting.


std::int32_t RadioControl::SetPower(std::int32_t index, std::int32_t on) { return SetSetting(index, kPower, on); }
// Narrow truncates the row's 64-bit answer, row.none included, to 32 bits.
std::int32_t RadioControl::GetPower(std::int32_t index) { return Narrow(GetSetting(index, kPower)); }
std::int32_t RadioControl::SetAtten(std::int32_t index, std::int32_t on) { return SetSetting(index, kAtten, on); }
std::int32_t RadioControl::GetAtten(std::int32_t index) { return Narrow(GetSetting(index, kAtten)); }
std::int32_t RadioControl::SetAgc(std::int32_t index, std::int32_t mode) { return SetSetting(index, kAgc, mode); }
std::int32_t RadioControl::GetAgc(std::int32_t index) { return Narrow(GetSetting(index, kAgc)); }
std::int32_t RadioControl::SetIfGain(std::int32_t index, std::int32_t gain) { return SetSetting(index, kIfGain, gain); }
std::int32_t RadioControl::GetIfGain(std::int32_t index) { return Narrow(GetSetting(index, kIfGain)); }
std::int32_t RadioControl::SetRfAmp(std::int32_t index, std::int32_t state) { return SetSetting(index, kRfAmp, state); }
std::int32_t RadioControl::GetRfAmp(std::int32_t index) { return Narrow(GetSetting(index, kRfAmp)); }
std::int32_t RadioControl::SetFmw(std::int32_t index, std::int32_t state) { return SetSetting(index, kFmw, state); }
std::int32_t RadioControl::GetFmw(std::int32_t index) { return Narrow(GetSetting(index, kFmw)); }
std::int32_t RadioControl::SetPllSpeed(std::int32_t index, std::int32_t option) {
    return SetSetting(index, kPllSpeed, option);
}
std::int32_t RadioControl::GetPllSpeed(std::int32_t index) { return Narrow(GetSetting(index, kPllSpeed)); }
std::int32_t RadioControl::SetIf1ManGain(std::int32_t index, std::int32_t gain) {
    return SetSetting(index, kIf1ManGain, gain);
}
std::int32_t RadioControl::GetIf1ManGain(std::int32_t index) { return Narrow(GetSetting(index, kIf1ManGain)); }
std::int32_t RadioControl::SetIf2Frequency(std::int32_t index, std::int32_t hz) {
    return SetSetting(index, kSecondIf, hz);
}
std::int32_t RadioControl::GetIf2Frequency(std::int32_t index) { return Narrow(GetSetting(index, kSecondIf)); }
std::int32_t RadioControl::SetFilterVal(std::int32_t index, std::int32_t value) {
    return SetSetting(index, kFilterValue, value);
}

// A real receiver answers through its row. A simulated one composes the value as filterValue +
// band × 256 + path × 65536.
std::uint32_t RadioControl::GetFilterVal(std::int32_t index) {
    const HeldSlot s = Hold(index);
    if (!s) return 0;
    if (!s->simulated) return static_cast<std::uint32_t>(GetSetting(index, kFilterValue));
    // Band and preselector path from the band plan of the demonstration receiver.
    static constexpr struct {
        std::uint64_t upTo;
        std::uint32_t band, path;
    } kPlan[] = {{1'800'000, 1, 0},     {7'300'000, 2, 0},     {32'000'000, 3, 0},
                 {150'000'000, 4, 2},   {260'000'000, 5, 2},   {700'000'000, 6, 2}};
    std::uint32_t band = 7, path = 2;
    // At 100 MHz the first row whose upTo is not exceeded is the 150 MHz row: band 4, path 2, so
    // filterValue + 1024 + 131072. Above 700 MHz the defaults give band 7, path 2.
    for (const auto& row : kPlan) {
        if (s->frequency <= row.upTo) {
            band = row.band;
            path = row.path;
            break;
        }
    }
    return s->filterValue + band * 256u + path * 65'536u;
}

std::int32_t RadioControl::SetFilterTbl(std::int32_t index, std::int32_t band, const void* nodes) {
    const HeldSlot s = Hold(index);
    // Only bands 4 to 7 have tables; band 4 is filterTables[0].
    if (!s || band < 4 || band > 7 || !nodes) return 0;
    if (!s->simulated &&
        !IsSuccess(lib_.Send(index, IOCTL_LXQ745_SET_FILTER_TABLE, nodes, sizeof(FilterTable),
                             nullptr, 0)))
        return 0;
    // A real receiver's table is cached only after the device took it.
    std::memcpy(s->filterTables[band - 4], nodes, sizeof(FilterTable));
    return 1;
}

std::int32_t RadioControl::GetFilterTbl(std::int32_t index, std::int32_t band, void* nodes) {
    const HeldSlot s = Hold(index);
    if (!s || band < 4 || band > 7 || !nodes) return 0;
    // Only a simulated slot answers from the cache; a real receiver is asked on every call.
    if (s->simulated) {
        std::memcpy(nodes, s->filterTables[band - 4], sizeof(FilterTable));
        return 1;
    }
    FilterTable table{};
    std::uint64_t bytes = 0;
    if (!IsSuccess(lib_.Send(index, IOCTL_LXQ745_GET_FILTER_TABLE, nullptr, 0, &table,
                             sizeof table, &bytes)))
        return 0;
    std::memcpy(nodes, &table, sizeof table);
    return 1;
}

std::int32_t RadioControl::SetRefClock(std::int32_t index, std::uint32_t hz) {
    const HeldSlot s = Hold(index);
    if (!s) return 0;
    if (s->simulated) return 1;
    // A frequency of 0 selects the internal source with kRefClockKeepHz. Success needs both the
    // status and a non-zero ok in the answer.
    RefClockRequest req = hz ? RefClockRequest{1, kRefSourceExternal, hz}
                             : RefClockRequest{1, kRefSourceInternal, kRefClockKeepHz};
    RefClockRequest out{};
    return IsSuccess(
               lib_.Send(index, IOCTL_LXQ745_SET_REF_CLOCK, &req, sizeof req, &out, sizeof out)) &&
                   out.ok != 0
               ? 1
               : 0;
}

std::int32_t RadioControl::GetRefClock(std::int32_t index) {
    const HeldSlot s = Hold(index);
    if (!s) return -1;
    // A simulated receiver always reports the 20 MHz constant, whatever was set.
    if (s->simulated) return kSimulatedRefClockHz;
    RefClockRequest req{1, 0, 0}, out{};
    if (!IsSuccess(
            lib_.Send(index, IOCTL_LXQ745_GET_REF_CLOCK, &req, sizeof req, &out, sizeof out)))
        return -1;
    return static_cast<std::int32_t>(out.hz);
}

std::int32_t RadioControl::SetLedFlashPattern(std::int32_t index, std::int32_t pattern) {
    const HeldSlot s = Hold(index);
    if (!s) return 0;
    if (s->simulated) return 1;
    // Only the low 8 bits of the pattern are sent.
    const auto byte = static_cast<std::uint8_t>(pattern & 0xFF);
    return IsSuccess(lib_.Send(index, IOCTL_LXQ745_SET_LED_PATTERN, &byte, 1, nullptr, 0)) ? 1 : 0;
}

std::int32_t RadioControl::CodecSetGain(std::int32_t index, std::int32_t gain) {
    const HeldSlot s = Hold(index);
    // Refused with 0 while the codec stream runs, as the existing note on the line says; otherwise
    // the gain is an ordinary setting row.
    if (!s || lib_.Local(index).codecStreaming) return 0; // not while the stream runs
    return SetSetting(index, kCodecGain, gain);
}

// ---- State and measurement ----

std::int32_t RadioControl::GetLock(std::int32_t index, std::int32_t flag) {
    const HeldSlot s = Hold(index);
    if (!s) return 0;
    // A simulated receiver always reports 255.
    if (s->simulated) return 255;
    // The flag travels as the output length, 1 or 0, and the value comes back as the byte count.
    const auto value = GetValue(index, IOCTL_LXQ745_GET_LOCK, flag ? 1u : 0u);
    return value ? static_cast<std::int32_t>(*value) : 0;
}

std::int32_t RadioControl::IsBusy(std::int32_t index) {
    const HeldSlot s = Hold(index);
    // Answers 0 for a missing receiver, a simulated one, or a failed request.
    if (!s || s->simulated) return 0;
    const auto value = GetValue(index, IOCTL_LXQ745_IS_BUSY);
    return value ? static_cast<std::int32_t>(*value) : 0;
}

std::int32_t RadioControl::IsDeviceConnected(std::int32_t index) {
    RadioSlot* s = lib_.Lookup(index);
    if (!s) return 0;
    LocalRadio& local = lib_.Local(index);
    // Never wait: while a long request runs, the disconnected mark answers, from this process's
    // copy of it. The slot's mark is written under the device lock that the request holds, and
    // only this process, which has the receiver open, writes it. A receiver whose last request
    // timed out is gone as well, whichever thread's request it was.
    std::unique_lock lock(local.deviceLock, std::try_to_lock);
    if (!lock.owns_lock()) return local.notAnswering.load() || local.unplugged.load() ? 0 : 1;
    // A simulated slot answers from its disconnected mark, read under the lock.
    if (s->simulated) return s->disconnected ? 0 : 1;
    const auto value = GetValue(index, IOCTL_LXQ745_IS_CONNECTED);
    return value ? static_cast<std::int32_t>(*value) : 0;
}

// Callers check the index first. The device lock is taken directly here, not through Hold, and the
// level goes both into the slot and into this process's copy for the lock-free queries.
std::optional<std::int32_t> RadioControl::MeasureSignal(std::int32_t index) {
    RadioSlot& s = lib_.Slot(index);
    std::lock_guard lock(lib_.Local(index).deviceLock);
    if (s.simulated) {
        const std::int32_t level = SimulatedLevel();
        s.lastLevel = level;
        lib_.Local(index).lastLevel.store(level);
        return level;
    }
    const ValueRequest in{kMeasureFlags};
    std::int32_t level = 0;
    std::uint64_t bytes = 0;
    // The answer must be exactly the four bytes of a level; a shorter answer counts as a failure.
    if (!IsSuccess(lib_.Send(index, IOCTL_LXQ745_GET_SIGNAL_STRENGTH, &in, sizeof in, &level,
                             sizeof level, &bytes)) ||
        bytes != sizeof level)
        return std::nullopt;
    s.lastLevel = level;
    lib_.Local(index).lastLevel.store(level);
    return level;
}

std::int32_t RadioControl::GetRawSignalStrength(std::int32_t index) {
    if (!lib_.Lookup(index)) return -1;
    const auto level = MeasureSignal(index);
    // -1 when there is no receiver or the measurement failed; otherwise the level converted by
    // DbmToRaw.
    return level ? DbmToRaw(*level) : -1;
}

std::int32_t RadioControl::GetSignalStrengthDbm(std::int32_t index) {
    if (!lib_.Lookup(index)) return -1;
    return MeasureSignal(index).value_or(-1);
}

std::int32_t RadioControl::GetLastSsDbm(std::int32_t index) {
    // Never waits: this process's copy of the level, which the measuring thread writes beside
    // the slot's under the device lock.
    return Peek(index) ? lib_.Local(index).lastLevel.load() : -1;
}

std::int32_t RadioControl::GetLastRawSs(std::int32_t index) {
    // Converts this process's copy of the last level, so it never waits for the device lock.
    return Peek(index) ? DbmToRaw(lib_.Local(index).lastLevel.load()) : -1;
}

std::uint32_t RadioControl::GetInternalRssi(std::int32_t index) {
    const HeldSlot s = Hold(index);
    // Answers 0 for a missing or simulated receiver, a failed request, or an answer that is not
    // exactly four bytes.
    if (!s || s->simulated) return 0;
    const ValueRequest in{0};
    std::uint32_t out = 0;
    std::uint64_t bytes = 0;
    if (!IsSuccess(lib_.Send(index, IOCTL_LXQ745_GET_INTERNAL_RSSI, &in, sizeof in, &out,
                             sizeof out, &bytes)) ||
        bytes != sizeof out)
        return 0;
    return out;
}

std::int32_t RadioControl::GetDebug(std::int32_t index, void* record) {
    const HeldSlot s = Hold(index);
    if (!s || s->simulated || !record) return 0;
    // The device answers into the caller's record with an output length of 64, so the record must
    // hold 64 bytes.
    return IsSuccess(lib_.Send(index, IOCTL_LXQ745_GET_DEBUG, nullptr, 0, record, 64)) ? 1 : 0;
}

std::int32_t RadioControl::GetHw(std::int32_t index, void* buffer, std::uint32_t size) {
    const HeldSlot s = Hold(index);
    // The size must be at least that of TunerState. The caller's whole size is then passed on as
    // the output length.
    if (!s || size < sizeof(TunerState) || !buffer || s->simulated) return 0;
    return IsSuccess(lib_.Send(index, IOCTL_LXQ745_GET_HW, nullptr, 0, buffer, size)) ? 1 : 0;
}

std::int32_t RadioControl::GetHwInfo(std::int32_t index, void* buffer, std::uint32_t size) {
    const HeldSlot s = Hold(index);
    if (!s || size < sizeof(LX_Q7_HWINFO) || !buffer || s->simulated) return 0;
    return IsSuccess(lib_.Send(index, IOCTL_LXQ745_GET_HWINFO, nullptr, 0, buffer, size)) ? 1 : 0;
}

std::int32_t RadioControl::IsSpectrumInverted(std::int32_t index) {
    const HeldSlot s = Hold(index);
    // Answers 1 when no receiver is held, 0 for a simulated one, and otherwise what the receiver
    // answers now, or 0 when that read fails.
    if (!s) return 1;
    if (s->simulated) return 0;
    return lib_.ReadSpectrumInversion(index).value_or(0);
}

// Lock-free: a simulated slot answers 0; otherwise the result is the inversion this process last
// kept.
std::optional<std::int32_t> RadioControl::KeptSpectrumInversion(std::int32_t index) {
    return ReadCached(index, [&](const RadioSlot& s) {
        return LoadSlotField<std::uint32_t>(s, offsetof(RadioSlot, simulated)) != 0
                   ? 0
                   : lib_.Local(index).spectrumInverted.load();
    });
}

void RadioControl::KeepSpectrumInversion(std::int32_t index, std::uint32_t bit, std::uint32_t mixing) {
    // Only settings that affect the mixing change the inversion. An answered mixing word sets it
    // directly; otherwise the receiver is asked.
    if ((bit & MixingSettingBits()) == 0 || lib_.Slot(index).simulated) return;
    if ((mixing & kMixingAnswered) != 0)
        lib_.Local(index).spectrumInverted.store((mixing & kMixingMirrors) != 0 ? 1 : 0);
    else
        lib_.ReadSpectrumInversion(index); // an answer without the word (a set that carries none)
}

std::int32_t RadioControl::IsUsVersion(std::int32_t index) {
    SettleUnknown(index, kEepromImage);
    const auto capabilities = ReadCached(index, [](const RadioSlot& s) {
        return LoadSlotField<std::uint8_t>(s, offsetof(RadioSlot, eeprom) + offsetof(LX_Q7_EEPROM, capabilities));
    });
    // 1 when the capabilities cannot be read; otherwise whether kCapLockout is set.
    if (!capabilities) return 1;
    return (*capabilities & kCapLockout) ? 1 : 0;
}

// ---- EEPROM and calibration ----

std::int32_t RadioControl::ReadBands(std::int32_t index, std::uint32_t* edges) {
    SettleUnknown(index, kEepromImage);
    if (!edges) return 0;
    const auto image = ReadCached(index, [](const RadioSlot& s) {
        return LoadSlotField<LX_Q7_EEPROM>(s, offsetof(RadioSlot, eeprom));
    });
    if (!image) return 0;
    // The 32 bytes at kEepromBandEdgesOffset of a whole copy of the image, eight 32-bit edges.
    std::memcpy(edges, reinterpret_cast<const std::uint8_t*>(&*image) + kEepromBandEdgesOffset, 32);
    return 1;
}

std::int32_t RadioControl::WriteBands(std::int32_t index, const std::uint32_t* edges) {
    const HeldSlot s = Hold(index);
    if (!s || !edges) return 0;
    // A simulated receiver answers 1 without storing the edges.
    if (s->simulated) return 1;
    return WriteEepromBy(index, [&] {
               return lib_.Send(index, IOCTL_LXQ745_WRITE_BANDS, edges, 32, nullptr, 0);
           })
               ? 1
               : 0;
}

std::int32_t RadioControl::GetEeprom(std::int32_t index, void* image) {
    SettleUnknown(index, kEepromImage);
    if (!image) return 0;
    const auto copy = ReadCached(index, [](const RadioSlot& s) {
        return LoadSlotField<LX_Q7_EEPROM>(s, offsetof(RadioSlot, eeprom));
    });
    if (!copy) return 0;
    std::memcpy(image, &*copy, sizeof(LX_Q7_EEPROM));
    return 1;
}

std::int32_t RadioControl::WriteEeprom(std::int32_t index, std::uint32_t guard,
                                       std::uint32_t offset, std::uint32_t count,
                                       const void* data) {
    // The guard word must match, the count must lie in 1..255, and the data must be present.
    if (guard != kCalibGuardWord || count == 0 || count > 255 || !data) return 0;
    // A write that would run past the end would wrap onto address 0 and overwrite the band plan.
    if (offset >= kEepromSize || offset + count > kEepromSize) return 0;
    const HeldSlot s = Hold(index);
    if (!s || s->simulated) return 0;
    std::uint8_t buffer[kEepromSize];
    // The request is the offset as one byte followed by the data, count + 1 bytes in all, and the
    // answer has the same length.
    buffer[0] = static_cast<std::uint8_t>(offset);
    std::memcpy(buffer + 1, data, count);
    std::uint8_t out[kEepromSize];
    return WriteEepromBy(index, [&] {
               return lib_.Send(index, IOCTL_LXQ745_WRITE_EEPROM, buffer, count + 1, out, count + 1);
           })
               ? 1
               : 0;
}

std::int32_t RadioControl::WrCalib(std::int32_t index, const void* record) {
    if (!record) return 0;
    LX_Q7_CALIB calib;
    std::memcpy(&calib, record, sizeof calib);
    // Two guard words are accepted here, where WriteEeprom and WrCalib2 take only the first.
    if (calib.guard != kCalibGuardWord && calib.guard != kCalibGuardWordAlt) return 0;
    const HeldSlot s = Hold(index);
    if (!s) return 0;
    if (s->simulated) {
        auto* raw = reinterpret_cast<std::uint8_t*>(&s->eeprom);
        // Words 0..3 and 5 are kept; words 4, 6 and 7 are not stored for a simulated receiver.
        for (int w : {0, 1, 2, 3, 5}) {
            const std::uint16_t word = calib.words[w];
            // A zero word leaves the cached word as it was, so a record of zeros changes nothing.
            if (word != 0) {
                const SlotSeqlock::Write write(lib_.Local(index).seqlock);
                StoreSlotBytes(raw + kEepromCalibWordsOffset + 2 * w, &word, 2);
            }
        }
        if (calib.referenceHz != 0) {
            const SlotSeqlock::Write write(lib_.Local(index).seqlock);
            StoreSlotField<std::uint32_t>(*s, offsetof(RadioSlot, eeprom) + offsetof(LX_Q7_EEPROM, refClockInternalHz),
                                          calib.referenceHz);
        }
        return 1;
    }
    return WriteEepromBy(index, [&] {
               return lib_.Send(index, IOCTL_LXQ745_WRITE_CALIB, &calib, sizeof calib, nullptr, 0);
           })
               ? 1
               : 0;
}

std::int32_t RadioControl::WrCalib2(std::int32_t index, std::uint32_t guard, std::uint32_t value) {
    if (guard != kCalibGuardWord) return 0;
    const HeldSlot s = Hold(index);
    if (!s) return 0;
    const auto byte = static_cast<std::uint8_t>(value & 0xFFu);
    if (s->simulated) {
        const SlotSeqlock::Write write(lib_.Local(index).seqlock);
        StoreSlotField<std::uint8_t>(*s, offsetof(RadioSlot, eeprom) + offsetof(LX_Q7_EEPROM, if1ManualGain), byte);
        return 1;
    }
    // The device's gain first, as its own setting; only the EEPROM write decides the result.
    // The gain goes into the device's copy of the EEPROM as well, which the image is read from:
    // a gain that may still be taken leaves the image unknown with it.
    LocalRadio& local = lib_.Local(index);
    // SetSetting's result otherwise plays no part in the answer.
    if (!SetSetting(index, kIf1ManGain, byte) && local.lateSet.setting == kIf1ManGainSetting)
        NoteUnanswered(index, kIf1ManGainSetting | kEepromImage, false);
    CalibByteRequest req{kCalibGuardWord, byte, {}}, out{};
    return WriteEepromBy(index, [&] {
               return lib_.Send(index, IOCTL_LXQ745_WRITE_CALIB2, &req, sizeof req, &out, sizeof out);
           })
               ? 1
               : 0;
}

// A lock-free copy of the slot's path field, with its last byte forced to NUL.
std::optional<RadioControl::DevicePath> RadioControl::ReadPath(std::int32_t index) {
    auto path = ReadCached(index, [](const RadioSlot& s) {
        DevicePath copy;
        LoadSlotBytes(s.devicePath, copy.data(), kDevicePathSize);
        return copy;
    });
    if (path) path->back() = '\0'; // a field filled to its end is cut one short
    return path;
}

std::int32_t RadioControl::GetPath(std::int32_t index, char* buffer, std::uint32_t length) {
    if (!buffer) return 0;
    const auto path = ReadPath(index);
    if (!path) return 0;
    const std::size_t n = std::strlen(path->data()) + 1;
    // The length must count the NUL: a 12-character path needs a length of 13, and a shorter
    // buffer gets 0 with nothing copied.
    if (length < n) return 0;
    std::memcpy(buffer, path->data(), n);
    return 1;
}

const char* RadioControl::GetPath2(std::int32_t index) {
    // The answer must outlive the call, and the slot's field may change under a caller that
    // reads it later: it is the library's own copy of the receiver's path. (Not a thread-local
    // copy: the library is loaded and unloaded by name, and an unloaded library's thread-local
    // blocks stay behind in every thread's tables.)
    const auto path = ReadPath(index);
    if (!path) return nullptr;
    const std::lock_guard lock(pathCopiesLock_);
    // One copy per index, index 1 using the first. The copy is rewritten only when the path
    // differs, so a pointer handed out earlier reads the same text until the slot's path changes.
    DevicePath& copy = pathCopies_[static_cast<std::size_t>(index - 1)];
    if (copy != *path) copy = *path;
    return copy.data();
}

} // namespace lxq::api
