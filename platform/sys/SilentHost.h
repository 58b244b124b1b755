#pragma once
// The process's memory of a host that left a record unanswered, shared by every connection the
// process makes to it: once a host has left a connection's first record unanswered, the next ones
// give it only a short wait, until it answers one again, so that a program that lists, subscribes
// and lists again while the host does not answer pays one wait, not one per record. Any thread.
// Part of the channel's client side; not for other callers.

#include <chrono>
#include <mutex>
#include <string>

namespace plat::sys {

class SilentHost {
public:
    // How long a record to the host at `path` is given: `wait`, or the short wait while that host
    // is the one that left the last record unanswered.
    std::chrono::milliseconds Wait(const std::string& path, std::chrono::milliseconds wait);
    // Whether the host at `path` answered a record.
    void Note(const std::string& path, bool answered);

private:
    std::mutex mutex_;
    std::string path_;  // the host that last left a record unanswered ("" when it answered since)
};

// The process's one memory.
SilentHost& Silent();

} // namespace plat::sys
