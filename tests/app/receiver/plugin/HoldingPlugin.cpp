// A plug-in that a front panel in another process loads, steered by the test through files in the
// folder named by LXQ745_TEST_HOLDER (the plug-in's only link to the test):
//   hold         while it is there, the plug-in holds the panel busy (disable bit 0x2, as a plug-in
//                in the middle of a transfer does); taken and let go inside a call into the plug-in
//   tune         a frequency in Hz: the plug-in tunes the receiver there once, and removes the file
//   stall-close  while it is there, the plug-in does not return from its close request (a plug-in
//                that hangs as the panel stops)
// and reporting in two files there:
//   journal      one line per step: "started", "holding", "let go", "tuned <Hz>", "close",
//                "close released", "done"
//   ticks        one byte per notification on the panel's window thread: the panel's progress
// The steering files are looked at on the window thread, at each notification the plug-in gets.

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "app/receiver/KvrPluginInterface.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace kvr = lxq::kvr;

constexpr const char* kName = "Holder";
constexpr std::uint32_t kAutoStartPlugin = 0x021; // the plug-ins menu, started with the panel
constexpr std::int32_t kInstance = 0x5A17;
constexpr std::uint32_t kHoldsExit = 0x2;
constexpr std::uint32_t kSetFrequency = 0x801;
// However long the test takes, a stalled close ends by itself: no panel outlives a broken test.
constexpr int kStallLimitMs = 60'000;

KvrHostCallback host = nullptr;
std::thread::id windowThread;
bool holding = false;

std::string Folder() {
    const char* folder = std::getenv("LXQ745_TEST_HOLDER");
    return folder ? folder : "";
}
std::string File(const char* name) { return Folder() + "/" + name; }
bool Exists(const char* name) { return !Folder().empty() && ::access(File(name).c_str(), F_OK) == 0; }

void Append(const char* name, const std::string& text) {
    // Without its folder the plug-in keeps no files: never at the root of the file system.
    if (Folder().empty()) return;
    const int fd = ::open(File(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const auto written = ::write(fd, text.data(), text.size());
    ::close(fd);
}
void Journal(const std::string& line) { Append("journal", line + "\n"); }

std::uint32_t DisableBits() {
    const std::int32_t bits = host(kInstance, kvr::kCbGetSetting, kvr::kQueryDisable, 0, nullptr);
    return bits == kvr::kNotHandled ? 0 : static_cast<std::uint32_t>(bits);
}

void FollowSteering() {
    const bool wanted = Exists("hold");
    if (wanted != holding) {
        // Set first: the host tells its plug-ins of the change, this one included, inside the call.
        holding = wanted;
        const std::uint32_t bits = DisableBits();
        host(kInstance, kvr::kCbSetDisabled, wanted ? bits | kHoldsExit : bits & ~kHoldsExit, 0, nullptr);
        Journal(wanted ? "holding" : "let go");
    }
    if (Exists("tune")) {
        std::uint32_t hz = 0;
        std::ifstream(File("tune")) >> hz;
        ::unlink(File("tune").c_str());
        host(kInstance, kSetFrequency, hz, 0, nullptr);
        Journal("tuned " + std::to_string(hz));
    }
}

// Waits until the test removes "stall-close", without spinning: the folder's deletions wake it.
void StallWhileAsked() {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0) return;
    ::inotify_add_watch(watch, Folder().c_str(), IN_DELETE);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStallLimitMs);
    while (Exists("stall-close") && std::chrono::steady_clock::now() < until) {
        pollfd wait{watch, POLLIN, 0};
        if (::poll(&wait, 1, 1000) > 0) {
            char events[4096];
            [[maybe_unused]] const auto n = ::read(watch, events, sizeof events);
        }
    }
    ::close(watch);
    Journal("close released");
}

} // namespace

EXPORT std::uint32_t kvrPluginInit(std::uint32_t, const char*, char* name, std::uint32_t size) {
    std::strncpy(name, kName, size);
    return kAutoStartPlugin;
}

EXPORT std::int32_t kvrPluginStart(std::uint32_t, void*, KvrHostCallback callback, std::uint32_t* mask) {
    host = callback;
    windowThread = std::this_thread::get_id();
    *mask = 0; // every notification: each is a chance to follow the test
    Journal("started");
    return kInstance;
}

EXPORT std::int32_t kvrPluginNotify(std::uint32_t, std::uint32_t uMsg, std::uint32_t, std::uint32_t, void*) {
    if (std::this_thread::get_id() != windowThread) return 0;
    if (uMsg == kvr::kNotifyClose) {
        Journal("close");
        if (Exists("stall-close")) StallWhileAsked();
        host(kInstance, kvr::kCbClosed, 0, 0, nullptr);
        return 0;
    }
    Append("ticks", ".");
    FollowSteering();
    return 0;
}

EXPORT void kvrPluginDone() { Journal("done"); }
