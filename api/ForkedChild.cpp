#include "api/ForkedChild.h"

#include <algorithm>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace lxq::api {
namespace {

// Never destroyed: a forked child's exit must not run what it keeps, nor the handlers' list
// while a library unloads.
struct Registry {
    std::mutex mutex;
    std::vector<std::function<void()>*> handlers;
    std::vector<std::shared_ptr<void>> kept;
};

Registry& TheRegistry() {
    static Registry* registry = [] {
        auto* made = new Registry;
        // The fork waits for a registration under way, and the child runs the handlers while it
        // has the one thread that holds the list.
        pthread_atfork([] { TheRegistry().mutex.lock(); }, [] { TheRegistry().mutex.unlock(); },
                       [] {
                           Registry& r = TheRegistry();
                           for (std::function<void()>* handler : r.handlers) (*handler)();
                           r.mutex.unlock();
                       });
        return made;
    }();
    return *registry;
}

} // namespace

ForkHandler::ForkHandler(std::function<void()> handler) : handler_(std::move(handler)) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.handlers.push_back(&handler_);
}

ForkHandler::~ForkHandler() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.handlers.erase(std::remove(r.handlers.begin(), r.handlers.end(), &handler_), r.handlers.end());
}

void KeepInChild(std::shared_ptr<void> inherited) {
    // Called by the handlers, inside the child's handler run, which holds the mutex already.
    TheRegistry().kept.push_back(std::move(inherited));
}

} // namespace lxq::api
