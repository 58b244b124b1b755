// A receiver that another program used before: the library that opens it next (its table still
// holding what it cached of the receiver before) and the library whose receiver returns after a
// replug answer every setting of the library's table as the receiver holds it, on every kind of
// receiver, through the real driver host with a simulated receiver of each connection.

#include "api/ReceiverApi.h"
#include "api/SettingTable.h"
#include "driver/host/BuiltInKinds.h"
#include "driver/host/Bus.h"
#include "driver/host/ChannelServer.h"
#include "driver/host/DeviceKinds.h"
#include "platform/sys/DeviceHandle.h"
#include "tests/api/PeerProcess.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"
#include "tests/platform/sys/TempFolder.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>

namespace lxq::api::testing {
namespace {
namespace earlier_program {

using namespace lxq::host;
using lxq_test::Eventually;

// For every row of the library's table: what the earlier program leaves and what this program
// sets before the replug (each unlike what a fresh receiver holds where the setting allows; FM-wide
// holds the gains while on, so this program ends it), and the bits of the get answers that hold
// the setting.
struct RowValue {
    std::uint32_t bit;
    std::int64_t earlier, mine;
    std::uint64_t mask = ~0ull;
};
const RowValue kRowValues[] = {
    {kPowerSetting, 1, 1},
    {kFrequencySetting, 146'000'000, 145'500'000},
    {kAttenSetting, 1, 1},
    {kAgcSetting, 3, 1},
    {kIfGainSetting, 70, 40},
    {kRfAmpSetting, 0, 0},
    {kFmwSetting, 1, 0},
    {kSecondIfSetting, 12'500, 11'000},
    {kPllSpeedSetting, 1, 1},
    {kIf1ManGainSetting, 20, 10},
    {kFilterValueSetting, 0x40, 0x20, 0xFF}, // the receiver answers a selection word
    {kCodecGainSetting, 0x30, 0x40, 0xFF},
};
const RowValue* ValueOf(const SettingRow& row) {
    for (const RowValue& v : kRowValues)
        if (v.bit == row.bit) return &v;
    return nullptr;
}

class EarlierProgram : public ::testing::TestWithParam<const char*> {
protected:
    EarlierProgram() {
        RegisterBuiltInKinds(kinds);
        EXPECT_TRUE(server.Start());
    }
    ~EarlierProgram() override {
        truth.Close();
        api.reset();
        server.Stop();
        bus.RemoveAll();
    }
    void Plug() {
        std::string message;
        ASSERT_EQ(bus.Plug(GetParam(), "rx1", message), 0u) << message;
        truth.Close();
    }
    // What the receiver holds, in its driver's own words (asked on a second handle of this
    // process, which holds the receiver: no other process could open it meanwhile).
    std::int64_t Receiver(const SettingRow& row) {
        if (!truth.IsOpen()) {
            EXPECT_EQ(truth.Open(bus.FindByBusId("rx1")->Path()), 0u);
        }
        std::uint64_t value = 0;
        EXPECT_EQ(truth.Control(row.getCode, nullptr, 0, nullptr, 0, 0, &value), 0u) << row.name;
        return static_cast<std::int64_t>(value & ValueOf(row)->mask);
    }
    std::int64_t Library(const SettingRow& row) {
        return api->Control().GetSetting(index, row) & static_cast<std::int64_t>(ValueOf(row)->mask);
    }
    void ExpectEveryRowAgrees(const char* after) {
        SCOPED_TRACE(after);
        for (const SettingRow& row : kSettingRows) {
            if (!ValueOf(row)) continue;
            // One that no request reads back is not known after an open: the library says none.
            if (row.get == GetShape::kNone) continue;
            EXPECT_EQ(Library(row), Receiver(row)) << row.name;
        }
    }

    plat::sys::test::ScopedChannelNamespace ns{"road-earlier"};
    plat::sys::testing::TempFolder dir;
    DeviceKinds kinds;
    Bus bus{[this](const std::string& kind, const std::string& id, std::string& error) {
        return kinds.Make(kind, id, error);
    }};
    ChannelServer server{bus};
    std::unique_ptr<ReceiverApi> api;
    std::int32_t index = 0;
    plat::sys::DeviceHandle truth;
};

TEST_P(EarlierProgram, EveryRowIsTheReceiversAfterAnotherProgramsUseAndAfterAReplug) {
    for (const SettingRow& row : kSettingRows)
        ASSERT_NE(ValueOf(row), nullptr) << row.name << ": a row of the library's table without a value to test it with";
    Plug();
    RadioLibrary::Options options;
    options.configPath = dir.File("LXQ745.INI");
    api = std::make_unique<ReceiverApi>(std::move(options)); // its load cached the fresh receiver
    {
        // Another program opens the receiver, changes every setting it can and ends; the table
        // outlives it, with the slot as that program left it.
        Peer peer;
        const long long i = peer.Ask("opendev 0");
        ASSERT_EQ(i, 1);
        for (const SettingRow& row : kSettingRows) {
            const RowValue& v = *ValueOf(row);
            peer.Ask("set " + std::string(row.name) + " " + std::to_string(i) + " " + std::to_string(v.earlier));
        }
        // A short step after them: the receiver tunes without the fast PLL, whatever was set.
        peer.Ask("set SetFrequency " + std::to_string(i) + " 146100000");
        peer.Quit();
    }
    index = api->Library().OpenRadioDevice(0);
    ASSERT_EQ(index, 1);
    ExpectEveryRowAgrees("an open that found another program's slot");

    // This program sets every row, and the receiver comes back from a replug having forgotten.
    RadioControl& c = api->Control();
    for (const SettingRow& row : kSettingRows) c.SetSetting(index, row, static_cast<std::int32_t>(ValueOf(row)->mine));
    ExpectEveryRowAgrees("this program's sets");
    ASSERT_EQ(bus.Unplug("rx1"), 0u);
    ASSERT_TRUE(Eventually([&] { return api->Library().Local(index).unplugged.load(); }));
    Plug();
    RadioLibrary& lib = api->Library();
    ASSERT_TRUE(Eventually([&] {
        auto table = lib.LockTable(); // the handler holds the slot until it has re-applied
        return !lib.Local(index).unplugged.load() && !lib.Local(index).opening;
    }, std::chrono::seconds(10)));
    ExpectEveryRowAgrees("a replug");
    EXPECT_EQ(lib.CloseRadioDevice(index), 1);
}

// FM-wide keeps the receiver's AGC and IF gain aside while on and brings them back when it goes
// off: a program that found it on (left so by another) and turns it off meets the gains the
// receiver brought back, and a set of the gain it held under FM-wide is sent, not skipped.
TEST_P(EarlierProgram, FmWideOffGivesBackTheGainsTheReceiverKeptAside) {
    Plug();
    RadioLibrary::Options options;
    options.configPath = dir.File("LXQ745.INI");
    api = std::make_unique<ReceiverApi>(std::move(options));
    {
        Peer peer;
        const long long i = peer.Ask("opendev 0");
        ASSERT_EQ(i, 1);
        const std::string at = " " + std::to_string(i) + " ";
        EXPECT_EQ(peer.Ask("set SetAGC" + at + "3"), 1);
        EXPECT_EQ(peer.Ask("set SetIFGain" + at + "70"), 1);
        EXPECT_EQ(peer.Ask("set SetFMW" + at + "1"), 1);
        peer.Quit();
    }
    index = api->Library().OpenRadioDevice(0);
    ASSERT_EQ(index, 1);
    RadioControl& c = api->Control();
    ASSERT_EQ(c.GetFmw(index), 1);
    const std::int32_t underFmWide = c.GetAgc(index);
    ExpectEveryRowAgrees("an open under FM-wide");

    ASSERT_EQ(c.SetFmw(index, 0), 1);
    ExpectEveryRowAgrees("FM-wide off");
    EXPECT_EQ(c.GetAgc(index), 3);
    EXPECT_EQ(c.GetIfGain(index), 70);
    ASSERT_EQ(c.SetAgc(index, underFmWide), 1);
    EXPECT_EQ(Receiver(SettingRowOf(kAgcSetting)), underFmWide) << "the set was sent";

    ASSERT_EQ(c.SetFmw(index, 1), 1);
    ExpectEveryRowAgrees("FM-wide on again");
    ASSERT_EQ(c.SetFmw(index, 0), 1);
    ExpectEveryRowAgrees("FM-wide off again");
    EXPECT_EQ(c.GetAgc(index), underFmWide);
    EXPECT_EQ(api->Library().CloseRadioDevice(index), 1);
}

// Under FM-wide the library holds the AGC the receiver runs on, while a set changes the one it
// keeps aside: a set of the AGC FM-wide runs on is sent, and is what comes back when it ends.
TEST_P(EarlierProgram, AnAgcSetUnderFmWideIsTheOneItGivesBack) {
    Plug();
    RadioLibrary::Options options;
    options.configPath = dir.File("LXQ745.INI");
    api = std::make_unique<ReceiverApi>(std::move(options));
    index = api->Library().OpenRadioDevice(0);
    ASSERT_EQ(index, 1);
    RadioControl& c = api->Control();
    ASSERT_EQ(c.SetAgc(index, 3), 1);
    ASSERT_EQ(c.SetFmw(index, 1), 1);
    const std::int32_t fmWidesOwn = c.GetAgc(index);
    ASSERT_NE(fmWidesOwn, 3);
    ASSERT_EQ(c.SetAgc(index, fmWidesOwn), 1);
    ASSERT_EQ(c.SetFmw(index, 0), 1);
    ExpectEveryRowAgrees("FM-wide off");
    EXPECT_EQ(c.GetAgc(index), fmWidesOwn) << "the set was kept aside, not skipped";
    EXPECT_EQ(api->Library().CloseRadioDevice(index), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, EarlierProgram, ::testing::Values("sim-serial", "sim-usb", "sim-pci"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

} // namespace earlier_program
} // namespace
} // namespace lxq::api::testing
