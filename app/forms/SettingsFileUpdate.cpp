#include "app/forms/SettingsFileUpdate.h"

#include "platform/sys/Clock.h"
#include "platform/sys/DebugOutput.h"

#include <string>

namespace lxq {
namespace {

constexpr const char* kSettingsMutex = "Q745INIFILE";
constexpr std::int64_t kLockPollMs = 10;

// Tries `lock` until `endMs` of the active clock; false when it stayed taken.
template <typename Lock> bool TakeBy(Lock& lock, std::int64_t endMs) {
    plat::sys::Clock& clock = plat::sys::ActiveClock();
    while (!lock.TryLock()) {
        if (clock.NowMs() >= endMs) return false;
        clock.SleepMs(kLockPollMs);
    }
    return true;
}

} // namespace

SettingsFileUpdate::SettingsFileUpdate(std::string path, std::int64_t waitMs)
    : path_(std::move(path)), mutex_(kSettingsMutex), lock_(path_) {
    // As without the file's lock, a mutex that cannot be made leaves the save unwritten.
    if (!mutex_.Valid()) return;
    const std::int64_t end = plat::sys::ActiveClock().NowMs() + waitMs;
    mutexHeld_ = TakeBy(mutex_, end);
    const bool fileHeld = TakeBy(lock_, end);
    // A lock held past the wait (its holder stopped or stuck) holds the save up no longer: it is
    // made without, the file replaced whole as always, and the holder is named.
    if (!mutexHeld_ || !fileHeld)
        plat::sys::OutputDebugText(path_ + ": its lock is held by " + (fileHeld ? std::string("another program") : lock_.Holder()) +
                                   " for more than " + std::to_string(waitMs) + " ms; saved without it, the file replaced whole");
    locked_ = true;
}

SettingsFileUpdate::~SettingsFileUpdate() { Release(); }

void SettingsFileUpdate::Release() {
    if (locked_) lock_.Unlock();
    if (mutexHeld_) mutex_.Unlock();
    locked_ = false;
    mutexHeld_ = false;
}

plat::comp::TIniFile& SettingsFileUpdate::Ini() {
    if (!ini_) ini_ = std::make_unique<plat::comp::TMemIniFile>(path_);
    return *ini_;
}

bool SettingsFileUpdate::Write() {
    bool written = false;
    if (locked_) {
        Ini();
        written = ini_->UpdateFile();
    }
    Release();
    return written;
}

} // namespace lxq
