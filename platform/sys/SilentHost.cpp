#include "platform/sys/SilentHost.h"

#include <algorithm>

namespace plat::sys {

namespace {

// What a silent host is given for each record until it answers one again.
constexpr auto kSilentHostWait = std::chrono::milliseconds(100);

} // namespace

std::chrono::milliseconds SilentHost::Wait(const std::string& path, std::chrono::milliseconds wait) {
    std::lock_guard lock(mutex_);
    return path_ == path ? std::min(wait, std::chrono::milliseconds(kSilentHostWait)) : wait;
}

void SilentHost::Note(const std::string& path, bool answered) {
    std::lock_guard lock(mutex_);
    if (!answered) path_ = path;
    else if (path_ == path) path_.clear();
}

SilentHost& Silent() {
    static SilentHost* silent = new SilentHost;  // never freed: a thread may ask while the process ends
    return *silent;
}

} // namespace plat::sys
