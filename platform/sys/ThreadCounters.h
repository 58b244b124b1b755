#pragma once
// Counts kept per thread for the libraries that are loaded and unloaded by name (the API library,
// plug-ins). Those hold no thread-local storage of their own: an unloaded library's thread-local
// blocks stay behind in every thread's tables, where the leak checker of a sanitized run trips
// over them. This library is never unloaded, so its thread-local storage keeps them instead.
// Each count is the calling thread's own; no other thread reads or writes it.

#include <cstdint>

namespace plat::sys {

enum class ThreadCounter {
    kFilterDesigns,    // filters designed (the audio thread designs none)
    kReceiverRequests, // requests sent to a receiver (the audio thread sends none)
    kCount
};

void CountOnThisThread(ThreadCounter counter);
std::uint64_t CountedOnThisThread(ThreadCounter counter);

} // namespace plat::sys
