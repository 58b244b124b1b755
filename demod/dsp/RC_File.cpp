/*
 * Keeps one file wholly in memory and changes it on disk only whole. The constructor reads a plain
 * file of at most kMaxBytes into bytes_, or, when nothing stands at the name, creates it empty.
 * Reads copy out of that memory image. Each write or resize builds a changed copy, and Save writes
 * it atomically, adopting it as bytes_ only once the disk holds it, so the image always matches
 * the last successful save.
 */
#include "demod/dsp/RC_File.h"

#include "platform/sys/AtomicFile.h"
#include "platform/sys/DebugOutput.h"

#include <algorithm>
#include <cstring>
#include <system_error>

RC_File::RC_File(const std::filesystem::path& path, bool create) : path_(path) {
    plat::sys::FileRead read = plat::sys::ReadPlainFileWithin(path_.string(), kMaxBytes);
    std::error_code error;
    // symlink_status does not follow links, so a link at the name, even a dangling one, counts as
    // present and is never created over.
    const bool present = std::filesystem::symlink_status(path_, error).type() != std::filesystem::file_type::not_found;
    // Made by another writer between the read and the look: read as it is now.
    if (read.outcome == plat::sys::ReadOutcome::Missing && present) read = plat::sys::ReadPlainFileWithin(path_.string(), kMaxBytes);
    if (read.outcome == plat::sys::ReadOutcome::Read) {
        bytes_ = std::move(read.bytes);
        open_ = existed_ = true;
        return;
    }
    if (present) {
        // Something that is no plain file to open (or too large) stands at the name: left as it is.
        const plat::sys::ReplaceTarget target = plat::sys::TargetToReplace(path_.string());
        plat::sys::OutputDebugText(!target.refusal.empty() ? target.refusal
                                                            : path_.string() + " cannot be read whole; it is left as it is; not saved");
        return;
    }
    if (!create) {
        return;
    }
    if (path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path(), error);
    }
    // existed_ stays false here; open_ is false when even the empty file could not be written.
    open_ = plat::sys::WriteFileAtomically(path_.string(), {});
}

std::uint32_t RC_File::ReadAt(std::uint64_t offset, void* buffer, std::uint32_t length) {
    if (!open_ || buffer == nullptr || length == 0 || offset >= bytes_.size()) {
        return 0;
    }
    // Clipped at the end: with 10 bytes held, offset 8 and length 5 copy 2.
    const auto got = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, bytes_.size() - offset));
    std::memcpy(buffer, bytes_.data() + offset, got);
    return got;
}

bool RC_File::WriteAt(std::uint64_t offset, const void* data, std::uint32_t length) {
    // Tested in this order so that offset + length never overflows: offset kMaxBytes with length 1
    // fails on the second test. A write past the end fills the gap with zero bytes.
    if (!open_ || data == nullptr || offset > kMaxBytes || length > kMaxBytes - offset) {
        return false;
    }
    std::string changed = bytes_;
    if (changed.size() < offset + length) changed.resize(offset + length, '\0');
    std::memcpy(changed.data() + offset, data, length);
    return Save(std::move(changed));
}

std::uint64_t RC_File::Size() { return open_ ? bytes_.size() : 0; }

bool RC_File::Resize(std::uint64_t size) {
    if (!open_ || size > kMaxBytes) {
        return false;
    }
    if (size == bytes_.size()) {
        return true;
    }
    std::string changed = bytes_;
    changed.resize(size, '\0');
    return Save(std::move(changed));
}

// Taken by value and moved in, so a failed write leaves bytes_ as it was.
bool RC_File::Save(std::string changed) {
    if (!plat::sys::WriteFileAtomically(path_.string(), changed)) {
        return false;
    }
    bytes_ = std::move(changed);
    return true;
}
