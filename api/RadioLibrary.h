#pragma once
// The library's per-process core: the receiver table shared with the other programs
// (ReceiverTable, which grants each call its access), the process's local state per receiver,
// the device provider; load and unload, receiver lookup, probing, listing, description records,
// opening and closing. The rules over the table are one function each: Probe (who asks which
// receivers, holding what), ListRadios (what a listing asks again and waits for),
// OpenWaitingForProbe (when an open waits for another program's probe), AfterForkInChild (what a
// forked child holds).

#include "api/DeviceProvider.h"
#include "api/ForkedChild.h"
#include "api/LocalRadio.h"
#include "api/ReceiverTable.h"
#include "api/SharedRadioTable.h"

#include <array>
#include <chrono>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lxq::api {

inline constexpr const char* kClockCalibrationSection = "ClockCalibration";
// Status of a request to a slot that has no open device.
inline constexpr NtStatus kStatusNoDevice = 0xC0000008;
// Status of a request that was not sent because an earlier one on the same device is still
// unanswered: a failure that changed nothing in the receiver.
inline constexpr NtStatus kStatusNotSent = 0xC0000184;

class RadioLibrary {
public:
    struct Options {
        std::unique_ptr<DeviceProvider> devices; // null: the driver channel
        std::string configPath;                  // empty: <Documents>/Talvenor/Q745/LXQ745.INI
    };

    // Loading: attaches to (and, as the first process, initialises) the shared table.
    explicit RadioLibrary(Options options);
    // Unloading: closes this process's receivers and detaches.
    ~RadioLibrary();
    RadioLibrary(const RadioLibrary&) = delete;
    RadioLibrary& operator=(const RadioLibrary&) = delete;

    bool Loaded() const { return table_.Mapped(); }
    // True when this process found the table new (or left by dead processes) and built it.
    bool InitialisedTable() const { return initialisedTable_; }
    // This process as the table names a slot's owner (a forked child's own id in the child).
    std::uint32_t ProcessId() const { return table_.Self(); }
    const std::string& ConfigPath() const { return configPath_; }
    DeviceProvider& Devices() { return *devices_; }

    // The slot of receiver `index` when this process has it open, else null. Never waits.
    RadioSlot* Lookup(std::int32_t index);
    RadioSlot& Slot(std::int32_t index) { return table_.Slot(index); }
    LocalRadio& Local(std::int32_t index) { return *local_[static_cast<std::size_t>(index - 1)]; }
    SharedRadioTable& Table() { return table_.Shared(); }
    // The table for one call, within plat::sys::kLockWaitBound in all; each take (first or
    // again) frees the slots of processes that no longer exist and settles what this process
    // could not write to the table while it was held elsewhere. Check Held(): when the lock
    // stayed taken the holder is named in the debug output and the caller fails as its export
    // says. Every wait for the table goes through a grant.
    ReceiverTable::Grant LockTable() { return table_.Take(); }

    // One device-control request on the slot's open device (the caller holds the device lock).
    // A request that goes unanswered for the whole time-out (plat::sys::kStatusRequestTimedOut)
    // is cancelled in the host where it has not run yet, and noted in unansweredRequest; one that
    // is not sent because an earlier one is still unanswered fails with kStatusNotSent.
    NtStatus Send(std::int32_t index, std::uint32_t code, const void* in, std::uint32_t inLength,
                  void* out, std::uint32_t outLength, std::uint64_t* bytes = nullptr,
                  std::uint64_t inPointerValue = 0);
    // Keeps the slot's not-answering mark by the outcome of a request on its open device: a
    // time-out sets it, any answer clears it.
    void NoteAnswer(std::int32_t index, NtStatus status);
    // Whether the late answer of the slot's request `id` has come, with its status.
    bool LateAnswer(std::int32_t index, std::uint32_t id, NtStatus* status);
    // Reads the device's EEPROM image into the slot, which keeps its copy when the request fails.
    NtStatus ReadEeprom(std::int32_t index);
    // Asks the receiver whether its mixing mirrors the spectrum and keeps the answer in
    // Local(index).spectrumInverted (device lock held); a failed request leaves it as it was.
    // Answers the bit, or nullopt when the request failed.
    std::optional<std::int32_t> ReadSpectrumInversion(std::int32_t index);
    // Requests sent by the calling thread so far (to any receiver): the audio thread's share is
    // none.
    static std::uint64_t RequestsOnThisThread();

    std::int64_t ListRadios(void* buffer, std::size_t bufferSize, std::size_t recordSize);
    std::int32_t GetInfo(std::int32_t index, void* record);
    // Both opens wait for another program's probe of the receivers, at most ProbeWaitBound():
    // then the probe's holder is named in the debug output and the open fails.
    std::int32_t Open(const char* serial);
    static std::chrono::milliseconds ProbeWaitBound();
    std::int32_t OpenRadioDevice(std::int32_t index);
    std::int32_t CloseRadioDevice(std::int32_t index);
    // The open worker, called with the call's grant held. The table is given back while the
    // device is asked (the slot stays held for this process), so a receiver that does not answer
    // never holds up the other processes.
    bool OpenDeviceSlot(std::int32_t index, ReceiverTable::Grant& grant);
    void CloseDeviceSlot(std::int32_t index);
    // Opens the slot's device and runs the post-open initialisation, with `readBack` also reading
    // the receiver's settings into the cache. Takes the device lock, never the table; the caller
    // holds the slot (Claim, or an open slot being reconnected).
    bool ConnectDevice(std::int32_t index, bool readBack);
    // Holds a free slot for this process while its device is opened outside the table lock, and
    // gives it back (both under the table lock).
    void Claim(std::int32_t index);
    void Unclaim(std::int32_t index);
    // Ends the hold of a reconnected slot at the next table lock, when the table stayed taken at
    // the reconnection's end.
    void EndReconnectionLater(std::int32_t index) { table_.ReconnectionEndsLater(index); }
    // Shows the mismatch warning that an open left, without holding the table.
    void ShowPendingWarning();

    // A slot no process holds any more and whose device is gone: demonstration receiver again.
    void MakeFreeSimulated(std::int32_t index);
    // Stops the codec stream of a slot without a request to the device (removal, close).
    void StopCodec(std::int32_t index, bool sendStop);

private:
    void Enumerate(const std::vector<std::string>& paths);
    // Asks the receivers of the free slots among `candidates` for their description and
    // settings, each slot held for this process while it is asked and given back right after,
    // without the table; a load's probe under the probe's mark (waited for at most `markWait`),
    // a listing's (nullopt) without it. Returns with the table given back; false when its lock
    // stayed taken on the way (the rest is given back at the next lock).
    bool Probe(ReceiverTable::Grant& grant, const std::vector<std::int32_t>& candidates,
               std::optional<std::chrono::milliseconds> markWait);
    // Opens the first of `candidates` that opens (the table held); when none did and
    // `maybeProbed` says another program's probe may hold or not have read the receiver, waits
    // for that probe at most ProbeWaitBound() and looks once more.
    std::int32_t OpenWaitingForProbe(const std::function<std::vector<std::int32_t>()>& candidates,
                                     const std::function<bool()>& maybeProbed);
    // Whether the slot is a real receiver whose description was never read (it has not answered
    // since the table was built), and whether another process holds one such (its probe).
    bool Unread(std::int32_t index);
    bool ProbedElsewhere();
    // At each take of the table: ended owners' slots freed, this process's notes settled.
    void Settle();
    // Frees the slots of processes that ended; with `ownToo`, this process's as well (at load,
    // when it holds none yet).
    void ReclaimAbandonedSlots(bool ownToo = false);
    // What a close, an open or a probe leaves for the table when its lock stayed taken: this
    // process lets go of its own part at once (device, scan thread, codec stream) and the table
    // takes the note at the next lock (table locked). A process that ends first leaves its slots
    // to ReclaimAbandonedSlots.
    void CloseWithoutTable(std::int32_t index);
    // The table's part of one close of a slot this process holds (table locked).
    void ReleaseSlot(std::int32_t index);
    // Gives back a slot claimed for an open or a probe that did not end open (table locked).
    void AbandonClaim(std::int32_t index);
    void CloseLink(std::int32_t index);
    // Brings Local(index).held up to date with the table (under the exclusion mutex).
    void NoteHeld(std::int32_t index);
    // In the child of a fork(), while it has one thread.
    void AfterForkInChild();

    std::string configPath_;
    std::unique_ptr<DeviceProvider> devices_;
    ReceiverTable table_;
    bool initialisedTable_ = false;
    std::atomic<bool> mismatchWarning_{false};
    // One per slot; a forked child puts in new ones (the parent's locks and threads are in the old).
    std::array<std::unique_ptr<LocalRadio>, kRadioCount> local_;
    std::unique_ptr<ForkHandler> fork_;
};

} // namespace lxq::api
