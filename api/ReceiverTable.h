#pragma once
// The receiver table that the programs of a namespace share, as one unit: its memory, the
// presence that tells the first program to come and the last to go, the lock that orders the
// programs, the mark of a probe of the receivers, the owner of each slot, and the notes a call
// leaves for the table when it could not take the table back.
//
// Every wait for the table goes through a Grant, which carries one bound for a whole call of the
// library: however often the call gives the table back and takes it again (it gives it back
// while a device is asked, so that a receiver that does not answer holds up no other program),
// its waits for the lock add up to no more than kLockWaitBound, whatever the number of threads
// that wait with it. A slot's owner is the process that took it, by its process id, read anew
// in the child of a fork(): the child holds none of its parent's slots, and the slots of a
// process that has ended are free whatever it cached.
//
// Threads: the table's fields are read and written under the lock (a Grant that Held()); the
// notes are atomics any thread of the process leaves, taken under the lock.

#include "api/SharedRadioTable.h"
#include "platform/sys/NamedMutex.h"
#include "platform/sys/SharedMemory.h"
#include "platform/sys/SharedPresence.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace lxq::api {

inline constexpr const char* kMappingName = "LXQ745APIMemFile";
inline constexpr const char* kExclusionMutexName = "LXQ745API_Exclusion";
// Held by the process that probes receivers (its load, or a listing that asks again the
// receivers that never answered), for as long as the probe holds their slots.
inline constexpr const char* kProbeMutexName = "LXQ745API_Probe";

class ReceiverTable {
public:
    // `settle` runs each time a call takes the lock (first or again): it brings the table up to
    // date with what the process left for it meanwhile (the notes, ended owners).
    explicit ReceiverTable(std::function<void()> settle);
    ReceiverTable(const ReceiverTable&) = delete;
    ReceiverTable& operator=(const ReceiverTable&) = delete;

    // A call's access to the table: held while Held(), given back by Release() (while a device is
    // asked), taken again by Retake() within what is left of the call's bound.
    class Grant {
    public:
        Grant(Grant&&) = default;
        Grant& operator=(Grant&&) = delete;
        ~Grant() = default;
        bool Held() const { return lock_.owns_lock(); }
        void Release() {
            if (Held()) lock_.unlock();
        }
        // False when the lock stayed taken for the rest of the bound: the holder is then named in
        // the debug output.
        bool Retake();

    private:
        friend class ReceiverTable;
        Grant(ReceiverTable& table, std::chrono::milliseconds bound);
        ReceiverTable& table_;
        std::unique_lock<plat::sys::NamedMutex> lock_;
        std::chrono::milliseconds left_;
    };

    // Whether the lock can be used at all (a file of someone else's is refused, and said so).
    bool LockUsable() const { return exclusion_.Valid(); }
    // Takes the lock within kLockWaitBound; check Held().
    Grant Take();
    // Takes the lock only if it is free now.
    Grant TryTake();

    // Maps the table and registers this process (under a held grant, within what is left of its
    // bound). kBuilt when the table was new or left by processes that all ended: it is then
    // zeroed, for the caller to fill.
    enum class Attached { kRefused, kJoined, kBuilt };
    Attached Attach(Grant& grant, std::string& why);
    // Unregisters this process (under a held grant); the last to go takes the table's names.
    void Detach(Grant& grant);
    // Lets go of the mapping without the lock (the table keeps this process's slots until it
    // ends or attaches again).
    void Forget() {
        table_ = nullptr;
        mapping_.reset();
    }
    bool Mapped() const { return table_ != nullptr; }
    SharedRadioTable& Shared() { return *table_; }
    RadioSlot& Slot(std::int32_t index) { return table_->slots[index - 1]; }

    // This process, as the table's slots name their owner.
    std::uint32_t Self() const { return self_.load(std::memory_order_relaxed); }
    // Ownership, read and changed under a held grant.
    std::int32_t OpenCount(std::int32_t index) const { return table_->openCount[index - 1]; }
    bool Free(std::int32_t index) const { return OpenCount(index) == 0; }
    bool Mine(std::int32_t index) const { return !Free(index) && table_->ownerProcess[index - 1] == Self(); }
    bool HeldElsewhere(std::int32_t index) const { return !Free(index) && table_->ownerProcess[index - 1] != Self(); }
    std::uint32_t Owner(std::int32_t index) const { return table_->ownerProcess[index - 1]; }
    void SetOpenCount(std::int32_t index, std::int32_t count) { table_->openCount[index - 1] = count; }
    // Holds a free slot for this process (an open or a probe asking its device), and frees it.
    void Claim(std::int32_t index);
    void Unclaim(std::int32_t index);
    // Whether the owner of a held slot has ended: not this process (unless `selfToo`: the slots
    // this process's earlier load could not give back), and not a process that still runs.
    bool OwnerEnded(std::int32_t index, bool selfToo) const;

    // The probe's mark. Taken by a probe, only ever tried (its taker holds the table, whose other
    // holders may wait for the mark): within `bound`, false when it stayed taken.
    bool MarkProbe(std::chrono::milliseconds bound) { return probe_.TryLockWithin(bound); }
    void UnmarkProbe() { probe_.Unlock(); }
    // When another process probes: waits at most `atMost` for the probe to end (without the
    // table), true when it ended. False at once when no probe runs, and false when the mark
    // stayed taken (its holder named in the debug output, with `what` waited for).
    bool WaitForProbe(std::chrono::milliseconds atMost);

    // What a call leaves for the table when it could not take the lock back: any thread, without
    // the lock; `take` hands each out under the lock.
    void CloseLater(std::int32_t index) { notes_[index - 1].closes.fetch_add(1); }
    std::int32_t ClosesNoted(std::int32_t index) const { return notes_[index - 1].closes.load(); }
    void ClaimEndsLater(std::int32_t index) { notes_[index - 1].claimEnds.store(true); }
    void ReconnectionEndsLater(std::int32_t index) { notes_[index - 1].reconnectionEnds.store(true); }
    struct Noted {
        bool claimEnds = false;
        bool reconnectionEnds = false;
        std::int32_t closes = 0;
    };
    Noted TakeNotes(std::int32_t index);

    // In the child of a fork(), while it has one thread: the child holds no slot, no lock and no
    // registration of its parent's; it registers on its own at its first use of the table.
    void AfterForkInChild();

private:
    struct Notes {
        std::atomic<std::int32_t> closes{0};
        std::atomic<bool> claimEnds{false};
        std::atomic<bool> reconnectionEnds{false};
    };
    // Registers this process (a forked child, at its first grant) when it is not yet.
    bool Join(Grant& grant);

    std::function<void()> settle_;
    std::atomic<std::uint32_t> self_;
    plat::sys::NamedMutex exclusion_;
    plat::sys::NamedMutex probe_;
    plat::sys::SharedPresence presence_;
    std::unique_ptr<plat::sys::SharedMemory> mapping_;
    SharedRadioTable* table_ = nullptr;
    bool joined_ = false; // under the lock
    std::array<Notes, kRadioCount> notes_{};
};

} // namespace lxq::api
