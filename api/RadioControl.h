#pragma once
// The control exports: settings, tuning (waiting, asynchronous, pipelined), measurement, EEPROM
// and calibration. Get exports of settings answer from the slot's cache; set exports send one
// device-control request under the receiver's device lock and cache the value only on success;
// a simulated receiver answers everything from the cache. Every setting export is its row of
// SettingTable.h carried by SetSetting and GetSetting, and every request that changes what the
// cache holds (a setting, the frequency by any tuning export, the EEPROM) ends in AfterRequest:
// one that went unanswered leaves it unknown until its late answer says whether it ran.

#include "api/RadioLibrary.h"
#include "api/SettingTable.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace lxq::api {

class RadioControl {
public:
    explicit RadioControl(RadioLibrary& library) : lib_(library) {}

    // Every export that tunes the receiver, as one call each: tunes receiver `index` to `hz` the
    // way the export does (a pipelined measurement queues `hz` first; the wait for an
    // asynchronous tuning starts it first) and says whether the export reported success. Each
    // sets the frequency row of SettingTable.h through SetFrequencyBy.
    struct TuningExport {
        const char* name;
        bool (*tune)(RadioControl&, std::int32_t index, std::uint32_t hz);
    };
    static const std::array<TuningExport, 5> kTuningExports;

    std::int32_t SetFrequency(std::int32_t index, std::uint32_t hz);
    std::uint64_t GetFrequency(std::int32_t index);
    std::int32_t SetFreqAsync(std::int32_t index, std::uint32_t hz);
    std::int32_t WaitFreqAsync(std::int32_t index);
    std::int32_t SetFreqPipelined(std::int32_t index, std::uint32_t hz, std::int32_t now,
                                  std::uint32_t dwell);
    std::int32_t GetSSPipelined(std::int32_t index, std::int32_t* level, std::int32_t* raw,
                                std::uint32_t* low, std::uint32_t* high);

    std::int32_t SetPower(std::int32_t index, std::int32_t on);
    std::int32_t GetPower(std::int32_t index);
    std::int32_t SetAtten(std::int32_t index, std::int32_t on);
    std::int32_t GetAtten(std::int32_t index);
    std::int32_t SetAgc(std::int32_t index, std::int32_t mode);
    std::int32_t GetAgc(std::int32_t index);
    std::int32_t SetIfGain(std::int32_t index, std::int32_t gain);
    std::int32_t GetIfGain(std::int32_t index);
    std::int32_t SetRfAmp(std::int32_t index, std::int32_t state);
    std::int32_t GetRfAmp(std::int32_t index);
    std::int32_t SetFmw(std::int32_t index, std::int32_t state);
    std::int32_t GetFmw(std::int32_t index);
    std::int32_t SetPllSpeed(std::int32_t index, std::int32_t option);
    std::int32_t GetPllSpeed(std::int32_t index);
    std::int32_t SetIf1ManGain(std::int32_t index, std::int32_t gain);
    std::int32_t GetIf1ManGain(std::int32_t index);
    std::int32_t SetIf2Frequency(std::int32_t index, std::int32_t hz);
    std::int32_t GetIf2Frequency(std::int32_t index);
    std::int32_t SetFilterVal(std::int32_t index, std::int32_t value);
    std::uint32_t GetFilterVal(std::int32_t index);
    std::int32_t SetFilterTbl(std::int32_t index, std::int32_t band, const void* nodes);
    std::int32_t GetFilterTbl(std::int32_t index, std::int32_t band, void* nodes);
    std::int32_t SetRefClock(std::int32_t index, std::uint32_t hz);
    std::int32_t GetRefClock(std::int32_t index);
    std::int32_t SetLedFlashPattern(std::int32_t index, std::int32_t pattern);
    std::int32_t CodecSetGain(std::int32_t index, std::int32_t gain);

    std::int32_t GetLock(std::int32_t index, std::int32_t flag);
    std::int32_t IsBusy(std::int32_t index);
    std::int32_t IsDeviceConnected(std::int32_t index);
    std::int32_t GetRawSignalStrength(std::int32_t index);
    std::int32_t GetSignalStrengthDbm(std::int32_t index);
    std::int32_t GetLastSsDbm(std::int32_t index);
    std::int32_t GetLastRawSs(std::int32_t index);
    std::uint32_t GetInternalRssi(std::int32_t index);
    std::int32_t GetDebug(std::int32_t index, void* record);
    std::int32_t GetHw(std::int32_t index, void* buffer, std::uint32_t size);
    std::int32_t GetHwInfo(std::int32_t index, void* buffer, std::uint32_t size);
    std::int32_t IsSpectrumInverted(std::int32_t index);
    // The inversion as the receiver last answered it (0 for a demonstration receiver), kept by
    // the threads that change the mixing: never a request, never the device lock. Empty when the
    // receiver is not open here.
    std::optional<std::int32_t> KeptSpectrumInversion(std::int32_t index);
    // The second IF as cached, never waiting. Empty when the receiver is not open here.
    std::optional<std::uint32_t> CachedSecondIf(std::int32_t index) {
        return ReadCached(index, [](const RadioSlot& s) {
            return LoadSlotField<std::uint32_t>(s, offsetof(RadioSlot, if2Frequency));
        });
    }
    std::int32_t IsUsVersion(std::int32_t index);

    std::int32_t ReadBands(std::int32_t index, std::uint32_t* edges);
    std::int32_t WriteBands(std::int32_t index, const std::uint32_t* edges);
    std::int32_t GetEeprom(std::int32_t index, void* image);
    std::int32_t WriteEeprom(std::int32_t index, std::uint32_t guard, std::uint32_t offset,
                             std::uint32_t count, const void* data);
    std::int32_t WrCalib(std::int32_t index, const void* record);
    std::int32_t WrCalib2(std::int32_t index, std::uint32_t guard, std::uint32_t value);
    std::int32_t GetPath(std::int32_t index, char* buffer, std::uint32_t length);
    const char* GetPath2(std::int32_t index);

    // Every setting export, by the setting's row: the set export's 1/0, and the get export's
    // answer (the row's `none` without a receiver or without the setting fitted).
    std::int32_t SetSetting(std::int32_t index, const SettingRow& row, std::int32_t value) {
        return Apply(index, row, value, false);
    }
    std::int64_t GetSetting(std::int32_t index, const SettingRow& row);
    // Reads the EEPROM image again when a write that may have run left it unknown, never
    // waiting (for the description records, which the library builds from the image).
    void SettleEepromImage(std::int32_t index) { SettleUnknown(index, kEepromImage); }
    // A receiver that returned after a removal: the cached value of every reapplied row is sent
    // again, whatever the cache holds (device lock held or taken).
    void ApplyCache(std::int32_t index);

    // The level now in tenths of dBm (device lock held or taken); nullopt when the device's
    // measurement failed, so that a failure never reads as a signal.
    std::optional<std::int32_t> MeasureSignal(std::int32_t index);

private:
    // The slot of a receiver this process has open, with its device lock taken: the slot's cached
    // fields are read and written only so, because the device-change thread rewrites them under
    // that lock. Empty when the receiver is not open here.
    class HeldSlot {
    public:
        HeldSlot() = default;
        HeldSlot(RadioSlot& slot, plat::sys::RecursiveMutex& lock) : slot_(&slot), lock_(lock) {}
        explicit operator bool() const { return slot_ != nullptr; }
        RadioSlot* operator->() const { return slot_; }
        RadioSlot& operator*() const { return *slot_; }

    private:
        RadioSlot* slot_ = nullptr;
        std::unique_lock<plat::sys::RecursiveMutex> lock_;
    };
    HeldSlot Hold(std::int32_t index);
    // The slot for an export that only reads the cache: no lock, so a request that waits on the
    // receiver never holds it up. Each field is read once; a change under way may or may not be
    // seen, as with any answer from a cache.
    const RadioSlot* Peek(std::int32_t index);
    // Reads the cache of a receiver open here without its device lock, whole: `read` reads the
    // slot through LoadSlotField/LoadSlotBytes and is repeated while a write meets it
    // (SlotSeqlock). Empty when the receiver is not open here.
    template <typename ReadFn>
    auto ReadCached(std::int32_t index, ReadFn read)
        -> std::optional<decltype(read(std::declval<const RadioSlot&>()))> {
        const RadioSlot* slot = Peek(index);
        if (!slot) return std::nullopt;
        return lib_.Local(index).seqlock.Read([&] { return read(*slot); });
    }
    using DevicePath = std::array<char, kDevicePathSize>;
    std::optional<DevicePath> ReadPath(std::int32_t index);
    // Keeps `value` in the row's field (device lock held), one write for the lock-free readers.
    void Store(std::int32_t index, const SettingRow& row, std::uint64_t value);

    // A set of a row's setting; `force` sends it even when the cache holds the value (a returning
    // receiver). A tuning row tunes with the waiting tuning.
    std::int32_t Apply(std::int32_t index, const SettingRow& row, std::int32_t value, bool force);
    // The waiting tuning (SetFrequency); `force` as above.
    std::int32_t Tune(std::int32_t index, std::uint32_t hz, bool force);
    // The frequency row's set for every tuning export (device lock held through `slot`): the
    // late request settled, a known unchanged frequency skipped when `skipUnchanged`, the
    // export's request sent by `send` (its status; `taken` whether the receiver took it, `mixing`
    // its answer's mixing word), the rule after the request, and `hz` cached.
    template <typename SendFn>
    bool SetFrequencyBy(std::int32_t index, const HeldSlot& slot, std::uint32_t hz, bool skipUnchanged, SendFn send);
    // A tuning's request: its status, in `taken` whether the receiver took it, and in `mixing`
    // the answer's mixing word (0 from a host that writes none).
    NtStatus SendFrequency(std::int32_t index, std::uint32_t hz, std::uint32_t flags, bool& taken,
                           std::uint32_t& mixing);
    NtStatus SendPipelined(std::int32_t index, const PipelinedTuneRequest& req, PipelinedTuneResult& out,
                           bool& taken, std::uint32_t& mixing);
    // The row's set request with `value` (device lock held): its status, in `taken` whether the
    // receiver's answer says it took the value, and in `mixing` the answer's mixing word if any.
    NtStatus SendSet(std::int32_t index, const SettingRow& row, std::int32_t value, bool& taken,
                     std::uint32_t& mixing);
    // The one rule after a request that changes what the cache holds of `bit` (a setting, the
    // frequency by any of its tuning exports, or the EEPROM image), device lock held: true when
    // the receiver took it, which makes it known. Refused or not sent, the receiver kept what it
    // held (the cache is left as it is). Unanswered for the whole time-out, the request may
    // still be carried out (it was under way in the host when the cancel came): `bit` is not
    // known until the late answer says whether it ran, and the next set is sent whatever the
    // cache holds, nor what the receiver changes with it. Taken, the rows the receiver changed
    // with it are read back, and a set that changes the mixing keeps the inversion from `mixing`,
    // its answer's mixing word (asked for when the answer carried none).
    bool AfterRequest(std::int32_t index, std::uint32_t bit, NtStatus status, bool taken,
                      std::uint32_t mixing = 0);
    // An EEPROM write sent by `send` (device lock held) under the same rule; once it ran (at once
    // or, unanswered, when its late answer comes), the whole image is read again into the slot.
    template <typename SendWrite>
    bool WriteEepromBy(std::int32_t index, SendWrite send);
    // A request about `bits` went unanswered (device lock held): they are unknown until its late
    // answer; `readAnyway` reads them then whatever the outcome.
    void NoteUnanswered(std::int32_t index, std::uint32_t bits, bool readAnyway);
    // Whether `bit` is known: only a known value may be skipped as unchanged.
    bool Known(std::int32_t index, std::uint32_t bit);
    // Settles a request that went unanswered, once its late answer has come (device lock held):
    // cancelled or refused, the cache held the truth all along; carried out, the receiver is
    // asked what it holds now. Taking the late answer in costs a connection question, which the
    // host answers at once in every state; a receiver asleep is never waited for.
    void Settle(std::int32_t index);
    // The same for a get export, which never waits: only when `bit` is unknown and the device
    // lock is free.
    void SettleUnknown(std::int32_t index, std::uint32_t bit);
    // After the receiver took or answered `bit`: one that changes its mixing (the rows marked so:
    // the frequency, the second IF, FM-wide) keeps the inversion the answer's mixing word gives,
    // or asks for it when there is none (device lock held). The tunings' answers carry the word,
    // so that a tuning stays one request.
    void KeepSpectrumInversion(std::int32_t index, std::uint32_t bit, std::uint32_t mixing = 0);
    // Reads what `bit` stands for from the receiver into the cache; known again when it answers.
    void ReadBack(std::int32_t index, std::uint32_t bit);
    // A get request whose value is the completion's byte count.
    std::optional<std::uint64_t> GetValue(std::int32_t index, std::uint32_t code,
                                          std::uint32_t outLength = 0);

    RadioLibrary& lib_;
    // GetPath2's answers, one per receiver, which outlive the call; rewritten only when the path
    // changed, so that a caller still reading an earlier answer reads the same bytes.
    std::mutex pathCopiesLock_;
    std::array<DevicePath, kRadioCount> pathCopies_{};
};

} // namespace lxq::api
