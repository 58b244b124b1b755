#include "api/RadioLibrary.h"

#include "api/RadioInfo.h"
#include "api/SettingTable.h"
#include "api/SimulatedEeprom.h"
#include "api/SlotField.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/DeviceChannel.h"
#include "platform/sys/KnownFolders.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Process.h"
#include "platform/sys/ProfileFile.h"
#include "platform/sys/ThreadCounters.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace lxq::api {
namespace {

constexpr const char* kMismatchText =
    "Mismatched LXQ745 driver detected.\nPlease be sure both driver and API are from the same "
    "release.";
constexpr const char* kMismatchCaption = "LXQ745 API";


bool ValidIndex(std::int32_t index) { return index >= 1 && index <= kRadioCount; }

// The libraries alive in this process: one in a program (the exported library's), several only
// where tests load their own, each on a table of its own.
std::atomic<int> g_librariesAlive{0};

std::string DefaultConfigPath() {
    return plat::sys::DocumentsFolder() + "/Talvenor/Q745/LXQ745.INI";
}

} // namespace

RadioLibrary::RadioLibrary(Options options)
    : configPath_(options.configPath.empty() ? DefaultConfigPath() : options.configPath),
      devices_(options.devices ? std::move(options.devices) : MakeChannelDeviceProvider()),
      table_([this] { Settle(); }) {
    for (auto& local : local_) local = std::make_unique<LocalRadio>();
    const bool onlyLibraryHere = g_librariesAlive.fetch_add(1) == 0;
    if (!table_.LockUsable()) {
        // A lock that is not the user's own is never used: the library does not load (the lock
        // told the reason already).
        plat::sys::OutputDebugText("LXQ745API: the receiver table's lock cannot be used; no receiver is available");
        return;
    }
    // Asked before the table is locked: a host that does not answer must not hold up every
    // other process that loads the library.
    const std::vector<std::string> present = devices_->List();
    auto grant = table_.Take();
    if (!grant.Held()) {
        plat::sys::OutputDebugText("LXQ745API: the receiver table's lock stayed taken; no receiver is available");
        return;
    }
    std::string refusal;
    const ReceiverTable::Attached attached = table_.Attach(grant, refusal);
    if (attached == ReceiverTable::Attached::kRefused) {
        // Refuse to load: every export answers "no receiver".
        plat::sys::OutputDebugText("LXQ745API: the receiver table is not used: " + refusal +
                                   "; no receiver is available");
        return;
    }
    initialisedTable_ = attached == ReceiverTable::Attached::kBuilt;
    if (initialisedTable_) {
        Enumerate(present);
        // Every receiver is asked for its description now, the table given back meanwhile.
        // Waited for, not only tried once: others hold the probe's mark for moments (a look
        // whether a probe runs, a new program tidying the lock's name), and a probe left unmarked
        // by one of them sends a program started together with this one away without its
        // receiver.
        std::vector<std::int32_t> all;
        for (std::int32_t i = 1; i <= kRadioCount; ++i)
            if (!Slot(i).simulated) all.push_back(i);
        Probe(grant, all, plat::sys::kLockWaitBound);
    } else {
        // Slots marked for this process before its load are what an earlier load of the library
        // in it could not give back (its unload found the table's lock taken): the table knows
        // their owner by process id, and no other library of this process holds them now.
        ReclaimAbandonedSlots(onlyLibraryHere);
    }
    fork_ = std::make_unique<ForkHandler>([this] { AfterForkInChild(); });
}

RadioLibrary::~RadioLibrary() {
    struct Gone {
        ~Gone() { g_librariesAlive.fetch_sub(1); }
    } gone;
    fork_.reset();
    // Stop hearing of devices before taking the mutex: a notice being handled takes it too.
    devices_->StopWatching();
    if (!Loaded()) return;
    auto grant = table_.Take();
    if (!grant.Held()) {
        // The process still lets go of everything it holds itself; the table keeps its slots
        // marked until it ends, when the next holder of the lock reclaims them, or until it loads
        // the library again. Not sooner: the table knows a slot's owner by its process id only,
        // and another program cannot tell a live process that let go of the library from one
        // that still uses it, so freeing its slots could hand a receiver in use to another.
        for (std::int32_t i = 1; i <= kRadioCount; ++i) {
            if (!Local(i).held.load()) continue;
            StopCodec(i, true);
            Local(i).StopScan();
            CloseLink(i);
            Local(i).scanStep.reset();
            Local(i).held.store(false);
        }
        plat::sys::OutputDebugText("LXQ745API: the receiver table's lock stayed taken; this program's receivers are closed "
                                   "and the table frees them when the program ends or loads the library again");
        table_.Forget();
        return;
    }
    for (std::int32_t i = 1; i <= kRadioCount; ++i) {
        if (!table_.Mine(i)) continue;
        // Give every receiver of this process back, simulated ones too, so that no slot stays
        // held by a process that is gone and no scan thread outlives the library.
        table_.SetOpenCount(i, 1);
        CloseRadioDevice(i);
        if (!table_.Free(i)) {
            Local(i).StopScan();
            CloseLink(i);
            table_.SetOpenCount(i, 0);
            NoteHeld(i);
        }
    }
    table_.Detach(grant);
}

void RadioLibrary::AfterForkInChild() {
    // The parent's receivers, connections and threads stay the parent's: the child starts with
    // none of them (its calls on the parent's indexes find no receiver) and never touches what
    // it inherited of them, at its exit neither. Its own opens, made from now on, are noted
    // with its own process id, and its end frees them as any program's.
    table_.AfterForkInChild();
    for (auto& local : local_) {
        if (local->link) local->link->LeaveToParent();
        KeepInChild(std::shared_ptr<LocalRadio>(std::move(local)));
        local = std::make_unique<LocalRadio>();
    }
    if (std::unique_ptr<DeviceProvider> own = devices_->AfterForkInChild()) {
        KeepInChild(std::shared_ptr<DeviceProvider>(std::move(devices_)));
        devices_ = std::move(own);
    }
    mismatchWarning_.store(false);
}

void RadioLibrary::Enumerate(const std::vector<std::string>& paths) {
    for (std::int32_t i = 1; i <= kRadioCount; ++i) {
        RadioSlot& slot = Slot(i);
        slot.simulated = 1;
        slot.eeprom = SimulatedEeprom();
        slot.deviceHandle = kNoDeviceHandle;
        StoreSlotField<std::uint32_t>(slot, offsetof(RadioSlot, if2Frequency), kIf2AfterOpenHz);
    }
    for (std::size_t k = 0; k < paths.size() && k < kRadioCount; ++k) {
        // A path that does not fit the slot's field leaves the slot simulated.
        if (paths[k].empty() || paths[k].size() >= kDevicePathSize) continue;
        RadioSlot& slot = Slot(static_cast<std::int32_t>(k + 1));
        std::memset(slot.devicePath, 0, kDevicePathSize);
        std::memcpy(slot.devicePath, paths[k].data(), paths[k].size());
        slot.simulated = 0;
    }
}

bool RadioLibrary::Probe(ReceiverTable::Grant& grant, const std::vector<std::int32_t>& candidates,
                         std::optional<std::chrono::milliseconds> markWait) {
    // The probe fills the EEPROM copy and the cached settings of each receiver asked. Its slots
    // are held meanwhile, so that no other process opens them, but the table is not: a receiver
    // that does not answer must not hold up the other processes. Each slot is given back as soon
    // as its receiver has answered (or not), so a receiver that does not answer holds up its own
    // slot only. A load's probe is marked: it holds receivers that answer, and whoever finds one
    // of them held can tell that it is free again soon (a probe), not open in another program,
    // and wait. A listing's is not: it holds only receivers that never answered, which nobody
    // lists, and a program that lists in a loop would otherwise keep the others waiting.
    std::vector<std::int32_t> probed;
    for (const std::int32_t i : candidates) {
        if (!table_.Free(i)) continue;
        Claim(i);
        probed.push_back(i);
    }
    // Taken holding the table, so only ever tried: the mark's holders take the table after it.
    const bool marked = !probed.empty() && markWait && table_.MarkProbe(*markWait);
    grant.Release();
    bool relocked = true;
    for (const std::int32_t i : probed) {
        if (relocked) {
            if (ConnectDevice(i, true)) CloseLink(i);
            Local(i).scanStep.reset();
            relocked = grant.Retake();
        }
        if (relocked) {
            Unclaim(i);
            grant.Release();
        } else {
            // Given back at the next lock, unasked when the table stayed taken before its turn.
            table_.ClaimEndsLater(i);
        }
    }
    if (marked) table_.UnmarkProbe();
    ShowPendingWarning();
    return relocked;
}

void RadioLibrary::Claim(std::int32_t index) {
    table_.Claim(index);
    Local(index).opening = true;
    Local(index).removedWhileOpening = false;
}

void RadioLibrary::Unclaim(std::int32_t index) {
    table_.Unclaim(index);
    Local(index).opening = false;
    NoteHeld(index);
}

void RadioLibrary::Settle() {
    ReclaimAbandonedSlots();
    for (std::int32_t i = 1; i <= kRadioCount; ++i) {
        const ReceiverTable::Noted noted = table_.TakeNotes(i);
        if (noted.claimEnds) AbandonClaim(i);
        if (noted.reconnectionEnds) {
            Local(i).opening = false;
            Local(i).removedWhileOpening = false;
        }
        for (std::int32_t n = noted.closes; n > 0; --n) ReleaseSlot(i);
    }
}

void RadioLibrary::CloseWithoutTable(std::int32_t index) {
    LocalRadio& local = Local(index);
    // Closes not yet noted count as done: only the last one lets go of the device.
    const std::int32_t open = table_.OpenCount(index) - table_.ClosesNoted(index);
    if (open <= 1) {
        StopCodec(index, true);
        local.StopScan();
        CloseLink(index);
        local.held.store(false, std::memory_order_release);
    }
    table_.CloseLater(index);
    plat::sys::OutputDebugText("LXQ745API: receiver " + std::to_string(index) +
                               " is closed in this program; the receiver table's lock stayed taken, so the table notes it later");
}

void RadioLibrary::AbandonClaim(std::int32_t index) {
    LocalRadio& local = Local(index);
    local.opening = false;
    local.scanStep.reset();
    Unclaim(index);
    if (local.removedWhileOpening && !Slot(index).disconnected) MakeFreeSimulated(index);
    local.removedWhileOpening = false;
}

void RadioLibrary::ReclaimAbandonedSlots(bool ownToo) {
    for (std::int32_t i = 1; i <= kRadioCount; ++i) {
        if (!table_.OwnerEnded(i, ownToo)) continue;
        RadioSlot& slot = Slot(i);
        table_.Unclaim(i);
        slot.deviceHandle = kNoDeviceHandle;
        slot.scanThread = 0;
        slot.scanRunning = 0;
        if (slot.disconnected) {
            slot.disconnected = 0;
            MakeFreeSimulated(i);
        }
    }
}

void RadioLibrary::MakeFreeSimulated(std::int32_t index) {
    std::lock_guard deviceLock(Local(index).deviceLock); // the slot's fields are its
    const SlotSeqlock::Write write(Local(index).seqlock);
    RadioSlot& slot = Slot(index);
    const char noPath[kDevicePathSize] = {};
    StoreSlotBytes(slot.devicePath, noPath, kDevicePathSize);
    StoreSlotField<std::uint32_t>(slot, offsetof(RadioSlot, simulated), 1);
    // Without this a demonstration receiver opened here would show the departed receiver's
    // serial number, and an open by that serial number could pick this stale slot.
    StoreSlotField<LX_Q7_EEPROM>(slot, offsetof(RadioSlot, eeprom), SimulatedEeprom());
}

RadioSlot* RadioLibrary::Lookup(std::int32_t index) {
    if (!Loaded() || !ValidIndex(index)) return nullptr;
    return Local(index).held.load(std::memory_order_acquire) ? &Slot(index) : nullptr;
}

void RadioLibrary::NoteHeld(std::int32_t index) {
    Local(index).held.store(table_.Mine(index), std::memory_order_release);
}

NtStatus RadioLibrary::Send(std::int32_t index, std::uint32_t code, const void* in,
                            std::uint32_t inLength, void* out, std::uint32_t outLength,
                            std::uint64_t* bytes, std::uint64_t inPointerValue) {
    std::uint64_t count = 0;
    LocalRadio& local = Local(index);
    plat::sys::CountOnThisThread(plat::sys::ThreadCounter::kReceiverRequests);
    if (!local.link) {
        NoteAnswer(index, kStatusNoDevice);
        if (bytes) *bytes = 0;
        return kStatusNoDevice;
    }
    const std::uint32_t stalledBefore = local.link->StalledRequest();
    const NtStatus status =
        local.link->Control(code, in, inLength, out, outLength, inPointerValue, &count);
    NoteAnswer(index, status);
    if (bytes) *bytes = IsSuccess(status) ? count : 0;
    if (status != plat::sys::kStatusRequestTimedOut) return status;
    const std::uint32_t stalled = local.link->StalledRequest();
    // Still waiting for the earlier request's answer: this one never left.
    if (stalledBefore != 0 && stalled == stalledBefore) return kStatusNotSent;
    // Given up on: the host drops it if it has not run yet (a receiver asleep holds it), and
    // its late answer will tell whether it ran.
    local.link->Cancel();
    local.unansweredRequest = stalled;
    return status;
}

bool RadioLibrary::LateAnswer(std::int32_t index, std::uint32_t id, NtStatus* status) {
    LocalRadio& local = Local(index);
    if (!local.link) {
        // The device was closed or lost with the request: its outcome is not known.
        if (status) *status = kStatusSuccess;
        return true;
    }
    return local.link->LateAnswer(id, status);
}

void RadioLibrary::NoteAnswer(std::int32_t index, NtStatus status) {
    LocalRadio& local = Local(index);
    if (status == plat::sys::kStatusRequestTimedOut) local.notAnswering.store(true);
    else if (local.link) local.notAnswering.store(false);
}

NtStatus RadioLibrary::ReadEeprom(std::int32_t index) {
    LX_Q7_EEPROM image{};
    std::uint64_t bytes = 0;
    const NtStatus status = Send(index, IOCTL_LXQ745_READ_EEPROM, nullptr, 0, &image, sizeof image, &bytes);
    if (IsSuccess(status)) {
        const SlotSeqlock::Write write(Local(index).seqlock);
        StoreSlotField<LX_Q7_EEPROM>(Slot(index), offsetof(RadioSlot, eeprom), image);
    }
    return status;
}

std::uint64_t RadioLibrary::RequestsOnThisThread() {
    return plat::sys::CountedOnThisThread(plat::sys::ThreadCounter::kReceiverRequests);
}

std::optional<std::int32_t> RadioLibrary::ReadSpectrumInversion(std::int32_t index) {
    LX_Q7_HWINFO info{};
    std::uint64_t bytes = 0;
    if (!IsSuccess(Send(index, IOCTL_LXQ745_GET_HWINFO, nullptr, 0, &info, sizeof info, &bytes)) ||
        bytes < sizeof info)
        return std::nullopt;
    const std::int32_t inverted = MixingMirrors(info) ? 1 : 0;
    Local(index).spectrumInverted.store(inverted);
    return inverted;
}

bool RadioLibrary::Unread(std::int32_t index) {
    static const LX_Q7_EEPROM demo = SimulatedEeprom();
    const RadioSlot& slot = Slot(index);
    // A thread of this program may be storing a receiver's EEPROM here as it reads it (a device
    // that arrived): the look takes a whole copy, as every lock-free reader of a slot does.
    const auto [simulated, eeprom] = Local(index).seqlock.Read([&] {
        return std::pair{LoadSlotField<std::uint32_t>(slot, offsetof(RadioSlot, simulated)),
                         LoadSlotField<LX_Q7_EEPROM>(slot, offsetof(RadioSlot, eeprom))};
    });
    return simulated == 0 && std::memcmp(&eeprom, &demo, sizeof demo) == 0;
}

bool RadioLibrary::ProbedElsewhere() {
    for (std::int32_t i = 1; i <= kRadioCount; ++i)
        if (table_.HeldElsewhere(i) && Unread(i)) return true;
    return false;
}

std::int64_t RadioLibrary::ListRadios(void* buffer, std::size_t bufferSize,
                                      std::size_t recordSize) {
    if (!Loaded()) return 0;
    auto grant = table_.Take();
    if (!grant.Held()) return 0; // its holder is named in the debug output
    // A program started together with another may find the receivers held by that one's load,
    // which probes them: it waits for the probe (bounded), as an open does, instead of listing
    // none. Only a slot held elsewhere whose receiver was never read is waited for: a receiver
    // open in another program is not listed anyway.
    if (ProbedElsewhere()) {
        grant.Release();
        table_.WaitForProbe(ProbeWaitBound());
        if (!grant.Retake()) return 0;
    }
    // A receiver that never answered (asleep with the computer when the table was built, or held
    // outside the library) is asked again, and only such a receiver: one that answered stays
    // free for the other programs meanwhile. One that still does not answer is not listed: its
    // slot holds no description of it, only the demonstration receiver's.
    std::vector<std::int32_t> unread;
    for (std::int32_t i = 1; i <= kRadioCount; ++i)
        if (table_.Free(i) && Unread(i)) unread.push_back(i);
    if (!unread.empty()) {
        // It gives the table back; the lock stayed taken when it came back.
        if (!Probe(grant, unread, std::nullopt) || !grant.Retake()) return 0;
    }
    const std::size_t fit = buffer ? bufferSize / recordSize : 0;
    std::int64_t count = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::int32_t i = 1; i <= kRadioCount; ++i) {
        const RadioSlot& slot = Slot(i);
        if (slot.simulated || table_.HeldElsewhere(i)) continue;
        if (Unread(i)) {
            plat::sys::OutputDebugText(std::string("LXQ745API: the receiver ") + slot.devicePath +
                                       " does not answer (asleep, or held outside the library); not listed");
            continue;
        }
        if (static_cast<std::size_t>(count) < fit) {
            const auto image = BuildRadioInfo(slot.eeprom, recordSize);
            std::memcpy(out + static_cast<std::size_t>(count) * recordSize, image.data(),
                        std::min(recordSize, kRadioInfoSize));
        }
        ++count;
    }
    return count;
}

std::int32_t RadioLibrary::GetInfo(std::int32_t index, void* record) {
    RadioSlot* slot = Lookup(index);
    if (!slot || !record) return 0;
    std::uint32_t size;
    std::memcpy(&size, record, 4);
    if (size <= 3) return 0;
    std::lock_guard lock(Local(index).deviceLock);
    const auto image = BuildRadioInfo(slot->eeprom, size);
    const std::uint32_t used = std::min<std::uint32_t>(size, kRadioInfoSize);
    std::memcpy(record, image.data(), used);
    std::memcpy(record, &used, 4);
    if (size > kRadioInfoShortSize) {
        FILTER_NODE tables[4][kFilterNodesPerBand];
        ExpandFilterTables(slot->eeprom, tables);
        std::memcpy(slot->filterTables, tables, sizeof tables);
    }
    return 1;
}

void RadioLibrary::ShowPendingWarning() {
    if (mismatchWarning_.exchange(false))
        plat::sys::ShowMessageBox(0, kMismatchText, kMismatchCaption, plat::sys::kMbIconWarning);
}

std::int32_t RadioLibrary::Open(const char* serial) {
    if (!Loaded()) return 0;
    if (serial && std::memchr(serial, '\0', 9) == serial + 8) {
        // A program started together with another may find the table while that one's load
        // probes the receivers: their serial numbers are not in it yet, and the probe holds
        // them. It waits for the probe, then looks again, instead of finding no receiver.
        return OpenWaitingForProbe(
            [&] {
                for (std::int32_t i = 1; i <= kRadioCount; ++i)
                    if (std::memcmp(Slot(i).eeprom.serial, serial, 8) == 0) return std::vector<std::int32_t>{i};
                return std::vector<std::int32_t>{};
            },
            [] { return true; });
    }
    auto grant = table_.Take();
    if (!grant.Held()) return 0;
    for (std::int32_t i = 1; i <= kRadioCount; ++i) {
        if (!Slot(i).simulated || !table_.Free(i)) continue;
        Local(i).scanStep =
            std::make_unique<plat::sys::Event>(plat::sys::Event::Reset::Manual, true);
        table_.Claim(i);
        NoteHeld(i);
        return i;
    }
    return 0;
}

std::int32_t RadioLibrary::OpenRadioDevice(std::int32_t index) {
    if (!Loaded() || (index != 0 && !ValidIndex(index))) return 0;
    if (index != 0)
        return OpenWaitingForProbe([index] { return std::vector<std::int32_t>{index}; },
                                   [this, index] { return table_.HeldElsewhere(index); });
    // The first free real receiver that opens, those that answered before first (one that never
    // did costs a request time-out); one held outside the table (its device refuses) does not
    // stop the search.
    return OpenWaitingForProbe(
        [this] {
            std::vector<std::int32_t> free;
            for (const bool answered : {true, false})
                for (std::int32_t i = 1; i <= kRadioCount; ++i)
                    if (!Slot(i).simulated && table_.Free(i) && Unread(i) != answered) free.push_back(i);
            return free;
        },
        [this] {
            for (std::int32_t i = 1; i <= kRadioCount; ++i)
                if (!Slot(i).simulated && table_.HeldElsewhere(i)) return true;
            return false;
        });
}

std::int32_t RadioLibrary::OpenWaitingForProbe(const std::function<std::vector<std::int32_t>()>& candidates,
                                               const std::function<bool()>& maybeProbed) {
    auto grant = table_.Take();
    std::int32_t opened = 0;
    for (bool waited = false; grant.Held(); waited = true) {
        for (const std::int32_t i : candidates()) {
            if (OpenDeviceSlot(i, grant)) opened = i;
            if (opened != 0 || !grant.Held()) break;
        }
        // Lost while the device was asked (the open fails), or done.
        if (!grant.Held() || opened != 0 || waited) break;
        // Refused, or not found, while another program's probe may hold the receiver (or not have
        // read it yet): the probe is waited for (bounded), then the receiver looked for again,
        // within what is left of the call's bound for the table.
        const bool wait = maybeProbed();
        grant.Release();
        if (!wait || !table_.WaitForProbe(ProbeWaitBound()) || !grant.Retake()) break;
    }
    ShowPendingWarning();
    return opened;
}

std::chrono::milliseconds RadioLibrary::ProbeWaitBound() {
    // A probe asks its receivers one after the other, each request with the request time-out; a
    // receiver that does not answer costs one time-out (its later requests are not sent), and the
    // probe then waits at most kLockWaitBound for the table to give its receivers back. A probe
    // that outlasts both waits on more than one silent receiver, is stuck, or belongs to a
    // program that was stopped: an opener that waited longer could wait for ever.
    return plat::sys::RequestTimeout() + plat::sys::kLockWaitBound;
}

bool RadioLibrary::OpenDeviceSlot(std::int32_t index, ReceiverTable::Grant& grant) {
    LocalRadio& local = Local(index);
    if (!table_.Free(index)) {
        if (!table_.Mine(index) || local.opening) return false;
        table_.SetOpenCount(index, table_.OpenCount(index) + 1);
        return true;
    }
    // The slot is held for this process while its device is asked, without the table.
    Claim(index);
    const bool readBack = !Slot(index).disconnected;
    grant.Release();
    const bool connected = ConnectDevice(index, readBack);
    if (!grant.Retake()) {
        // Opened, but not to be noted in the table now: the open fails and the slot is given
        // back at the next lock.
        if (connected) CloseLink(index);
        table_.ClaimEndsLater(index);
        return false;
    }
    if (!connected || local.removedWhileOpening) {
        if (connected) CloseLink(index);
        AbandonClaim(index);
        return false;
    }
    local.opening = false;
    NoteHeld(index);
    return true;
}

bool RadioLibrary::ConnectDevice(std::int32_t index, bool readBack) {
    RadioSlot& slot = Slot(index);
    LocalRadio& local = Local(index);
    std::lock_guard deviceLock(local.deviceLock);
    local.link = slot.devicePath[0] ? devices_->Open(slot.devicePath) : nullptr;
    // What a request on the old device came to is no longer heard; a reconnection applies the
    // cached settings again, an open reads them back.
    local.unansweredRequest = 0;
    local.lateSet = {};
    if (!local.link) return false;
    slot.deviceHandle = static_cast<std::uint64_t>(index);
    std::uint64_t version = 0;
    const NtStatus status =
        Send(index, IOCTL_LXQ745_GET_VERSION, nullptr, 0, nullptr, 0, &version);
    if (!IsSuccess(status) || version != LXQ745_DRIVER_INTERFACE_VERSION) {
        CloseLink(index);
        // A device that did not answer in time, a host that went away or one that refused the
        // request as one too many is no driver of another release.
        if (status != plat::sys::kStatusRequestTimedOut && status != plat::sys::wire::kStatusNotConnected &&
            status != plat::sys::wire::kStatusTooManyRequests)
            mismatchWarning_.store(true);
        return false;
    }
    local.scanStep = std::make_unique<plat::sys::Event>(plat::sys::Event::Reset::Manual, true);

    // Post-open initialisation; the results are not checked.
    if (IsSuccess(ReadEeprom(index))) local.unknownSettings.fetch_and(~static_cast<std::uint32_t>(kEepromImage));
    char serial[9] = {};
    std::memcpy(serial, slot.eeprom.serial, 8);
    const std::uint32_t stored = slot.eeprom.refClockInternalHz;
    const std::uint32_t calibrated = plat::sys::ProfileFile(configPath_).ReadInt(
        kClockCalibrationSection, serial, stored);
    if (calibrated != 0 && calibrated != stored) {
        {
            const SlotSeqlock::Write write(local.seqlock);
            StoreSlotField<std::uint32_t>(slot, offsetof(RadioSlot, eeprom) + offsetof(LX_Q7_EEPROM, refClockInternalHz),
                                          calibrated);
        }
        RefClockRequest ref{1, kRefSourceInternal, calibrated}, out{};
        Send(index, IOCTL_LXQ745_SET_REF_CLOCK, &ref, sizeof ref, &out, sizeof out);
    }
    RefClockRequest ref{1, kRefSourceInternal, kRefClockKeepHz}, refOut{};
    Send(index, IOCTL_LXQ745_SET_REF_CLOCK, &ref, sizeof ref, &refOut, sizeof refOut);
    // Nothing is known of the receiver's settings before it answered: an open marks every
    // cached row unknown and reads each back; a reconnection gives them again afterwards.
    if (readBack) local.unknownSettings.fetch_or(CachedSettingBits());
    // The second IF the open sets is cached once the receiver took it.
    SecondIfRequest if2{static_cast<std::int32_t>(kIf2AfterOpenHz), 0, kSecondIfWaitPush}, if2Out{};
    if (IsSuccess(Send(index, IOCTL_LXQ745_SET_IF2_FREQUENCY, &if2, sizeof if2, &if2Out, sizeof if2Out)) &&
        if2Out.flags != 0) {
        const SlotSeqlock::Write write(local.seqlock);
        StoreSlotField<std::uint32_t>(slot, offsetof(RadioSlot, if2Frequency), kIf2AfterOpenHz);
        local.unknownSettings.fetch_and(~static_cast<std::uint32_t>(kSecondIfSetting));
    }
    slot.pendingFrequency = 0;

    if (readBack) {
        // What no request reads back may have been changed by another program since: forgotten.
        for (const SettingRow& row : kSettingRows) {
            if ((row.bit & UnreadableSettingBits()) == 0) continue;
            const SlotSeqlock::Write write(local.seqlock);
            row.store(slot, 0);
        }
        ForEachInPlace(&SettingRow::readAtOpen, [&](const SettingRow& row) {
            std::uint64_t value = 0;
            if (row.fitted(slot) && IsSuccess(Send(index, row.getCode, nullptr, 0, nullptr, 0, &value))) {
                const SlotSeqlock::Write write(local.seqlock);
                row.store(slot, value);
                local.unknownSettings.fetch_and(~row.bit);
            }
        });
    }
    local.setsGoAside.store(SetsKeptAside(slot));
    ReadSpectrumInversion(index);
    return true;
}

std::int32_t RadioLibrary::CloseRadioDevice(std::int32_t index) {
    if (!Loaded()) return 0;
    auto grant = table_.Take();
    RadioSlot* slot = Lookup(index);
    if (!slot) return 0;
    if (!grant.Held()) {
        CloseWithoutTable(index);
        return 0;
    }
    if (table_.OpenCount(index) == 1) {
        // The last close stops the codec stream, which asks the device: not while the table is
        // held, so that a receiver that does not answer holds up no other process.
        grant.Release();
        StopCodec(index, true);
        const bool relocked = grant.Retake();
        slot = Lookup(index);
        if (!slot) return 1; // closed meanwhile by another thread of this process
        if (!relocked) {
            CloseWithoutTable(index);
            return 0;
        }
    }
    ReleaseSlot(index);
    return 1;
}

void RadioLibrary::ReleaseSlot(std::int32_t index) {
    if (!table_.Mine(index) || table_.OpenCount(index) < 0) return;
    RadioSlot* slot = &Slot(index);
    bool realOrGone;
    {
        // The device-change thread rewrites the slot under the device lock (a removal turns it
        // simulated and disconnected): every thread of this process reads it under that lock.
        std::lock_guard deviceLock(Local(index).deviceLock);
        realOrGone = !slot->simulated || slot->disconnected;
    }
    if (realOrGone) {
        CloseDeviceSlot(index);
    } else {
        const std::int32_t was = table_.OpenCount(index);
        table_.SetOpenCount(index, was - 1);
        NoteHeld(index);
        if (was == 1) {
            Local(index).StopScan();
            Local(index).scanStep.reset();
            std::lock_guard deviceLock(Local(index).deviceLock);
            slot->scanThread = 0;
        }
    }
}

void RadioLibrary::CloseDeviceSlot(std::int32_t index) {
    const std::int32_t was = table_.OpenCount(index);
    if (was == 0) return;
    table_.SetOpenCount(index, was - 1);
    NoteHeld(index);
    if (was != 1) return;
    RadioSlot& slot = Slot(index);
    LocalRadio& local = Local(index);
    local.StopScan(); // before the device lock, which the scan thread takes at every step
    CloseLink(index);
    local.scanStep.reset();
    std::lock_guard deviceLock(local.deviceLock); // the slot's fields are its
    slot.scanThread = 0;
    if (slot.disconnected) {
        slot.disconnected = 0;
        local.unplugged.store(false);
        MakeFreeSimulated(index);
    }
}

void RadioLibrary::CloseLink(std::int32_t index) {
    LocalRadio& local = Local(index);
    std::lock_guard deviceLock(local.deviceLock);
    local.link.reset();
    Slot(index).deviceHandle = kNoDeviceHandle;
}

void RadioLibrary::StopCodec(std::int32_t index, bool sendStop) {
    LocalRadio& local = Local(index);
    std::lock_guard codecLock(local.codecLock);
    if (!local.codecStreaming) return;
    if (sendStop && !Slot(index).disconnected)
        Send(index, IOCTL_LXQ745_CODEC_STOP, nullptr, 0, nullptr, 0);
    local.codecStreaming = false;
    // A removal (no stop request) leaves the stream due to start again when the device returns.
    local.codecRestartDue = !sendStop;
    if (local.codecRelease) std::exchange(local.codecRelease, nullptr)();
}

} // namespace lxq::api
