#pragma once
// Gives a test its own channel name (LXQ745_NS), so that tests never meet a real driver host or
// each other, and puts back the one the process had afterwards. What the test's processes left of
// that namespace in the user's runtime folder (those it killed cannot take their files with them)
// goes with it: the suites leave the folder as they found it.

#include "platform/sys/UserRuntimeFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace plat::sys::test {

class ScopedChannelNamespace {
public:
    explicit ScopedChannelNamespace(const char* prefix) {
        static int counter = 0;
        if (const char* before = std::getenv("LXQ745_NS")) {
            had_ = true;
            before_ = before;
        }
        ns_ = prefix + std::to_string(getpid()) + "." + std::to_string(++counter);
        setenv("LXQ745_NS", ns_.c_str(), 1);
    }
    ~ScopedChannelNamespace() {
        if (had_) setenv("LXQ745_NS", before_.c_str(), 1);
        else unsetenv("LXQ745_NS");
        RemoveWhatWasLeft();
    }
    const std::string& Name() const { return ns_; }

    // The runtime folder's files of this namespace: "lxq745.<ns>.<object>" and "lxq745d.<ns>[.vsc]".
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(plat::sys::UserRuntimeFolder(), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("lxq745." + ns_ + ".", 0) == 0 || name == "lxq745d." + ns_ || name.rfind("lxq745d." + ns_ + ".", 0) == 0)
                found.push_back(entry.path().string());
        }
        return found;
    }
    ScopedChannelNamespace(const ScopedChannelNamespace&) = delete;
    ScopedChannelNamespace& operator=(const ScopedChannelNamespace&) = delete;

private:
    void RemoveWhatWasLeft() const {
        for (const std::string& path : Leftovers()) ::unlink(path.c_str());
    }

    std::string ns_;
    bool had_ = false;
    std::string before_;
};

} // namespace plat::sys::test
