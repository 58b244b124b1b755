#include "platform/sys/SharedPresence.h"

#include "platform/sys/DebugOutput.h"

#include <string>

namespace plat::sys {

SharedPresence::SharedPresence(std::string_view name) : file_(name) {}

std::optional<bool> SharedPresence::Join(std::chrono::milliseconds bound) {
    file_.Reopen(); // the name's current file: the last process to leave removes it
    if (!file_.Valid()) return false;
    // Nobody else holds a shared lock exactly when the exclusive one is free.
    const bool alone = file_.TryLockExclusive();
    // The exclusive lock is only ever held for a moment, by a process joining or leaving under
    // the object's mutex; one stopped or stuck there holds up nobody past the bound.
    if (!TryWithin(bound, [this] { return file_.TryLockShared(); })) {
        if (alone) file_.Unlock();
        OutputDebugText(file_.Path() + " is held by " + file_.Holder() + " for more than " + std::to_string(bound.count()) + " ms");
        return std::nullopt;
    }
    joined_ = true;
    return alone;
}

bool SharedPresence::Leave() {
    if (!joined_) return false;
    joined_ = false;
    file_.Unlock();
    const bool alone = file_.TryLockExclusive();
    if (alone) file_.RemoveName();
    file_.Unlock();
    return alone;
}

} // namespace plat::sys
