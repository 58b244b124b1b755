#include "platform/sys/NamedMutex.h"

#include "platform/sys/Clock.h"
#include "platform/sys/DebugOutput.h"

#include <algorithm>
#include <memory>
#include <string>

namespace plat::sys {

NamedMutex::NamedMutex(std::string_view name) : file_(name) {
    // Opening made the file, which nobody may ever lock: a process that ends without its
    // destructor (killed, or leaving by _exit) must not leave it behind. The first lock makes it
    // again.
    RemoveNameWhenFree();
}

NamedMutex::~NamedMutex() {
    // The last user to go, holding nothing and finding nobody holding it, takes the file with it.
    if (depth_ == 0) RemoveNameWhenFree();
}

void NamedMutex::RemoveNameWhenFree() {
    if (!file_.TryLockExclusive()) return;
    if (file_.StillNamed() && file_.Empty()) file_.RemoveName();
    file_.Unlock();
}

void NamedMutex::Lock() {
    local_.lock();
    if (depth_ == 0 && !file_.LockWhileNamedWithin(kLockWaitBound)) {
        SayHeld(kLockWaitBound);
        file_.LockWhileNamed(true);
    }
    ++depth_;
}

bool NamedMutex::LockWithin(std::chrono::milliseconds bound) {
    // One deadline for both waits. A thread of this process that holds the mutex may itself be
    // waiting for another process's hold: a thread queued behind it gives up at its own deadline
    // too, so that n threads waiting for a stopped program each return after the bound, not the
    // n-th after n bounds. The wait for this process's threads runs on the real clock (they let
    // go as soon as their own wait ends, on whichever clock that is); what is left of the bound
    // is then measured on the active one.
    Clock& clock = ActiveClock();
    const std::int64_t end = clock.NowMs() + bound.count();
    if (!local_.try_lock_for(bound)) {
        SayHeld(bound);
        return false;
    }
    if (depth_ == 0 && !file_.LockWhileNamedWithin(std::chrono::milliseconds(std::max<std::int64_t>(0, end - clock.NowMs())))) {
        local_.unlock();
        SayHeld(bound);
        return false;
    }
    ++depth_;
    return true;
}

void NamedMutex::AfterForkInChild() {
    // The child has one thread: whatever the parent's other threads held of the process's mutex
    // is nobody's here, and the lock of the file the child inherited is the parent's (a lock
    // belongs to the open file, which parent and child share): the child locks a file of its own.
    // Made anew over the old one, which may stay locked by a thread the child does not have
    // (nothing of it is released: a mutex holds no resource beyond its bytes).
    std::construct_at(&local_);
    depth_ = 0;
    file_.Reopen();
    RemoveNameWhenFree();
}

bool NamedMutex::TryLockWithin(std::chrono::milliseconds bound) {
    // A file refused at its open (which said why) is nothing to wait for.
    bool refused = false;
    const bool taken = TryWithin(bound, [this, &refused] { return TryLock() || (refused = !Valid()); });
    if (refused) return false;
    if (!taken) SayHeld(bound);
    return taken;
}

void NamedMutex::SayHeld(std::chrono::milliseconds waited) {
    OutputDebugText(file_.Path() + " is held by " + Holder() + " for more than " + std::to_string(waited.count()) + " ms");
}

bool NamedMutex::TryLock() {
    if (!local_.try_lock()) return false;
    if (depth_ == 0 && !file_.LockWhileNamed(false)) {
        local_.unlock();
        return false;
    }
    ++depth_;
    return true;
}

void NamedMutex::Unlock() {
    if (--depth_ == 0) {
        // The file goes with its last holder: removed while still held, so that whoever opens
        // the name from now on makes a new file, and whoever waits on this one sees that it lost
        // its name and takes the new one. So no namespace leaves its lock files behind.
        if (file_.StillNamed() && file_.Empty()) file_.RemoveName();
        file_.Unlock();
    }
    local_.unlock();
}

} // namespace plat::sys
