#pragma once
// The slot fields that an export may read without the slot's lock (RadioControl answers from the
// cache while a request holds the lock): the settings the rows of SettingTable.h cache, the
// EEPROM image, the device path and the simulated mark. The table's packed layout leaves them
// unaligned, so every access moves them a byte at a time through atomic accesses, and a slot's
// writes are made whole for its lock-free readers by a sequence counter (SlotSeqlock) that lives
// beside the table in the owning process.
//
// Why the counter is not in the shared slot: the slot's free words are not aligned either, and
// only the process that has the receiver open writes its cached fields while it is open (other
// processes write a slot only while nobody holds it), so the process's own counter covers every
// writer that a lock-free reader of it can meet. The table's layout stays as it was, and another
// program's library, older or not, sees the same bytes.

#include "api/SharedRadioTable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lxq::api {

// Copies `n` bytes out of or into the shared slot, each byte an atomic access: loads acquire and
// stores release, so that a reader who sees a byte of a write also sees the write's sequence
// number (SlotSeqlock, which needs no fences so). On x86-64 both are plain moves.
inline void LoadSlotBytes(const void* from, void* to, std::size_t n) {
    const auto* in = static_cast<const unsigned char*>(from);
    auto* out = static_cast<unsigned char*>(to);
    for (std::size_t i = 0; i < n; ++i) out[i] = __atomic_load_n(in + i, __ATOMIC_ACQUIRE);
}
inline void StoreSlotBytes(void* to, const void* from, std::size_t n) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    for (std::size_t i = 0; i < n; ++i) __atomic_store_n(out + i, in[i], __ATOMIC_RELEASE);
}

template <typename T> T LoadSlotField(const RadioSlot& slot, std::size_t offset) {
    T value;
    LoadSlotBytes(reinterpret_cast<const unsigned char*>(&slot) + offset, &value, sizeof value);
    return value;
}

template <typename T> void StoreSlotField(RadioSlot& slot, std::size_t offset, T value) {
    StoreSlotBytes(reinterpret_cast<unsigned char*>(&slot) + offset, &value, sizeof value);
}

// The sequence counter over one slot's lock-free fields, in the process that has the slot open.
// Writers hold the slot's device lock (which serialises them) and wrap each change in a Write;
// a write section only ever covers stores to the slot, never a request, so a reader that meets
// one waits for a few stores. Readers take no lock: Read repeats its copy until no write began
// or ended during it, so every value it returns is one a writer stored whole.
class SlotSeqlock {
public:
    class Write {
    public:
        explicit Write(SlotSeqlock& lock) : lock_(lock) {
            // Nested sections (a writer calling another writer) count once.
            // The stores that follow release, so none of them is seen before this odd number.
            if (lock_.depth_++ == 0)
                lock_.version_.store(lock_.version_.load(std::memory_order_relaxed) + 1,
                                     std::memory_order_relaxed);
        }
        ~Write() {
            if (--lock_.depth_ == 0)
                lock_.version_.store(lock_.version_.load(std::memory_order_relaxed) + 1,
                                     std::memory_order_release);
        }
        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;

    private:
        SlotSeqlock& lock_;
    };

    // Calls `read` (which reads the slot through LoadSlotField/LoadSlotBytes only) until its
    // copy was taken while no write was under way, and returns that copy.
    template <typename ReadFn> auto Read(ReadFn read) const {
        for (;;) {
            const std::uint32_t before = version_.load(std::memory_order_acquire);
            if ((before & 1u) != 0) {
                __builtin_ia32_pause();
                continue;
            }
            // The copy's loads acquire: the second look at the number cannot come before them.
            auto copy = read();
            if (version_.load(std::memory_order_relaxed) == before) return copy;
        }
    }

private:
    std::atomic<std::uint32_t> version_{0};
    int depth_ = 0; // under the device lock
};

} // namespace lxq::api
