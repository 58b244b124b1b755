#pragma once
// The receiver's settings as data: one row per setting that the slot caches, with its requests,
// its field of the slot and what the exports check and keep. RadioControl carries every setting
// export through two functions over these rows (set: hold, settle, send, the unknown rule, cache;
// get: settle, cache), the open reads the marked rows back and a returning receiver gets the
// marked rows again, so a setting added here cannot skip the rule that keeps the cache and the
// receiver in agreement after a request that went unanswered.

#include "api/DeviceControl.h"
#include "api/SharedRadioTable.h"
#include "api/SlotField.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace lxq::api {

// One bit per cached value that a request which went unanswered may leave unknown.
enum SettingBit : std::uint32_t {
    kPowerSetting = 1u << 0,
    kAttenSetting = 1u << 1,
    kAgcSetting = 1u << 2,
    kIfGainSetting = 1u << 3,
    kRfAmpSetting = 1u << 4,
    kFmwSetting = 1u << 5,
    kPllSpeedSetting = 1u << 6,
    kIf1ManGainSetting = 1u << 7,
    kFilterValueSetting = 1u << 8,
    kFrequencySetting = 1u << 9,
    kSecondIfSetting = 1u << 10,
    // Not a row: the slot's copy of the EEPROM, after a write that may have run.
    kEepromImage = 1u << 11,
};

// How a set request carries the value and says that the receiver took it.
enum class SetShape : std::uint8_t {
    kValueOkWord,  // 4-byte value in, 4-byte ok word out: non-zero when it reached the hardware
    kValueOnly,    // 4-byte value in, no output: the request's success is enough
    kSecondIf,     // {Hz, 0, 0} in, the ok flags of the second synthesiser words in the third word
    kTuning,       // set by the tuning exports, which share the frequency's rule of their own
};

// Where a get export takes its value from.
enum class GetShape : std::uint8_t {
    kCache,    // the slot's cache, once an unanswered set of it is settled
    kReceiver, // the receiver's get request (a real receiver), kept in the cache
};

struct SettingRow {
    const char* name; // the set export, for messages and tests
    std::uint32_t bit;
    std::uint32_t setCode;
    std::uint32_t getCode;
    SetShape set;
    GetShape get;
    // Its place in the open's reading of the receiver's settings into the cache (1, 2, ...; 0:
    // not read), and in the settings given again to a receiver that returns after a removal.
    std::uint8_t readAtOpen;
    std::uint8_t reapplied;
    bool skipUnchanged;  // a set of the value cached (and known) sends nothing
    bool unknownIsNone;  // while not known, the get export answers `none` rather than the cache
    std::int64_t none;   // the get export's answer without a receiver (or the setting fitted)
    // Whether this receiver has the setting at all: without it the set export fails and the get
    // export answers `none`.
    bool (*fitted)(const RadioSlot&);
    // The slot's field: read, and written with a value the receiver holds or reported.
    std::uint64_t (*load)(const RadioSlot&);
    void (*store)(RadioSlot&, std::uint64_t);
    // What the cache keeps once the receiver took the value sent.
    std::uint64_t (*taken)(const RadioSlot&, std::int32_t sent);
};

namespace setting_rows {

constexpr bool Always(const RadioSlot&) { return true; }
constexpr bool FmWideFitted(const RadioSlot& s) { return (s.eeprom.capabilities & kCapFmWide) != 0; }
constexpr std::uint64_t AsSent(const RadioSlot&, std::int32_t sent) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(sent));
}
constexpr std::uint64_t AsSentSigned(const RadioSlot&, std::int32_t sent) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(sent));
}
// The driver takes the low byte and clamps it to 100: the cache holds what the receiver holds.
inline constexpr std::int32_t kMaxIfGain = 100;
constexpr std::uint64_t ClampedIfGain(const RadioSlot& s, std::int32_t sent) {
    return s.simulated ? AsSentSigned(s, sent)
                       : static_cast<std::uint64_t>(std::min(sent & 0xFF, kMaxIfGain));
}
// -1 asks for the automatic filter: the cached value stays as it was.
constexpr std::uint64_t FilterByte(const RadioSlot& s, std::int32_t sent) {
    return sent == -1 ? LoadSlotField<std::uint8_t>(s, offsetof(RadioSlot, filterValue))
                      : static_cast<std::uint64_t>(sent & 0xFF);
}

} // namespace setting_rows

inline constexpr std::array<SettingRow, 11> kSettingRows{{
    {"SetPower", kPowerSetting, IOCTL_LXQ745_SET_POWER, IOCTL_LXQ745_GET_POWER, SetShape::kValueOkWord,
     GetShape::kCache, 1, 1, false, false, 0, setting_rows::Always,
     [](const RadioSlot& s) -> std::uint64_t { return LoadSlotField<std::uint32_t>(s, offsetof(RadioSlot, power)); },
     [](RadioSlot& s, std::uint64_t v) { StoreSlotField<std::uint32_t>(s, offsetof(RadioSlot, power), v != 0 ? 1u : 0u); }, setting_rows::AsSent},
    {"SetFrequency", kFrequencySetting, IOCTL_LXQ745_SET_FREQUENCY, IOCTL_LXQ745_GET_FREQUENCY,
     SetShape::kTuning, GetShape::kCache, 2, 2, true, true, 0, setting_rows::Always,
     [](const RadioSlot& s) -> std::uint64_t { return LoadSlotField<std::uint64_t>(s, offsetof(RadioSlot, frequency)); },
     [](RadioSlot& s, std::uint64_t v) { StoreSlotField<std::uint64_t>(s, offsetof(RadioSlot, frequency), v); }, setting_rows::AsSent},
    {"SetAtten", kAttenSetting, IOCTL_LXQ745_SET_ATTEN, IOCTL_LXQ745_GET_ATTEN, SetShape::kValueOkWord,
     GetShape::kCache, 3, 3, false, false, 0, setting_rows::Always,
     [](const RadioSlot& s) -> std::uint64_t { return LoadSlotField<std::uint32_t>(s, offsetof(RadioSlot, atten)); },
     [](RadioSlot& s, std::uint64_t v) { StoreSlotField<std::uint32_t>(s, offsetof(RadioSlot, atten), v != 0 ? 1u : 0u); }, setting_rows::AsSent},
    {"SetAGC", kAgcSetting, IOCTL_LXQ745_SET_AGC, IOCTL_LXQ745_GET_AGC, SetShape::kValueOkWord,
     GetShape::kCache, 5, 4, true, false, -1, setting_rows::Always,
     [](const RadioSlot& s) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(LoadSlotField<std::int32_t>(s, offsetof(RadioSlot, agc)))); },
     [](RadioSlot& s, std::uint64_t v) { StoreSlotField<std::int32_t>(s, offsetof(RadioSlot, agc), static_cast<std::int32_t>(v)); }, setting_rows::AsSentSigned},
    {"SetIFGain", kIfGainSetting, IOCTL_LXQ745_SET_IF_GAIN, IOCTL_LXQ745_GET_IF_GAIN,
     SetShape::kValueOkWord, GetShape::kCache, 6, 5, false, false, -1, setting_rows::Always,
     [](const RadioSlot& s) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(LoadSlotField<std::int32_t>(s, offsetof(RadioSlot, ifGain)))); },
     [](RadioSlot& s, std::uint64_t v) { StoreSlotField<std::int32_t>(s, offsetof(RadioSlot, ifGain), static_cast<std::int32_t>(v)); }, setting_rows::ClampedIfGain},
    {"SetRFAmp", kRfAmpSetting, IOCTL_LXQ745_SET_RF_AMP, IOCTL_LXQ745_GET_RF_AMP, SetShape::kValueOkWord,
     GetShape::kCache, 4, 6, false, false, 0, setting_rows::Always,
     [](const RadioSlot& s) -> std::uint64_t { return LoadSlotField<std::uint32_t>(s, offsetof(RadioSlot, rfAmp)); },
     [](RadioSlot& s, std::uint64_t v) { StoreSlotField<std::uint32_t>(s, offsetof(RadioSlot, rfAmp), static_cast<std::uint32_t>(v)); }, setting_rows::AsSent},
    // FM-wide outlives a session in the receiver: a new session must know it is on.
    {"SetFMW", kFmwSetting, IOCTL_LXQ745_SET_FMW, IOCTL_LXQ745_GET_FMW, SetShape::kValueOnly, GetShape::kCache,
     8, 7, false, false, 0, setting_rows::FmWideFitted,
     [](const RadioSlot& s) -> std::uint64_t { return LoadSlotField<std::uint32_t>(s, offsetof(RadioSlot, fmWide)); },
     [](RadioSlot& s, std::uint64_t v) { StoreSlotField<std::uint32_t>(s, offsetof(RadioSlot, fmWide), static_cast<std::uint32_t>(v)); }, setting_rows::AsSent},
    {"SetIF2Frequency", kSecondIfSetting, IOCTL_LXQ745_SET_IF2_FREQUENCY, IOCTL_LXQ745_GET_IF2_FREQUENCY,
     SetShape::kSecondIf, GetShape::kCache, 7, 0, false, false, 0, setting_rows::Always,
     [](const RadioSlot& s) -> std::uint64_t { return LoadSlotField<std::uint32_t>(s, offsetof(RadioSlot, if2Frequency)); },
     [](RadioSlot& s, std::uint64_t v) { StoreSlotField<std::uint32_t>(s, offsetof(RadioSlot, if2Frequency), static_cast<std::uint32_t>(v)); }, setting_rows::AsSent},
    {"SetPllSpeed", kPllSpeedSetting, IOCTL_LXQ745_SET_PLL_SPEED, IOCTL_LXQ745_GET_PLL_SPEED,
     SetShape::kValueOkWord, GetShape::kCache, 0, 0, false, false, 0, setting_rows::Always,
     [](const RadioSlot& s) -> std::uint64_t { return LoadSlotField<std::uint32_t>(s, offsetof(RadioSlot, pllSpeed)); },
     [](RadioSlot& s, std::uint64_t v) { StoreSlotField<std::uint32_t>(s, offsetof(RadioSlot, pllSpeed), static_cast<std::uint32_t>(v)); }, setting_rows::AsSent},
    {"SetIF1ManGain", kIf1ManGainSetting, IOCTL_LXQ745_SET_IF1_MAN_GAIN, IOCTL_LXQ745_GET_IF1_MAN_GAIN,
     SetShape::kValueOkWord, GetShape::kReceiver, 0, 0, false, false, 0, setting_rows::Always,
     [](const RadioSlot& s) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(LoadSlotField<std::int32_t>(s, offsetof(RadioSlot, if1ManGain)))); },
     [](RadioSlot& s, std::uint64_t v) { StoreSlotField<std::int32_t>(s, offsetof(RadioSlot, if1ManGain), static_cast<std::int32_t>(v)); }, setting_rows::AsSentSigned},
    // The receiver answers a selection word whose low byte is the filter value.
    {"SetFilterVal", kFilterValueSetting, IOCTL_LXQ745_SET_FILTER_VALUE, IOCTL_LXQ745_GET_FILTER_VALUE,
     SetShape::kValueOkWord, GetShape::kReceiver, 0, 0, false, false, 0, setting_rows::Always,
     [](const RadioSlot& s) -> std::uint64_t { return LoadSlotField<std::uint8_t>(s, offsetof(RadioSlot, filterValue)); },
     [](RadioSlot& s, std::uint64_t v) { StoreSlotField<std::uint8_t>(s, offsetof(RadioSlot, filterValue), static_cast<std::uint8_t>(v & 0xFFu)); },
     setting_rows::FilterByte},
}};

// The row of `bit`; every setting bit but the EEPROM image's has one.
constexpr const SettingRow& SettingRowOf(std::uint32_t bit) {
    for (const SettingRow& row : kSettingRows)
        if (row.bit == bit) return row;
    return kSettingRows[0]; // not reached for a setting bit (checked below)
}

namespace setting_rows {
constexpr bool BitsDistinct() {
    std::uint32_t seen = 0;
    for (const SettingRow& row : kSettingRows) {
        if ((row.bit & seen) != 0 || row.bit == kEepromImage || (row.bit & (row.bit - 1)) != 0) return false;
        if (row.getCode != row.setCode - 1) return false; // the driver's rule for its codes
        seen |= row.bit;
    }
    return true;
}
} // namespace setting_rows
static_assert(setting_rows::BitsDistinct(), "one bit per setting row, and its get request beside its set");
namespace setting_rows {
// Places 1..n, each once: an open or a return visits the rows in that order.
constexpr bool PlacesInOrder(std::uint8_t SettingRow::*place) {
    std::size_t count = 0;
    for (const SettingRow& row : kSettingRows) count += row.*place != 0 ? 1 : 0;
    for (std::size_t p = 1; p <= count; ++p) {
        std::size_t found = 0;
        for (const SettingRow& row : kSettingRows) found += row.*place == p ? 1 : 0;
        if (found != 1) return false;
    }
    return true;
}
} // namespace setting_rows
static_assert(setting_rows::PlacesInOrder(&SettingRow::readAtOpen));
static_assert(setting_rows::PlacesInOrder(&SettingRow::reapplied));

// Calls `visit` with each row that has a place in `place`, in that order.
template <typename Visit>
void ForEachInPlace(std::uint8_t SettingRow::*place, Visit visit) {
    for (std::uint8_t p = 1; p <= kSettingRows.size(); ++p) {
        for (const SettingRow& row : kSettingRows)
            if (row.*place == p) visit(row);
    }
}

} // namespace lxq::api
