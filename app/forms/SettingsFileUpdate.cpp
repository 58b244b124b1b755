#include "app/forms/SettingsFileUpdate.h"

#include "platform/sys/Clock.h"

namespace lxq {
namespace {

constexpr std::int64_t kLockPollMs = 10;

} // namespace

SettingsFileUpdate::SettingsFileUpdate(std::string path, std::int64_t waitMs) : path_(std::move(path)), lock_(path_) {
    plat::sys::Clock& clock = plat::sys::ActiveClock();
    const std::int64_t end = clock.NowMs() + waitMs;
    while (!(locked_ = lock_.TryLock())) {
        if (clock.NowMs() >= end) return;
        clock.SleepMs(kLockPollMs);
    }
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
    lock_.Unlock();
    locked_ = false;
    return written;
}

} // namespace lxq
