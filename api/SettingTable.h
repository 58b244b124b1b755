#pragma once
// The receiver's settings as data: one row per setting that the slot caches, with its requests,
// its field of the slot and what the exports check and keep. RadioControl carries every setting
// export through two functions over these rows (set: hold, settle, send, the unknown rule, cache;
// get: settle, cache), the open reads the marked rows back and a returning receiver gets the
// marked rows again, so a setting added here cannot skip the rule that keeps the cache and the
// receiver in agreement after a request that went unanswered. A row names only what differs from
// the common case (designated initialisers); a new setting is one row, and the tests that walk
// the table fail until it has its test values.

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
    kCodecGainSetting = 1u << 12,
};

// How a set request carries the value and says that the receiver took it.
enum class SetShape : std::uint8_t {
    kValueOkWord,  // 4-byte value in, 4-byte ok word out: non-zero when it reached the hardware
    kValueOnly,    // 4-byte value in, no output: the request's success is enough
    kSecondIf,     // {Hz, 0, 0} in, the ok flags of the second synthesiser words in the third word
    kTuning,       // set by the tuning exports (RadioControl::kTuningExports), each through SetFrequencyBy
    kByte,         // 1-byte value in, no output: the request's success is enough
};

// Where a get export takes its value from.
enum class GetShape : std::uint8_t {
    kCache,    // the slot's cache, once an unanswered set of it is settled
    kReceiver, // the receiver's get request (a real receiver), kept in the cache
    kNone,     // the receiver has no get request: the cache holds what it last took, 0 for nothing
               // (forgotten at every open, since another program may have set it since)
};

namespace setting_rows {
inline bool Always(const RadioSlot&) { return true; }
inline bool RealReceiver(const RadioSlot& s) { return LoadSlotField<std::uint32_t>(s, offsetof(RadioSlot, simulated)) == 0; }
constexpr std::uint64_t AsSent(const RadioSlot&, std::int32_t sent) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(sent));
}
} // namespace setting_rows

// Where a row keeps its value in the slot, and how: the field's offset and width, and whether
// it is signed (read back sign-extended) or an on/off word (any non-zero value kept as 1).
enum class FieldKind : std::uint8_t { kUnsigned, kSigned, kOnOff };
struct SlotFieldRef {
    std::size_t offset;
    std::size_t width; // 1, 4 or 8 bytes
    FieldKind kind = FieldKind::kUnsigned;

    std::uint64_t Load(const RadioSlot& s) const {
        switch (width) {
        case 1: return LoadSlotField<std::uint8_t>(s, offset);
        case 8: return LoadSlotField<std::uint64_t>(s, offset);
        default: {
            const auto word = LoadSlotField<std::uint32_t>(s, offset);
            return kind == FieldKind::kSigned
                       ? static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(word)))
                       : word;
        }
        }
    }
    void Store(RadioSlot& s, std::uint64_t v) const {
        if (kind == FieldKind::kOnOff) v = v != 0 ? 1 : 0;
        switch (width) {
        case 1: StoreSlotField<std::uint8_t>(s, offset, static_cast<std::uint8_t>(v & 0xFFu)); break;
        case 8: StoreSlotField<std::uint64_t>(s, offset, v); break;
        default: StoreSlotField<std::uint32_t>(s, offset, static_cast<std::uint32_t>(v)); break;
        }
    }
};
// The slot's field `member`, with its kind when it is not a plain unsigned value.
#define LXQ_SLOT_FIELD(member, ...) \
    SlotFieldRef { offsetof(RadioSlot, member), sizeof(RadioSlot::member) __VA_OPT__(, ) __VA_ARGS__ }

struct SettingRow {
    const char* name; // the set export, for messages and tests
    std::uint32_t bit;
    std::uint32_t setCode;
    std::uint32_t getCode;
    SlotFieldRef field; // the slot's field: read, and written with a value the receiver holds
    SetShape set = SetShape::kValueOkWord;
    GetShape get = GetShape::kCache;
    // Its place in the open's reading of the receiver's settings into the cache (1, 2, ...; 0:
    // not read), and in the settings given again to a receiver that returns after a removal.
    std::uint8_t readAtOpen = 0;
    std::uint8_t reapplied = 0;
    bool skipUnchanged = false; // a set of the value cached (and known) sends nothing
    // Whether a set changes how the receiver mixes, and so whether its audio spectrum is mirrored:
    // the inversion is kept from the set's answer (its mixing word) or asked for after it.
    bool changesMixing = false;
    // The rows the receiver changes of its own when it takes this one's set: read back after it,
    // so that the cache holds what the receiver holds.
    std::uint32_t alsoChanges = 0;
    // Whether, while this row is on, the receiver keeps a set of those rows aside for when it
    // goes off instead of running on it: the cache holds what it runs on, not what it keeps.
    bool keepsSetsAside = false;
    bool unknownIsNone = false; // while not known, the get export answers `none` rather than the cache
    std::int64_t none = 0;      // the get export's answer without a receiver (or the setting fitted)
    // Whether this receiver has the setting at all: without it the set export fails and the get
    // export answers `none`.
    bool (*fitted)(const RadioSlot&) = setting_rows::Always;
    // What the cache keeps once the receiver took the value sent.
    std::uint64_t (*taken)(const RadioSlot&, std::int32_t sent) = setting_rows::AsSent;

    std::uint64_t load(const RadioSlot& s) const { return field.Load(s); }
    void store(RadioSlot& s, std::uint64_t v) const { field.Store(s, v); }
};

namespace setting_rows {

inline bool FmWideFitted(const RadioSlot& s) {
    return (LoadSlotField<std::uint8_t>(s, offsetof(RadioSlot, eeprom) + offsetof(LX_Q7_EEPROM, capabilities)) &
            kCapFmWide) != 0;
}
constexpr std::uint64_t AsSentSigned(const RadioSlot&, std::int32_t sent) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(sent));
}
// The driver takes the low byte and clamps it to 100: the cache holds what the receiver holds.
inline constexpr std::int32_t kMaxIfGain = 100;
inline std::uint64_t ClampedIfGain(const RadioSlot& s, std::int32_t sent) {
    return LoadSlotField<std::uint32_t>(s, offsetof(RadioSlot, simulated)) != 0
               ? AsSentSigned(s, sent)
               : static_cast<std::uint64_t>(std::min(sent & 0xFF, kMaxIfGain));
}
// -1 asks for the automatic filter: the cached value stays as it was.
inline std::uint64_t FilterByte(const RadioSlot& s, std::int32_t sent) {
    return sent == -1 ? LoadSlotField<std::uint8_t>(s, offsetof(RadioSlot, filterValue))
                      : static_cast<std::uint64_t>(sent & 0xFF);
}

} // namespace setting_rows

inline constexpr std::array<SettingRow, 12> kSettingRows{{
    {.name = "SetPower", .bit = kPowerSetting, .setCode = IOCTL_LXQ745_SET_POWER,
     .getCode = IOCTL_LXQ745_GET_POWER, .field = LXQ_SLOT_FIELD(power, FieldKind::kOnOff),
     .readAtOpen = 1, .reapplied = 1},
    {.name = "SetFrequency", .bit = kFrequencySetting, .setCode = IOCTL_LXQ745_SET_FREQUENCY,
     .getCode = IOCTL_LXQ745_GET_FREQUENCY, .field = LXQ_SLOT_FIELD(frequency), .set = SetShape::kTuning,
     .readAtOpen = 2, .reapplied = 2, .skipUnchanged = true, .changesMixing = true, .unknownIsNone = true},
    {.name = "SetAtten", .bit = kAttenSetting, .setCode = IOCTL_LXQ745_SET_ATTEN,
     .getCode = IOCTL_LXQ745_GET_ATTEN, .field = LXQ_SLOT_FIELD(atten, FieldKind::kOnOff),
     .readAtOpen = 3, .reapplied = 3},
    {.name = "SetAGC", .bit = kAgcSetting, .setCode = IOCTL_LXQ745_SET_AGC, .getCode = IOCTL_LXQ745_GET_AGC,
     .field = LXQ_SLOT_FIELD(agc, FieldKind::kSigned), .readAtOpen = 5, .reapplied = 4,
     .skipUnchanged = true, .none = -1, .taken = setting_rows::AsSentSigned},
    {.name = "SetIFGain", .bit = kIfGainSetting, .setCode = IOCTL_LXQ745_SET_IF_GAIN,
     .getCode = IOCTL_LXQ745_GET_IF_GAIN, .field = LXQ_SLOT_FIELD(ifGain, FieldKind::kSigned),
     .readAtOpen = 6, .reapplied = 5, .none = -1, .taken = setting_rows::ClampedIfGain},
    {.name = "SetRFAmp", .bit = kRfAmpSetting, .setCode = IOCTL_LXQ745_SET_RF_AMP,
     .getCode = IOCTL_LXQ745_GET_RF_AMP, .field = LXQ_SLOT_FIELD(rfAmp), .readAtOpen = 4, .reapplied = 6},
    // FM-wide outlives a session in the receiver: a new session must know it is on. Switched on,
    // the receiver keeps its AGC and IF gain aside and sets its own; switched off, it brings the
    // kept ones back.
    {.name = "SetFMW", .bit = kFmwSetting, .setCode = IOCTL_LXQ745_SET_FMW, .getCode = IOCTL_LXQ745_GET_FMW,
     .field = LXQ_SLOT_FIELD(fmWide), .set = SetShape::kValueOnly, .readAtOpen = 8, .reapplied = 7,
     .changesMixing = true, .alsoChanges = kAgcSetting | kIfGainSetting, .keepsSetsAside = true,
     .fitted = setting_rows::FmWideFitted},
    // The open sets the second IF of its own; a returning receiver gets that set, not the cache.
    {.name = "SetIF2Frequency", .bit = kSecondIfSetting, .setCode = IOCTL_LXQ745_SET_IF2_FREQUENCY,
     .getCode = IOCTL_LXQ745_GET_IF2_FREQUENCY, .field = LXQ_SLOT_FIELD(if2Frequency),
     .set = SetShape::kSecondIf, .readAtOpen = 7, .changesMixing = true},
    // The PLL speed outlives a session (and another program's) in the receiver as well; a
    // returning receiver gets it after its frequency. Answered from the cache, as the panel's
    // controls expect of it (never waiting for a receiver asleep).
    {.name = "SetPllSpeed", .bit = kPllSpeedSetting, .setCode = IOCTL_LXQ745_SET_PLL_SPEED,
     .getCode = IOCTL_LXQ745_GET_PLL_SPEED, .field = LXQ_SLOT_FIELD(pllSpeed), .readAtOpen = 9,
     .reapplied = 8},
    {.name = "SetIF1ManGain", .bit = kIf1ManGainSetting, .setCode = IOCTL_LXQ745_SET_IF1_MAN_GAIN,
     .getCode = IOCTL_LXQ745_GET_IF1_MAN_GAIN, .field = LXQ_SLOT_FIELD(if1ManGain, FieldKind::kSigned),
     .get = GetShape::kReceiver, .taken = setting_rows::AsSentSigned},
    // The receiver answers a selection word whose low byte is the filter value.
    {.name = "SetFilterVal", .bit = kFilterValueSetting, .setCode = IOCTL_LXQ745_SET_FILTER_VALUE,
     .getCode = IOCTL_LXQ745_GET_FILTER_VALUE, .field = LXQ_SLOT_FIELD(filterValue),
     .get = GetShape::kReceiver, .taken = setting_rows::FilterByte},
    // The codec's gain byte, set while no stream runs (the export refuses it meanwhile); a
    // returning receiver gets it last, before its stream starts again.
    {.name = "CodecSetGain", .bit = kCodecGainSetting, .setCode = IOCTL_LXQ745_CODEC_SET_GAIN, .getCode = 0,
     .field = LXQ_SLOT_FIELD(codecGain), .set = SetShape::kByte, .get = GetShape::kNone, .reapplied = 9,
     .fitted = setting_rows::RealReceiver},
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
        if (row.get != GetShape::kNone && row.getCode != row.setCode - 1) return false; // the driver's rule
        if (row.get == GetShape::kNone && (row.getCode != 0 || row.readAtOpen != 0)) return false;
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
namespace setting_rows {
// A row answered from the cache is read back at every open: nothing is known of it before the
// receiver answered.
constexpr bool CachedRowsReadAtOpen() {
    for (const SettingRow& row : kSettingRows)
        if (row.get == GetShape::kCache && row.readAtOpen == 0) return false;
    return true;
}
} // namespace setting_rows
static_assert(setting_rows::CachedRowsReadAtOpen());

namespace setting_rows {
// What a row's set changes besides its own row is read back: only rows that a request reads.
constexpr bool AlsoChangedRowsReadable() {
    for (const SettingRow& row : kSettingRows) {
        for (const SettingRow& other : kSettingRows)
            if ((row.alsoChanges & other.bit) != 0 && (other.get != GetShape::kCache || other.bit == row.bit))
                return false;
    }
    return true;
}
} // namespace setting_rows
static_assert(setting_rows::AlsoChangedRowsReadable());

// The bits of `bits` with those of the rows their sets change besides (setting bits; others stay).
constexpr std::uint32_t WithAlsoChanged(std::uint32_t bits) {
    std::uint32_t all = bits;
    for (const SettingRow& row : kSettingRows)
        if ((row.bit & bits) != 0) all |= row.alsoChanges;
    return all;
}

// The rows whose sets the receiver keeps aside while the cache holds what `s` holds (those of the
// rows that keep sets aside and are on).
inline std::uint32_t SetsKeptAside(const RadioSlot& s) {
    std::uint32_t bits = 0;
    for (const SettingRow& row : kSettingRows)
        if (row.keepsSetsAside && row.load(s) != 0) bits |= row.alsoChanges;
    return bits;
}

// The bits of the rows whose sets change the receiver's mixing.
constexpr std::uint32_t MixingSettingBits() {
    std::uint32_t bits = 0;
    for (const SettingRow& row : kSettingRows)
        if (row.changesMixing) bits |= row.bit;
    return bits;
}

// The bits of the rows that no request reads back: an open forgets what the cache held of them.
constexpr std::uint32_t UnreadableSettingBits() {
    std::uint32_t bits = 0;
    for (const SettingRow& row : kSettingRows)
        if (row.get == GetShape::kNone) bits |= row.bit;
    return bits;
}

// The bits of the rows answered from the cache.
constexpr std::uint32_t CachedSettingBits() {
    std::uint32_t bits = 0;
    for (const SettingRow& row : kSettingRows)
        if (row.get == GetShape::kCache) bits |= row.bit;
    return bits;
}

// Calls `visit` with each row that has a place in `place`, in that order.
template <typename Visit>
void ForEachInPlace(std::uint8_t SettingRow::*place, Visit visit) {
    for (std::uint8_t p = 1; p <= kSettingRows.size(); ++p) {
        for (const SettingRow& row : kSettingRows)
            if (row.*place == p) visit(row);
    }
}

} // namespace lxq::api
