/*
 * Keeps one array of counters per thread, indexed by the enum's value, so each call reads or
 * increments only the calling thread's own slot.
 */
#include "platform/sys/ThreadCounters.h"

#include <array>
#include <cstddef>

namespace plat::sys {
namespace {

thread_local std::array<std::uint64_t, static_cast<std::size_t>(ThreadCounter::kCount)> t_counts{};

} // namespace

void CountOnThisThread(ThreadCounter counter) { ++t_counts[static_cast<std::size_t>(counter)]; }

std::uint64_t CountedOnThisThread(ThreadCounter counter) {
    return t_counts[static_cast<std::size_t>(counter)];
}

} // namespace plat::sys
