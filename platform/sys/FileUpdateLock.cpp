#include "platform/sys/FileUpdateLock.h"

#include "platform/sys/AtomicFile.h"

namespace plat::sys {
namespace {

std::string LockFileOf(const std::string& file) { return WriteTarget(file).value_or(file) + ".lock"; }

} // namespace

FileUpdateLock::FileUpdateLock(const std::string& file) : file_(LockFile::AtPath{LockFileOf(file)}) {}

FileUpdateLock::~FileUpdateLock() {
    if (held_) Unlock();
}

bool FileUpdateLock::LockTheNamedFile(bool wait) {
    for (;;) {
        if (!file_.Valid()) return true;  // refused: the update goes on without it
        if (wait) file_.LockExclusive();
        else if (!file_.TryLockExclusive()) return false;
        if (file_.StillNamed()) return true;
        // The last holder removed it: this lock guards nothing any more.
        file_.Unlock();
        file_.Reopen();
    }
}

void FileUpdateLock::Lock() {
    if (!held_) held_ = LockTheNamedFile(true);
}

bool FileUpdateLock::TryLock() {
    if (!held_) held_ = LockTheNamedFile(false);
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
