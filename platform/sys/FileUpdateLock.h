#pragma once
// The lock of a file that is read, changed and written back whole (the settings store, the
// panel's settings file, the plug-in's keyed-record files): each update takes it from before its
// read to after its write, so that no update writes back a content another one has replaced
// meanwhile and its change is lost.
//
// It belongs to the file, not to a name the programs agree on: it is "<file>.lock" beside the
// file (beside the end of its links, so that two names of one file share it). So any two writers
// of one file wait for each other, whatever their object namespace, process or thread; writers of
// different files never do. The lock file is a LockFile: made 0600 without following a link, and
// used only as a plain file of this user's own that nobody else may open, so that no other user
// can hold an update up. The holder removes it as its last act; a waiter that then gets the lock
// of the removed file takes the lock of the name's new file instead.
//
// One object is one holder: two objects conflict even in one thread, so an update never takes
// the lock of its own file twice.

#include "platform/sys/LockFile.h"

#include <string>

namespace plat::sys {

class FileUpdateLock {
public:
    // For updates of `file`; takes nothing yet.
    explicit FileUpdateLock(const std::string& file);
    // The same rule with a lock file named elsewhere (one of the user's own runtime folder, for
    // what is locked by a name rather than by a file).
    explicit FileUpdateLock(LockFile::AtPath lock);
    // Releases the lock when it is held.
    ~FileUpdateLock();
    FileUpdateLock(const FileUpdateLock&) = delete;
    FileUpdateLock& operator=(const FileUpdateLock&) = delete;

    // False when the lock file cannot be had (the reason in Refusal() and, once, in the debug
    // output): the update then goes on without it, as one made without a lock always did.
    bool Valid() const { return file_.Valid(); }
    // Waits at most kLockWaitBound. A lock that stays taken (its holder stopped or stuck) is gone
    // without: the debug output names the file and the holder, and the update goes on, its file
    // replaced whole as every save replaces it, so the file is never left half-written.
    void Lock();
    bool TryLock();  // never waits
    // Who holds the lock now, for a message.
    std::string Holder() const { return file_.Holder(); }
    void Unlock();

    // For std::lock_guard / std::unique_lock.
    void lock() { Lock(); }
    bool try_lock() { return TryLock(); }
    void unlock() { Unlock(); }

    // "<file>.lock", beside the end of the file's links.
    const std::string& Path() const { return file_.Path(); }
    const std::string& Refusal() const { return file_.Refusal(); }

private:
    LockFile file_;
    bool held_ = false;
};

} // namespace plat::sys
