#pragma once
// What the library does in the child of a fork() without exec. The child is a new process with
// one thread: the parent's receivers, connections to the driver host, threads and locks are
// copied into it, but none of them is the child's. Using them would change the parent's receiver
// (a request on the parent's connection) or close it (a close sent at the child's exit); waiting
// for them would never end (a thread the child does not have). So the child gives each of them
// up without touching it: its handlers run at its first call of the library (a child that execs
// never runs them), and what they take out of use is kept, untouched, for the rest of the child's
// life.

#include <functional>
#include <memory>

namespace lxq::api {

// Runs `handler` in the child of every fork() of this process for as long as the object lives,
// at the child's first CatchUpAfterFork. Registering and the fork exclude each other, so a
// handler never misses a fork that saw it.
class ForkHandler {
public:
    explicit ForkHandler(std::function<void()> handler);
    ~ForkHandler();
    ForkHandler(const ForkHandler&) = delete;
    ForkHandler& operator=(const ForkHandler&) = delete;

private:
    std::function<void()> handler_;
};

// In a forked child whose handlers have not run yet, runs them (once, whichever thread comes
// first); elsewhere a load of a flag. Every entry into the library calls it first.
void CatchUpAfterFork();

// Keeps what a forked child inherited and must neither use nor destroy (its destructor would
// join a thread the child does not have, or tell the host to close the parent's device) until
// the child ends. It stays reachable, so no leak checker takes it for lost.
void KeepInChild(std::shared_ptr<void> inherited);

} // namespace lxq::api
