#pragma once
// Claiming a name beside a file the user saves to (a recording's "<file>.tmp", the names it is
// kept aside under) so that it works on every file system a user records to: those that make a
// file without a name and link it (local disks), and those that do neither (FAT and exFAT, on a
// stick or through FUSE; network file systems).
//
// A claimed file is held (flock) while its writer lives; one found at the name and held by nobody
// is what a writer that ended without finishing left. So no claimer may ever see a claimed file
// before it is held:
//  - where the file system makes files without a name, the file is made, held and only then
//    linked to its name;
//  - elsewhere it is made under its name exclusively (O_EXCL) and held at once, under the
//    NameClaim of the file the name belongs to, which every claimer (and every look at a file
//    found at the name) takes: the moment between the two is nobody's to see.
// A rename that must not replace anything uses the file system's own no-replace rename where it
// has one, else a new link; where it has neither, the name is looked at and the file renamed under
// the NameClaim. What a program that takes no NameClaim (an older version, another machine on a
// network folder) puts at the name between that look and the rename is replaced: that gap is the
// one left, and only on such file systems.
//
// The lock is the user's own, in the runtime folder (no other user can hold it), named after the
// folder (its device and inode, so two paths of one folder share it) and the file's name taken
// without case (FAT and exFAT do not tell "Rec.wav" from "rec.wav"). Held for the moment of a
// claim, never while a file is written; a holder that is stopped holds up a claim for at most the
// lock bound, after which the claim goes on without it and the debug output says so.

#include "platform/sys/FileUpdateLock.h"

#include <cstddef>
#include <optional>
#include <string>

namespace plat::sys {

class NameClaim {
public:
    // Takes the claim lock of the names that belong to `file` (its "<file>.tmp", its numbered
    // names kept aside), waiting at most the lock bound.
    explicit NameClaim(const std::string& file);
    ~NameClaim() = default;
    NameClaim(const NameClaim&) = delete;
    NameClaim& operator=(const NameClaim&) = delete;

private:
    // None where the user has no runtime folder of their own (that is said where it is found).
    std::optional<FileUpdateLock> lock_;
};

// Makes a file at `name` that nobody has yet, holding `count` bytes and held (flock) before any
// claimer can find it; the caller holds the NameClaim of the file `name` belongs to. Its
// descriptor, or -1 with errno: EEXIST when something stands at the name (it is left as it is),
// else the reason the file system gave; nothing is left behind on a failure.
int MakeHeldFile(const std::string& name, const void* bytes, std::size_t count);

// Renames `from` to `to` unless something stands at `to` (false with errno EEXIST; false with
// the file system's reason on any other failure). The caller holds the NameClaim of the file
// `to` belongs to.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);

} // namespace plat::sys
