#pragma once
// Whole-file reads and writes for the program's data files. A write goes to a temporary file in
// the folder of the file it replaces, is flushed to the disk and then renamed over it: a crash or
// a full disk mid-write leaves the old file as it was. A file reached through a symbolic link is
// written where the link points, so the link stays a link. Only a plain file is ever replaced:
// a save whose name ends at a device, a named pipe, a folder or a socket (itself or through its
// links), at a link to nothing, or at a read-only file is refused, with the reason in the debug
// output and for the caller, and whatever stands there is left alone. Nor is a link followed that
// another user put in a shared folder (sticky and open to everyone's writing, as /tmp) unless
// that user owns the folder: whatever the machine's setting for such links, the save is refused. A read takes no more than the bound
// its caller gives: each kind of file has a size it can really have, and anything larger (or a
// link to an endless device) is refused instead of filling the memory.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct stat;

namespace plat::sys {

// The bound of a read that names none.
constexpr std::size_t kDefaultReadLimit = std::size_t{16} << 20;
// Settings store and profile (INI) files: a few hundred lines at most.
constexpr std::size_t kProfileFileLimit = std::size_t{1} << 20;

enum class ReadOutcome {
    Read,      // the bytes are all there
    Missing,   // no such file (or it cannot be opened)
    TooLarge,  // more bytes than the bound; none are returned
    Failed,    // a read error part way
    NotAFile,  // a folder, a device, a named pipe or a socket where a plain file was asked for
};

struct FileRead {
    ReadOutcome outcome = ReadOutcome::Missing;
    std::string bytes;
};

// The file's bytes when there are at most `limit` of them.
FileRead ReadFileWithin(const std::string& path, std::size_t limit);

// The same for a file that must be a plain one: anything else (a link to an endless device, a
// named pipe that would never end, a folder) is refused without reading from it.
FileRead ReadPlainFileWithin(const std::string& path, std::size_t limit);

// The file's bytes; nothing when it cannot be opened or read, or holds more than `limit` bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit = kDefaultReadLimit);

// Where a save of a path may go.
struct ReplaceTarget {
    std::string path;    // the file to replace: the end of the path's chain of links
    std::string refusal; // empty when it may be replaced (or made); else why not, naming the path
};

// The file a save of `path` replaces, or why it must not: only a plain file the user may write,
// or a name with nothing there yet (not behind a link), is ever replaced or made.
ReplaceTarget TargetToReplace(const std::string& path);

// Replaces the file's content by `bytes`. False (and the old file untouched) on any failure;
// `why`, when given, then says what went wrong (a refusal of TargetToReplace, or the error of the
// write). Any number of threads and processes may save one file at once: each writes a temporary
// of its own and the last rename wins, so the file is always one save whole. Temporary files that
// earlier writes of this file left behind (their process died mid-write) are removed; those of
// writers still at work are not.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why = nullptr);

// Removes the temporaries that saves of `target` left behind when their process died mid-write:
// never one whose writer still runs (this process's own included).
void RemoveAbandonedTemporaries(const std::string& target);

// The same rule in a form that takes no heap memory and no lock, for a process that may be
// crashing (its frozen threads may hold the heap's locks). A save is begun, written and then
// completed or abandoned:
//  - its temporary is made anew beside the file, exclusively and without following a link, under
//    a name no other writer uses ("<file>.tmp<pid>.<n>"), and held locked while its writer lives,
//    so that no sweep of abandoned temporaries takes it;
//  - only a plain file (under the name or at the end of its links) or a name with nothing there
//    is replaced; nothing at any name is ever opened, so nothing there can hold the writer.
// Every refusal and failure leaves a reason naming the path, ending in "not saved".
constexpr std::size_t kSavePathBytes = 4096;
constexpr std::size_t kSaveReasonBytes = 2 * kSavePathBytes + 256;

struct PendingSave {
    int fd = -1;                       // the temporary, while the save is under way
    int error = 0;                     // the first error of a write
    char path[kSavePathBytes] = {};    // as the caller named it
    char target[kSavePathBytes] = {};  // the file it replaces: the end of the path's links
    char temporary[kSavePathBytes] = {};
    char reason[kSaveReasonBytes] = {};
};

// Where a save of `path` may go (`target`); false with `reason` when it must not go anywhere.
// `target` and `reason` hold kSavePathBytes and kSaveReasonBytes.
bool CheckSaveTarget(const char* path, char* target, char* reason);
// Checks the target and makes the temporary; false with save.reason when refused.
bool BeginSave(const char* path, PendingSave& save);
// Appends bytes to the temporary; a failure is kept for CompleteSave.
bool WriteToSave(PendingSave& save, const void* bytes, std::size_t count);
// Flushes the temporary to the disk and renames it over the target; false with save.reason
// (and no temporary left) when any step failed.
bool CompleteSave(PendingSave& save);
// Removes the temporary.
void AbandonSave(PendingSave& save);
// The text of an error number, without the heap.
const char* ErrorText(int error);
// Why a file could not be made at `path` (the error of its open), as the user should read it,
// without the heap: a name the file system does not take (FAT and exFAT refuse some characters
// and long names as "Operation not permitted" or "No such file or directory") is said to be one,
// not a want of permission or a missing folder.
const char* MakeErrorText(const char* path, int error);

// Where a write of `path` lands: the file at the end of its chain of symbolic links (which need
// not exist yet), or `path` itself when it is no link; nothing for links that go round in a loop
// or pass through a link another user put in a shared folder.
std::optional<std::string> WriteTarget(const std::string& path);

// Opens `path` with `flags` when it is a plain file: never through a link at its end and never
// waiting on what stands there (a named pipe, a device). -1 otherwise, with errno 0 when something
// else than a plain file was opened. `info`, when given, receives what was opened. Without the heap.
int OpenPlainFile(const char* path, int flags, unsigned mode = 0, struct ::stat* info = nullptr);

} // namespace plat::sys
