#pragma once
// A file that carries a whole-file lock (flock): by name in the runtime folder, or at a path of
// its own (the lock of a data file lies beside it). The kernel drops the lock when its holder
// dies, which is what makes it fit for ownership across processes. Locks belong to this object's
// open file, so two LockFile objects conflict even inside one process.
//
// Only a file of this user's own is used: it is created 0600 (in the runtime folder, the user's
// private one) and never followed through a link, and one found owned by someone else, open to
// others or not a regular file is refused (not Valid(), with the reason in Refusal() and in the
// debug output): nobody else can hold a lock the user's programs would wait on.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace plat::sys {

// How long a program waits for a lock that another process holds before it names the holder in its
// debug output and goes on without it (or fails, where it cannot go on): a program that is
// stopped or stuck while holding a lock holds up nobody for longer.
inline constexpr std::chrono::milliseconds kLockWaitBound{5000};

// Calls `attempt` until it says true or `bound` has passed on the active clock, pausing between
// tries for times that grow to a twentieth of a second: the kernel has no flock that gives up
// after a time. True when an attempt said true.
bool TryWithin(std::chrono::milliseconds bound, const std::function<bool()>& attempt);

class LockFile {
public:
    // Opens (creating) the file for `name` in the object namespace; Valid() tells whether it did.
    explicit LockFile(std::string_view name);
    // Opens (creating) the file at this path, wherever it is.
    struct AtPath {
        std::string path;
    };
    explicit LockFile(AtPath at);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    bool Valid() const { return fd_ >= 0; }
    void LockExclusive();      // blocks
    bool TryLockExclusive();   // never blocks
    void LockShared();         // blocks
    bool TryLockShared();      // never blocks
    void Unlock();
    // True while this open file is still the one the name leads to (it may have been removed,
    // or removed and created anew, since it was opened).
    bool StillNamed() const;
    // True while the file holds no bytes (a lock file is never written): what a user keeps under
    // the name with something in it is not a lock file to remove.
    bool Empty() const;
    // Opens the name again (creating the file), dropping any lock held through the old open.
    void Reopen();
    // Takes the exclusive lock of the file the name leads to now: a lock won on a file that its
    // last holder removed meanwhile guards nothing, so it is let go and the name's new file is
    // locked instead. False when `wait` is false and the lock is taken (or the file not Valid).
    bool LockWhileNamed(bool wait);
    // The same, waiting at most `bound` on the active clock; false when the lock stayed taken.
    bool LockWhileNamedWithin(std::chrono::milliseconds bound);
    // Who holds the lock of this file now, for a message: "process 1234 (lxq745)", or "another
    // process" when that cannot be told.
    std::string Holder() const;
    // Removes the name; holders keep their open file.
    void RemoveName();
    const std::string& Path() const { return path_; }
    // Why the file could not be opened as this user's own; empty when it was (or failed otherwise).
    const std::string& Refusal() const { return refusal_; }

private:
    void Open();

    int fd_ = -1;
    bool inRuntimeFolder_ = true;
    std::string path_;
    std::string refusal_;
};

} // namespace plat::sys
