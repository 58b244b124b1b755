#include "api/ForkedChild.h"

#include <algorithm>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace lxq::api {
namespace {

// Set when the list is destroyed with the library's static objects. The library's unload runs
// after them (its receivers' streams are closed there), and a handler left then has no list to
// leave.
bool g_registryGone = false;

struct Registry {
    Registry() {
        // The fork waits for a registration under way, and the child runs the handlers while it
        // has the one thread, which holds the list.
        pthread_atfork([] { TheRegistry().mutex.lock(); }, [] { TheRegistry().mutex.unlock(); },
                       [] {
                           Registry& r = TheRegistry();
                           for (std::function<void()>* handler : r.handlers) (*handler)();
                           r.mutex.unlock();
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

void KeepInChild(std::shared_ptr<void> inherited) {
    // Called by the handlers, in the child's handler run: one thread, the list's mutex held.
    if (!g_kept) g_kept = new std::vector<std::shared_ptr<void>>;
    g_kept->push_back(std::move(inherited));
}

} // namespace lxq::api
