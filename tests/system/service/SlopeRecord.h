#pragma once
// The receiver's IF slope record, written through the API library as a service tool writes it,
// before the panel takes the receiver. A record whose checksum holds opens the demodulator
// without its checksum box.

#include "tests/system/SystemRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace lxq::systemtest {

using SlopeKnobs = std::array<int, 11>;

// Every knob at 0 (a flat band) unless told otherwise.
inline void StoreSlopeKnobs(const SlopeKnobs& knobs = {}) {
    constexpr std::uint32_t kGuard = 0x6B3E, kSlopeRecord = 216;
    ApiLibrary api;
    auto open = api.Get<std::int32_t(std::int32_t)>("OpenRadioDevice");
    auto close = api.Get<std::int32_t(std::int32_t)>("CloseRadioDevice");
    auto write = api.Get<std::int32_t(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, const void*)>(
        "Q7WriteEEPROM");
    const std::int32_t index = open(0);
    ASSERT_GE(index, 1);
    unsigned char record[13];
    std::uint16_t sum = 0;
    for (std::size_t k = 0; k < knobs.size(); ++k) {
        record[k] = static_cast<unsigned char>(knobs[k] + 128);
        sum = static_cast<std::uint16_t>(sum + record[k]);
    }
    record[11] = static_cast<unsigned char>(sum & 0xFF);
    record[12] = static_cast<unsigned char>(sum >> 8);
    ASSERT_EQ(write(index, kGuard, kSlopeRecord, 13, record), 1);
    close(index);
}

} // namespace lxq::systemtest
