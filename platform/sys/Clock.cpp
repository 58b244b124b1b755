#include "platform/sys/Clock.h"

#include <cerrno>
#include <ctime>
#include <new>

namespace plat::sys {
namespace {

// Never destroyed: libraries unloaded at the program's exit run after the static objects are
// gone, and still ask the clock (the API library's unload waits for the receiver table's lock).
RealClock& TheRealClock() {
    alignas(RealClock) static unsigned char storage[sizeof(RealClock)];
    static RealClock* const clock = new (storage) RealClock;
    return *clock;
}

// Null stands for the real clock, so that no static object's construction or destruction is
// needed before the first or after the last use.
std::atomic<Clock*> g_activeClock{nullptr};

} // namespace

Nanoseconds RealClock::Now() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Nanoseconds{ts.tv_sec} * kNsPerSecond + ts.tv_nsec;
}

void RealClock::Sleep(Nanoseconds duration) {
    if (duration <= 0) return;
    timespec ts{static_cast<time_t>(duration / kNsPerSecond),
                static_cast<long>(duration % kNsPerSecond)};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

Clock& ActiveClock() {
    Clock* const active = g_activeClock.load(std::memory_order_acquire);
    return active ? *active : TheRealClock();
}

ScopedClock::ScopedClock(Clock& clock)
    : previous_(g_activeClock.exchange(&clock, std::memory_order_acq_rel)) {}

ScopedClock::~ScopedClock() { g_activeClock.store(previous_, std::memory_order_release); }

} // namespace plat::sys
