#include "api/ForkedChild.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace lxq::api {
namespace {

// Set when the list is destroyed with the library's static objects. The library's unload runs
// after them (its receivers' streams are closed there), and a handler left then has no list to
// leave.
bool g_registryGone = false;

// Set in a forked child until its handlers have run.
std::atomic<bool> g_forkPending{false};

struct Registry {
    Registry() {
        // The fork waits for a registration under way. The child only notes that it was forked:
        // until it execs, a child of a threaded process may call only what is safe in a signal
        // handler (another thread of the parent may have held the allocator's lock at the fork),
        // so the handlers run at the child's first call of the library (CatchUpAfterFork).
        pthread_atfork([] { TheRegistry().mutex.lock(); }, [] { TheRegistry().mutex.unlock(); },
                       [] {
                           g_forkPending.store(true, std::memory_order_release);
                           TheRegistry().mutex.unlock();
                       });
    }
    ~Registry() { g_registryGone = true; }
    static Registry& TheRegistry() {
        static Registry registry;
        return registry;
    }
    std::mutex mutex;
    std::vector<std::function<void()>*> handlers;
};

// Made only in a forked child, and never freed: the child's exit must not run what it keeps.
// Reachable through this pointer for the child's whole life.
std::vector<std::shared_ptr<void>>* g_kept = nullptr;

} // namespace

ForkHandler::ForkHandler(std::function<void()> handler) : handler_(std::move(handler)) {
    Registry& r = Registry::TheRegistry();
    std::lock_guard lock(r.mutex);
    r.handlers.push_back(&handler_);
}

ForkHandler::~ForkHandler() {
    if (g_registryGone) return;
    Registry& r = Registry::TheRegistry();
    std::lock_guard lock(r.mutex);
    r.handlers.erase(std::remove(r.handlers.begin(), r.handlers.end(), &handler_), r.handlers.end());
}

void CatchUpAfterFork() {
    if (!g_forkPending.load(std::memory_order_acquire) || g_registryGone) return;
    Registry& r = Registry::TheRegistry();
    std::lock_guard lock(r.mutex);
    // Another thread of the child may have run them meanwhile.
    if (!g_forkPending.load(std::memory_order_relaxed)) return;
    for (std::function<void()>* handler : r.handlers) (*handler)();
    g_forkPending.store(false, std::memory_order_release);
}

void KeepInChild(std::shared_ptr<void> inherited) {
    // Called by the handlers, in the child's handler run: the list's mutex held.
    if (!g_kept) g_kept = new std::vector<std::shared_ptr<void>>;
    g_kept->push_back(std::move(inherited));
}

} // namespace lxq::api
