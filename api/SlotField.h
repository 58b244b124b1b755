#pragma once
// The slot fields that an export may read without the slot's lock (RadioControl::Peek answers
// from the cache while a request holds the lock): the settings the rows of SettingTable.h cache.
// Their writers hold the lock, their lock-free readers do not, so both go through these relaxed
// atomic accesses. The table's packed layout leaves the fields unaligned, so they are moved a
// byte at a time: a reader that meets a change under way may see part of it, which the cache's
// rule already allows (a change under way may or may not be seen) and which the locked path,
// where the answer counts, never meets.

#include "api/SharedRadioTable.h"

#include <cstddef>
#include <cstring>

namespace lxq::api {

template <typename T> T LoadSlotField(const RadioSlot& slot, std::size_t offset) {
    const auto* at = reinterpret_cast<const unsigned char*>(&slot) + offset;
    unsigned char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = __atomic_load_n(at + i, __ATOMIC_RELAXED);
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <typename T> void StoreSlotField(RadioSlot& slot, std::size_t offset, T value) {
    auto* at = reinterpret_cast<unsigned char*>(&slot) + offset;
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof value);
    for (std::size_t i = 0; i < sizeof(T); ++i) __atomic_store_n(at + i, bytes[i], __ATOMIC_RELAXED);
}

} // namespace lxq::api
