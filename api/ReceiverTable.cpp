#include "api/ReceiverTable.h"

#include "platform/sys/Clock.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/Process.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lxq::api {

ReceiverTable::ReceiverTable(std::function<void()> settle)
    : settle_(std::move(settle)), self_(plat::sys::CurrentProcessId()), exclusion_(kExclusionMutexName),
      probe_(kProbeMutexName), presence_(kMappingName) {}

ReceiverTable::Grant::Grant(ReceiverTable& table, std::chrono::milliseconds bound)
    : table_(table), lock_(table.exclusion_, std::defer_lock), left_(bound) {}

bool ReceiverTable::Grant::Retake() {
    if (Held()) return true;
    plat::sys::Clock& clock = plat::sys::ActiveClock();
    const std::int64_t started = clock.NowMs();
    // The holder is named by the mutex when it stays taken.
    const bool taken = lock_.try_lock_for(left_);
    left_ = std::max(std::chrono::milliseconds(0), left_ - std::chrono::milliseconds(clock.NowMs() - started));
    if (!taken) return false;
    if (table_.Mapped()) {
        if (!table_.Join(*this)) {
            lock_.unlock();
            return false;
        }
        table_.settle_();
    }
    return true;
}

ReceiverTable::Grant ReceiverTable::Take() {
    Grant grant(*this, plat::sys::kLockWaitBound);
    grant.Retake();
    return grant;
}

ReceiverTable::Grant ReceiverTable::TryTake() {
    Grant grant(*this, std::chrono::milliseconds(0));
    grant.Retake();
    return grant;
}

ReceiverTable::Attached ReceiverTable::Attach(Grant& grant, std::string& why) {
    bool created = false;
    mapping_ = plat::sys::SharedMemory::OpenOrCreate(kMappingName, sizeof(SharedRadioTable), created, &why);
    if (!mapping_) return Attached::kRefused;
    // Registered within what is left of the call's bound: a program stopped while it joins or
    // leaves holds the presence file, and the load then ends as one that found the lock kept.
    const std::optional<bool> alone = presence_.Join(grant.left_);
    if (!alone) {
        why = "its presence file stayed held";
        mapping_.reset();
        // Nobody is registered on a table made here: the next load makes it again.
        if (created) plat::sys::SharedMemory::Remove(kMappingName);
        return Attached::kRefused;
    }
    joined_ = true;
    table_ = reinterpret_cast<SharedRadioTable*>(mapping_->Data());
    // A table whose processes all died is built again as if new.
    const bool built = created || *alone;
    if (built) std::memset(table_, 0, sizeof(SharedRadioTable));
    table_->processCount = table_->processCount + 1;
    return built ? Attached::kBuilt : Attached::kJoined;
}

bool ReceiverTable::Join(Grant& grant) {
    if (joined_) return true;
    // A forked child's first use of the table: it counts as a program of its own from now on.
    const std::optional<bool> alone = presence_.Join(grant.left_);
    if (!alone) return false;
    joined_ = true;
    table_->processCount = table_->processCount + 1;
    return true;
}

void ReceiverTable::Detach(Grant&) {
    if (!joined_) {
        Forget();
        return;
    }
    joined_ = false;
    table_->processCount = table_->processCount - 1;
    if (presence_.Leave()) {
        // The last process: nothing of the table's names outlives it.
        plat::sys::SharedMemory::Remove(kMappingName);
        exclusion_.RemoveName();
    }
    Forget();
}

void ReceiverTable::Claim(std::int32_t index) {
    table_->openCount[index - 1] = 1;
    table_->ownerProcess[index - 1] = Self();
}

void ReceiverTable::Unclaim(std::int32_t index) {
    table_->openCount[index - 1] = 0;
    table_->ownerProcess[index - 1] = 0;
}

bool ReceiverTable::OwnerEnded(std::int32_t index, bool selfToo) const {
    if (Free(index)) return false;
    const std::uint32_t owner = Owner(index);
    return owner == Self() ? selfToo : !plat::sys::ProcessRunning(owner);
}

bool ReceiverTable::WaitForProbe(std::chrono::milliseconds atMost) {
    if (probe_.TryLock()) {
        probe_.Unlock();
        return false;
    }
    // The mark names its holder when the bound passes (on the active clock).
    if (!probe_.LockWithin(atMost)) {
        plat::sys::OutputDebugText("LXQ745API: the probe of the receivers by " + probe_.Holder() + " did not end within " +
                                   std::to_string(atMost.count()) + " ms; going on without waiting for it");
        return false;
    }
    probe_.Unlock();
    return true;
}

ReceiverTable::Noted ReceiverTable::TakeNotes(std::int32_t index) {
    Notes& notes = notes_[index - 1];
    return {notes.claimEnds.exchange(false), notes.reconnectionEnds.exchange(false), notes.closes.exchange(0)};
}

void ReceiverTable::AfterForkInChild() {
    self_.store(plat::sys::CurrentProcessId(), std::memory_order_relaxed);
    exclusion_.AfterForkInChild();
    probe_.AfterForkInChild();
    presence_.AfterForkInChild();
    joined_ = false;
    // What the parent left for the table is the parent's to settle.
    for (Notes& notes : notes_) {
        notes.closes.store(0);
        notes.claimEnds.store(false);
        notes.reconnectionEnds.store(false);
    }
}

} // namespace lxq::api
