// The library's cache and the receiver agree after every way a request that changes the receiver
// can end without success: timed out and then carried out late, timed out and cancelled before it
// ran, refused. The cases come from the library's own table of settings (every row; the frequency
// by each of its tuning exports) and from every export that writes the EEPROM, through the real
// driver host with a simulated receiver of each connection that tunes with them (serial, USB):
// what the library reads back is what the driver holds, asked on a second handle, and what the
// simulated band shows.

#include "api/ReceiverApi.h"
#include "api/SettingTable.h"
#include "driver/host/BuiltInKinds.h"
#include "driver/host/Bus.h"
#include "driver/host/ChannelServer.h"
#include "driver/host/DeviceKinds.h"
#include "driver/host/ReceiverDevice.h"
#include "driver/sim/SimRegistry.h"
#include "platform/sys/DeviceChannel.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"
#include "tests/platform/sys/TempFolder.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace lxq::api::testing {
namespace {

using namespace lxq::host;
using lxq_test::Eventually;

// The request time-out of the sets meant to time out (a receiver that does not take them waits as
// long as it is kept from them): short, so that each costs the test little. Every other request
// has the usual time-out, which a loaded machine's answers keep to.
constexpr std::chrono::milliseconds kShortTimeout{100};
// Inside the US lockout (824..849 MHz): a US receiver refuses to tune there.
constexpr std::uint32_t kLockedOutHz = 836'000'000;

std::int64_t Tuned(const sim::SimReceiver& rx) {
    for (std::uint32_t hz : {145'500'000u, 146'000'000u})
        if (rx.IsTunedTo(hz)) return hz;
    return 0;
}

// The values the test sets for one row of the library's table: two the receiver takes, one it
// refuses (where it refuses one), the bits of the get answers that hold the setting, and what
// the simulated receiver shows of it on the band (null: nothing to see).
struct RowValues {
    std::uint32_t bit;
    std::int64_t from, to;
    std::optional<std::int64_t> refused;
    std::uint64_t mask;
    std::function<std::int64_t(const sim::SimReceiver&)> band;
};

const RowValues kRowValues[] = {
    {kPowerSetting, 1, 0, std::nullopt, ~0ull, [](const sim::SimReceiver& rx) { return std::int64_t(rx.Powered()); }},
    {kFrequencySetting, 145'500'000, 146'000'000, kLockedOutHz, ~0ull, Tuned},
    {kAttenSetting, 0, 1, std::nullopt, ~0ull,
     [](const sim::SimReceiver& rx) { return std::int64_t(rx.IfState().gains.attenuator); }},
    {kAgcSetting, 1, 3, 7, ~0ull, nullptr},
    {kIfGainSetting, 40, 70, std::nullopt, ~0ull, nullptr},
    {kRfAmpSetting, 0, 1, std::nullopt, ~0ull,
     [](const sim::SimReceiver& rx) { return std::int64_t(rx.IfState().gains.preamp); }},
    {kFmwSetting, 0, 1, std::nullopt, ~0ull, [](const sim::SimReceiver& rx) { return std::int64_t(rx.FmWide()); }},
    {kSecondIfSetting, 11'000, 12'500, std::nullopt, ~0ull, nullptr},
    {kPllSpeedSetting, 0, 1, std::nullopt, ~0ull, nullptr},
    {kIf1ManGainSetting, 10, 20, std::nullopt, ~0ull, nullptr},
    // The receiver answers a selection word; its low byte is the filter value.
    {kFilterValueSetting, 0x20, 0x40, std::nullopt, 0xFFull, nullptr},
    // No request reads it back (the case is skipped), and a USB receiver takes it only without
    // its stream, which these cases keep open.
    {kCodecGainSetting, 0x10, 0x20, std::nullopt, 0xFFull, nullptr},
};

const RowValues* ValuesOf(const SettingRow& row) {
    for (const RowValues& v : kRowValues)
        if (v.bit == row.bit) return &v;
    return nullptr;
}

// The exports that set a row's setting: its own, or for the frequency every tuning export.
struct Setter {
    std::string name;
    std::function<bool(RadioControl&, std::int32_t index, std::int64_t value)> set;
};

std::vector<Setter> SettersOf(const SettingRow& row) {
    if (row.set != SetShape::kTuning) {
        return {{row.name, [&row](RadioControl& c, std::int32_t i, std::int64_t v) {
                     return c.SetSetting(i, row, static_cast<std::int32_t>(v)) == 1;
                 }}};
    }
    std::vector<Setter> setters;
    for (const RadioControl::TuningExport& e : RadioControl::kTuningExports) {
        setters.push_back({e.name, [&e](RadioControl& c, std::int32_t i, std::int64_t v) {
                               return e.tune(c, i, static_cast<std::uint32_t>(v));
                           }});
    }
    return setters;
}

class LateRequestsFixture {
public:
    explicit LateRequestsFixture(std::string kind) : kind_(std::move(kind)) {
        RegisterBuiltInKinds(kinds);
        EXPECT_TRUE(server.Start());
    }
    ~LateRequestsFixture() {
        truth.Close();
        if (api && index != 0) {
            if (Usb()) api->Codec().Stop(index);
            api->Library().CloseRadioDevice(index);
        }
        api.reset();
        server.Stop();
        bus.RemoveAll();
    }
    // A request that the receiver does not take in time: false, as the export answers.
    template <typename Request>
    bool TimingOut(Request request) {
        const std::chrono::milliseconds usual = plat::sys::RequestTimeout();
        plat::sys::SetRequestTimeout(kShortTimeout);
        const bool done = request();
        plat::sys::SetRequestTimeout(usual);
        return done;
    }
    bool Usb() const { return kind_ == "sim-usb"; }

    void Start() {
        std::string message;
        ASSERT_EQ(bus.Plug(kind_, "rx1", message), 0u) << message;
        device = bus.FindByBusId("rx1");
        ASSERT_TRUE(device);
        RadioLibrary::Options options;
        options.configPath = dir.File("LXQ745.INI");
        api = std::make_unique<ReceiverApi>(std::move(options));
        index = api->Library().OpenRadioDevice(0);
        ASSERT_EQ(index, 1);
        // A US receiver (its image is the driver's copy of the EEPROM, read at the open): it
        // refuses to tune inside the lockout.
        dynamic_cast<ReceiverDevice&>(device->Driver()).State().image.capabilities |= kCapLockout;
        RadioControl& c = api->Control();
        ASSERT_EQ(c.SetPower(index, 1), 1);
        // A USB receiver takes tuner state only while its audio pipe is open.
        if (Usb()) {
            ASSERT_EQ(api->Codec().Start(index, nullptr, nullptr), 1);
        }
        ASSERT_EQ(truth.Open(device->Path()), 0u) << "a second handle of the same process";
    }

    // What the receiver holds, in its driver's own words.
    std::int64_t Receiver(std::uint32_t code) {
        std::uint64_t value = 0;
        EXPECT_EQ(truth.Control(code, nullptr, 0, nullptr, 0, 0, &value), 0u);
        return static_cast<std::int64_t>(value);
    }
    const sim::SimReceiver& Band() { return *sim::SimRegistry::Find("rx1").receiver; }

    // What the receiver's EEPROM holds, in its driver's own words.
    LX_Q7_EEPROM ReceiverEeprom() {
        LX_Q7_EEPROM image{};
        std::uint64_t bytes = 0;
        EXPECT_EQ(truth.Control(IOCTL_LXQ745_READ_EEPROM, nullptr, 0, &image, sizeof image, 0, &bytes), 0u);
        return image;
    }

    std::string kind_;
    plat::sys::test::ScopedChannelNamespace ns{"road-late"};
    plat::sys::testing::TempFolder dir;
    DeviceKinds kinds;
    Bus bus{[this](const std::string& kind, const std::string& id, std::string& error) {
        return kinds.Make(kind, id, error);
    }};
    ChannelServer server{bus};
    DevicePtr device;
    std::unique_ptr<ReceiverApi> api;
    std::int32_t index = 0;
    plat::sys::DeviceHandle truth;
};

// One row of the library's table (by its place) on one connection.
class LateSettings : public ::testing::TestWithParam<std::tuple<const char*, std::size_t>> {
protected:
    LateSettings() : f(std::get<0>(GetParam())), row(kSettingRows[std::get<1>(GetParam())]) {}

    std::int64_t Library() { return f.api->Control().GetSetting(f.index, row) & static_cast<std::int64_t>(values->mask); }
    std::int64_t Receiver() { return f.Receiver(row.getCode) & static_cast<std::int64_t>(values->mask); }

    // The library, the receiver and the band all say `value` (the library once the late answer
    // is in).
    void ExpectAgreeOn(std::int64_t value, const char* after) {
        SCOPED_TRACE(std::string("after ") + after);
        EXPECT_TRUE(Eventually([&] { return Receiver() == value; }, std::chrono::seconds(5)))
            << "the receiver holds " << Receiver();
        EXPECT_TRUE(Eventually([&] { return Library() == value; }, std::chrono::seconds(5)))
            << "the library says " << Library();
        if (values->band) {
            EXPECT_EQ(values->band(f.Band()), value) << "on the band";
        }
    }

    LateRequestsFixture f;
    const SettingRow& row;
    const RowValues* values = ValuesOf(row);
};

TEST_P(LateSettings, LibraryAndReceiverAgreeAfterALateRunACancelAndARefusal) {
    ASSERT_NE(values, nullptr) << row.name << ": a row of the library's table without values to test it with";
    if (row.get == GetShape::kNone) GTEST_SKIP() << row.name << ": the receiver has no request that reads it back";
    f.Start();
    RadioControl& c = f.api->Control();
    for (const Setter& s : SettersOf(row)) {
        SCOPED_TRACE(s.name);
        if (row.bit != kFrequencySetting) {
            ASSERT_EQ(c.SetFrequency(f.index, 145'500'000), 1);
        }
        ASSERT_TRUE(s.set(c, f.index, values->from));
        ExpectAgreeOn(values->from, "a set that was answered");

        // Timed out while the receiver's handler is busy elsewhere, then carried out late.
        {
            std::unique_lock busy(f.device->HandlerMutex());
            EXPECT_FALSE(f.TimingOut([&] { return s.set(c, f.index, values->to); })) << "the request times out";
        }
        ExpectAgreeOn(values->to, "a late run");

        // Timed out while the receiver is suspended: the host holds it, the library cancels it.
        ASSERT_EQ(f.bus.SetDevicePower("rx1", kD3), 0u);
        EXPECT_FALSE(f.TimingOut([&] { return s.set(c, f.index, values->from); })) << "the request times out";
        EXPECT_TRUE(Eventually([&] { return f.device->Pending().Size() == 0; }, std::chrono::seconds(5)))
            << "the cancel reaches the held request";
        ASSERT_EQ(f.bus.SetDevicePower("rx1", kD0), 0u);
        ExpectAgreeOn(values->to, "a cancelled request");
        // A USB receiver takes tuner state again once its audio pipe is open again after the
        // resume, which a slow machine may not have done yet: until then a set is refused.
        EXPECT_TRUE(Eventually([&] { return s.set(c, f.index, values->from); }, std::chrono::seconds(10)))
            << "the next set is sent, and answered";
        ExpectAgreeOn(values->from, "the next set");

        if (values->refused) {
            EXPECT_FALSE(s.set(c, f.index, *values->refused));
            ExpectAgreeOn(values->from, "a refusal");
        }
    }
}

std::string RowCaseName(const ::testing::TestParamInfo<std::tuple<const char*, std::size_t>>& info) {
    std::string kind = std::get<0>(info.param);
    for (char& ch : kind)
        if (ch == '-') ch = '_';
    return kind + "_" + kSettingRows[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EveryRowOnSerialAndUsb, LateSettings,
                         ::testing::Combine(::testing::Values("sim-serial", "sim-usb"),
                                            ::testing::Range<std::size_t>(0, kSettingRows.size())),
                         RowCaseName);

// An export that writes the EEPROM, with two contents of what it writes.
struct EepromWriter {
    const char* name;
    std::function<bool(RadioControl&, std::int32_t index, int which)> write; // which: 0 or 1
};

const EepromWriter kEepromWriters[] = {
    {"Q7WriteEEPROM",
     [](RadioControl& c, std::int32_t i, int which) {
         // The variant byte: a US receiver (lockout) and one without it.
         const std::uint8_t capabilities = which == 0 ? (kCapFmWide | kCapLockout) : kCapFmWide;
         return c.WriteEeprom(i, kCalibGuardWord, 80, 1, &capabilities) == 1;
     }},
    {"WriteBands",
     [](RadioControl& c, std::int32_t i, int which) {
         std::uint32_t edges[8] = {};
         if (c.ReadBands(i, edges) != 1) return false;
         edges[7] = which == 0 ? 1'800'000'000u : 1'790'000'000u;
         return c.WriteBands(i, edges) == 1;
     }},
    {"Q7WrCalib",
     [](RadioControl& c, std::int32_t i, int which) {
         LX_Q7_CALIB calib;
         calib.words[6] = which == 0 ? 0x1111 : 0x2222;
         return c.WrCalib(i, &calib) == 1;
     }},
    {"Q7WrCalib2",
     [](RadioControl& c, std::int32_t i, int which) { return c.WrCalib2(i, kCalibGuardWord, which == 0 ? 30 : 40) == 1; }},
};

class LateEepromWrites : public ::testing::TestWithParam<std::tuple<const char*, std::size_t>> {
protected:
    LateEepromWrites() : f(std::get<0>(GetParam())), writer(kEepromWriters[std::get<1>(GetParam())]) {}

    // The library's copy of the EEPROM and what it says of the lockout are the receiver's.
    bool Agree() {
        LX_Q7_EEPROM mine{};
        RadioControl& c = f.api->Control();
        const std::int32_t us = c.IsUsVersion(f.index);
        if (c.GetEeprom(f.index, &mine) != 1) return false;
        const LX_Q7_EEPROM theirs = f.ReceiverEeprom();
        return std::memcmp(&mine, &theirs, sizeof mine) == 0 && us == ((theirs.capabilities & kCapLockout) ? 1 : 0);
    }
    void ExpectAgree(const LX_Q7_EEPROM& written, const char* after) {
        SCOPED_TRACE(std::string("after ") + after);
        EXPECT_TRUE(Eventually([&] {
            const LX_Q7_EEPROM now = f.ReceiverEeprom();
            return std::memcmp(&now, &written, sizeof now) == 0;
        }, std::chrono::seconds(5))) << "the receiver holds what was written";
        EXPECT_TRUE(Eventually([&] { return Agree(); }, std::chrono::seconds(5)))
            << "the library's copy (and IsUSVersion) follow the receiver";
    }

    LateRequestsFixture f;
    const EepromWriter& writer;
};

TEST_P(LateEepromWrites, TheLibrarysCopyFollowsTheReceiverAfterALateRunAndACancel) {
    f.Start();
    RadioControl& c = f.api->Control();
    ASSERT_TRUE(writer.write(c, f.index, 0));
    const LX_Q7_EEPROM first = f.ReceiverEeprom();
    ExpectAgree(first, "a write that was answered");
    ASSERT_TRUE(writer.write(c, f.index, 1));
    const LX_Q7_EEPROM second = f.ReceiverEeprom();
    ASSERT_NE(std::memcmp(&first, &second, sizeof first), 0) << "the two writes differ";
    ASSERT_TRUE(writer.write(c, f.index, 0));

    // Timed out while the receiver's handler is busy elsewhere, then carried out late.
    {
        std::unique_lock busy(f.device->HandlerMutex());
        EXPECT_FALSE(f.TimingOut([&] { return writer.write(c, f.index, 1); })) << "the request times out";
    }
    ExpectAgree(second, "a late run");

    // Timed out while the receiver is suspended: the host holds it, the library cancels it.
    ASSERT_EQ(f.bus.SetDevicePower("rx1", kD3), 0u);
    EXPECT_FALSE(f.TimingOut([&] { return writer.write(c, f.index, 0); })) << "the request times out";
    EXPECT_TRUE(Eventually([&] { return f.device->Pending().Size() == 0; }, std::chrono::seconds(5)))
        << "the cancel reaches the held request";
    ASSERT_EQ(f.bus.SetDevicePower("rx1", kD0), 0u);
    ExpectAgree(second, "a cancelled request");
    EXPECT_TRUE(Eventually([&] { return writer.write(c, f.index, 0); }, std::chrono::seconds(10)))
        << "the next write is sent, and answered";
    ExpectAgree(first, "the next write");
}

std::string WriterCaseName(const ::testing::TestParamInfo<std::tuple<const char*, std::size_t>>& info) {
    std::string kind = std::get<0>(info.param);
    for (char& ch : kind)
        if (ch == '-') ch = '_';
    return kind + "_" + kEepromWriters[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EveryWriterOnSerialAndUsb, LateEepromWrites,
                         ::testing::Combine(::testing::Values("sim-serial", "sim-usb"),
                                            ::testing::Range<std::size_t>(0, std::size(kEepromWriters))),
                         WriterCaseName);

// A second IF set that timed out and was carried out late: the inverter mirrors the next block
// about the second IF the receiver holds, not the one the library had before.
TEST(LateSecondIf, TheSpectrumIsMirroredAboutTheSecondIfTheReceiverHolds) {
    constexpr float kRate = 48'000.0f;
    constexpr double kToneHz = 12'000.0;
    auto tone = [&] {
        std::vector<std::int16_t> x(16'384);
        for (std::size_t k = 0; k < x.size(); ++k)
            x[k] = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2 * std::numbers::pi * kToneHz * double(k) / kRate)));
        return x;
    };
    // Amplitude of the component at `hz` after the filters have settled (Goertzel).
    auto amplitudeAt = [&](const std::vector<std::int16_t>& x, double hz) {
        const double w = 2 * std::numbers::pi * hz / kRate;
        double re = 0, im = 0;
        constexpr std::size_t kFrom = 2'048;
        for (std::size_t k = kFrom; k < x.size(); ++k) {
            re += x[k] * std::cos(w * double(k));
            im += x[k] * std::sin(w * double(k));
        }
        return 2 * std::hypot(re, im) / double(x.size() - kFrom);
    };
    for (const char* kind : {"sim-serial", "sim-usb"}) {
        SCOPED_TRACE(kind);
        LateRequestsFixture f(kind);
        f.Start();
        RadioControl& c = f.api->Control();
        ASSERT_EQ(c.SetIf2Frequency(f.index, 11'000), 1);
        {
            std::unique_lock busy(f.device->HandlerMutex());
            EXPECT_FALSE(f.TimingOut([&] { return c.SetIf2Frequency(f.index, 12'500) == 1; }));
        }
        ASSERT_TRUE(Eventually([&] { return f.Receiver(IOCTL_LXQ745_GET_IF2_FREQUENCY) == 12'500; }, std::chrono::seconds(5)));
        // Whichever flag mirrors on this receiver (its own mixing may mirror already). The
        // set's late answer reaches the library a little after the receiver took the value, on
        // a loaded machine later still; the control thread's next look at the second IF settles
        // it once it is in (the audio thread's inversion asks the receiver nothing).
        std::vector<std::int16_t> mirrored;
        const bool aboutTheReceivers = Eventually([&] {
            c.GetIf2Frequency(f.index);
            mirrored.clear();
            for (int invert : {0, 1}) {
                std::vector<std::int16_t> x = tone();
                if (f.api->InvertSpectrum(f.index, x.data(), x.size(), kRate, 16, invert) != 1) return false;
                if (x != tone()) mirrored = x;
            }
            return !mirrored.empty() && amplitudeAt(mirrored, 2 * 12'500 - kToneHz) > 6'000;
        }, std::chrono::seconds(5));
        ASSERT_FALSE(mirrored.empty());
        EXPECT_TRUE(aboutTheReceivers) << "about the receiver's 12.5 kHz";
        EXPECT_LT(amplitudeAt(mirrored, 2 * 11'000 - kToneHz), 500) << "not about the 11 kHz the library had";
    }
}

// A US receiver refuses a pipelined tuning inside the lockout: the library keeps the frequency
// the receiver stayed at.
TEST(LateRequestsRefusal, ARefusedPipelinedTuningLeavesTheFrequency) {
    for (const char* kind : {"sim-serial", "sim-usb"}) {
        SCOPED_TRACE(kind);
        LateRequestsFixture f(kind);
        f.Start();
        RadioControl& c = f.api->Control();
        ASSERT_EQ(c.SetFrequency(f.index, 145'500'000), 1);
        ASSERT_EQ(c.SetFreqPipelined(f.index, kLockedOutHz, 0, 20), 0);
        EXPECT_EQ(c.GetSSPipelined(f.index, nullptr, nullptr, nullptr, nullptr), 2);
        EXPECT_EQ(c.GetFrequency(f.index), 145'500'000u);
        EXPECT_EQ(f.Receiver(IOCTL_LXQ745_GET_FREQUENCY), 145'500'000);
    }
}

} // namespace
} // namespace lxq::api::testing
