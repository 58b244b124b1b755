#pragma once
// What one receiver holds of its clients' requests unanswered in the host (held while it sleeps,
// mostly), so that each receiver can be bounded to a share of the host's budget. A receiver
// belongs to one process at a time, so its share bounds that program by the receivers it holds,
// whatever it forks or however many connections it opens; a receiver of another program keeps its
// own share.
//
// The device object makes its share; each held request keeps the share it counts in, so the
// share outlives a device that goes while requests of it are still held.

#include <atomic>
#include <cstddef>
#include <memory>

namespace lxq::host {

struct HeldShare {
    std::atomic<std::size_t> held{0}; // counted in and out by any thread
};
using HeldSharePtr = std::shared_ptr<HeldShare>;

} // namespace lxq::host
