#pragma once
// Random access to one file: reads and writes at explicit offsets, the size, and cutting the file
// to a length. The file is held in memory and every change replaces it whole on the disk by the
// program's one save rule (a temporary of this write's own beside it, renamed over it), so a crash
// or a full disk mid-write leaves the file as it was before that write, never half-changed. Only a
// plain file is opened, and never waited on: a named pipe, a device or a folder at the name is no
// file to open. Not synchronised: the owner serialises every call.

#include <cstdint>
#include <filesystem>
#include <string>

class RC_File {
public:
    // The most a file held in memory may be; a larger one is not opened.
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

    // Opens an existing file for reading and writing; when it does not exist and `create` is
    // set, makes the missing folders of its path and creates it empty.
    RC_File(const std::filesystem::path& path, bool create);
    RC_File(const RC_File&) = delete;
    RC_File& operator=(const RC_File&) = delete;

    bool IsOpen() const { return open_; }
    bool OpenedExisting() const { return existed_; }

    // Bytes read (fewer at the end of the file); 0 when closed.
    std::uint32_t ReadAt(std::uint64_t offset, void* buffer, std::uint32_t length);
    // True when every byte is in the file; false (the file as it was) when the save failed.
    bool WriteAt(std::uint64_t offset, const void* data, std::uint32_t length);
    std::uint64_t Size();
    bool Resize(std::uint64_t size);

private:
    bool Save(std::string changed);

    std::filesystem::path path_;
    std::string bytes_;  // the file as it is on the disk
    bool open_ = false;
    bool existed_ = false;
};
