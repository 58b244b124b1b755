#include "platform/sys/FileUpdateLock.h"

#include "platform/sys/AtomicFile.h"
#include "platform/sys/DebugOutput.h"

#include <utility>

namespace plat::sys {
namespace {

std::string LockFileOf(const std::string& file) { return WriteTarget(file).value_or(file) + ".lock"; }

} // namespace

FileUpdateLock::FileUpdateLock(const std::string& file) : file_(LockFile::AtPath{LockFileOf(file)}) {}

FileUpdateLock::FileUpdateLock(LockFile::AtPath lock) : file_(std::move(lock)) {}

FileUpdateLock::~FileUpdateLock() {
    if (held_) Unlock();
}

// A lock file refused (before or after a reopen) lets the update go on without it.
void FileUpdateLock::Lock() {
    if (held_) return;
    held_ = file_.LockWhileNamedWithin(kLockWaitBound) || !file_.Valid();
    if (!held_)
        OutputDebugText(Path() + " is held by " + Holder() + " for more than " + std::to_string(kLockWaitBound.count()) +
                        " ms; the file is updated without it, replaced whole");
}

bool FileUpdateLock::TryLock() {
    if (!held_) held_ = file_.LockWhileNamed(false) || !file_.Valid();
    return held_;
}

void FileUpdateLock::Unlock() {
    if (!held_) return;
    held_ = false;
    // Removed while still held: whoever opens the name from now on makes a new file, and whoever
    // waits on this one sees that it lost its name.
    if (file_.StillNamed() && file_.Empty()) file_.RemoveName();
    file_.Unlock();
}

} // namespace plat::sys
