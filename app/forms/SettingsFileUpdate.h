#pragma once
// A save into the front panel's settings file (LXQ745.ini). Every panel (one per receiver) keeps
// its sections in the one file, beside the API library's "ClockCalibration": a save reads the
// file whole, changes its receiver's sections and writes it back whole. It does so under the
// file's own lock (plat::sys::FileUpdateLock), held from before the read to after the write, so
// that panels saving at once, whatever their namespace, each keep the others' sections.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/components/TMemIniFile.h"
#include "platform/sys/FileUpdateLock.h"
#include "platform/sys/NamedMutex.h"

namespace lxq {

class SettingsFileUpdate {
public:
    // Waits for both locks up to `waitMs` milliseconds of the active clock; a lock still held then
    // is gone without (the debug output names its holder).
    SettingsFileUpdate(std::string path, std::int64_t waitMs);
    ~SettingsFileUpdate();
    SettingsFileUpdate(const SettingsFileUpdate&) = delete;
    SettingsFileUpdate& operator=(const SettingsFileUpdate&) = delete;

    // False when the file's locks cannot be used at all: nothing is read or written then.
    bool Locked() const { return locked_; }
    // The file as it is now, read at the first call; changes stay in memory until Write.
    plat::comp::TIniFile& Ini();
    // Writes the lines back whole and lets the lock go. False when the write failed; the file is
    // then as it was.
    bool Write();

private:
    void Release();

    std::string path_;
    plat::sys::NamedMutex mutex_;
    plat::sys::FileUpdateLock lock_;
    bool mutexHeld_ = false;
    bool locked_ = false;
    std::unique_ptr<plat::comp::TMemIniFile> ini_;
};

} // namespace lxq
