#pragma once
// Tells the first process to attach to a shared object and the last one to leave it, even when
// earlier processes died without leaving: each attached process holds a shared file lock, which
// the kernel drops with the process. Join and Leave must be called under a mutex that every
// attaching process takes (the object's exclusion mutex), so that no two run at once; that is
// also what lets the last one remove the presence file.

#include "platform/sys/LockFile.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace plat::sys {

class SharedPresence {
public:
    explicit SharedPresence(std::string_view name);

    // Registers this process, waiting at most `bound` for a process that holds the file while it
    // joins or leaves; true when no other live process was registered, nullopt (the holder named
    // in the debug output) when the file stayed held.
    std::optional<bool> Join(std::chrono::milliseconds bound = kLockWaitBound);
    // Unregisters this process; true when no other live process remains registered.
    bool Leave();
    // In the child of a fork(): the parent's registration (the lock of the file they share) is
    // not the child's, which leaves it alone and joins on its own.
    void AfterForkInChild() { joined_ = false; }

private:
    LockFile file_;
    bool joined_ = false;
};

} // namespace plat::sys
