#pragma once
// A mutex shared by every process that opens the same name. It is recursive for the thread that
// holds it. When its holder dies the kernel releases it (an abandoned mutex), so the next waiter
// simply gets it. Its file goes with each holder that lets it go (removed while still held); a
// waiter that then gets the lock of the removed file notices and takes the name's new file
// instead, so a lock file stays only while someone holds it or waits.

#include "platform/sys/LockFile.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace plat::sys {

class NamedMutex {
public:
    explicit NamedMutex(std::string_view name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool Valid() const { return file_.Valid(); }
    // Waits for as long as it takes; a wait past kLockWaitBound names the holder in the debug
    // output (once), for callers that cannot go on without the mutex.
    void Lock();
    bool TryLock();
    // Waits at most `bound` in all, for this process's other threads and for another process to
    // let go; false (the holder named in the debug output) when it stayed taken.
    bool LockWithin(std::chrono::milliseconds bound);
    // The same, only ever trying it (this process's threads too), for a caller that holds a lock
    // which this mutex's holders may take after it: it never blocks on this one holding that.
    // False at once for a file that is not Valid().
    bool TryLockWithin(std::chrono::milliseconds bound);
    void Unlock();
    // Removes the name's file (call while holding the mutex, as its last user).
    void RemoveName() { file_.RemoveName(); }
    // Who holds it now, for a message: "process 1234 (lxq745)", or "another process".
    std::string Holder() const { return file_.Holder(); }
    // In the child of a fork(), before anything else uses it there: the child holds nothing of
    // what the parent held, and its locks are its own from now on.
    void AfterForkInChild();

    // For std::lock_guard / std::unique_lock.
    void lock() { Lock(); }
    bool try_lock() { return TryLock(); }
    template <typename Rep, typename Period> bool try_lock_for(const std::chrono::duration<Rep, Period>& bound) {
        return LockWithin(std::chrono::ceil<std::chrono::milliseconds>(bound));
    }
    void unlock() { Unlock(); }

private:
    void SayHeld(std::chrono::milliseconds waited);
    void RemoveNameWhenFree();

    // Orders the threads of this process: recursive for its holder, and waited for within a
    // bound. Made of a mutex and a condition, whose waits every thread checker follows.
    class LocalOrder {
    public:
        void lock() { try_lock_for(std::chrono::milliseconds::max()); }
        bool try_lock() { return try_lock_for(std::chrono::milliseconds(0)); }
        bool try_lock_for(std::chrono::milliseconds bound) {
            std::unique_lock guard(mutex_);
            const std::thread::id self = std::this_thread::get_id();
            if (owner_ != self) {
                auto free = [this] { return count_ == 0; };
                if (bound == std::chrono::milliseconds::max()) freed_.wait(guard, free);
                else if (!freed_.wait_for(guard, bound, free)) return false;
                owner_ = self;
            }
            ++count_;
            return true;
        }
        void unlock() {
            std::lock_guard guard(mutex_);
            if (--count_ == 0) {
                owner_ = std::thread::id();
                freed_.notify_one();
            }
        }

    private:
        std::mutex mutex_;
        std::condition_variable freed_;
        std::thread::id owner_; // under mutex_
        int count_ = 0;         // under mutex_
    };
    LocalOrder local_;
    int depth_ = 0;              // recursion depth of the holding thread (guarded by local_)
    LockFile file_;              // orders the processes
};

} // namespace plat::sys
