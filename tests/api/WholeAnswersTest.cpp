// Answers taken from the cache while other threads change it: every setting of the library's
// table, the frequency by each of its tuning exports with the block scan tuning beside them, and
// the EEPROM image. Each answer must be one of the values set, never a mix of two; the values
// of each row differ in as many bytes as the setting allows, so a mixed copy shows.

#include "api/SettingTable.h"
#include "platform/win/WindowApi.h"
#include "tests/api/ApiFixture.h"
#include "tests/api/PeerProcess.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace lxq::api::testing {
namespace {

// Two values per row that the receiver takes, in the words its get export answers.
struct RowValues {
    std::uint32_t bit;
    std::int64_t a, b;
    // The bits of the get export's answer that carry the value.
    std::uint32_t answerMask = 0xFFFF'FFFF;
};
const RowValues kRowValues[] = {
    {kPowerSetting, 0, 1},
    {kFrequencySetting, 7'000'000, 14'000'000},
    {kAttenSetting, 0, 1},
    {kAgcSetting, 1, 3},
    {kIfGainSetting, 10, 90},
    {kRfAmpSetting, 0, 1},
    {kFmwSetting, 0, 1},
    {kSecondIfSetting, 12'000, 455'000},
    {kPllSpeedSetting, 0, 1},
    {kIf1ManGainSetting, 0x11, 0x22},
    {kFilterValueSetting, 0x20, 0x40, 0xFF}, // a selection word whose low byte is the value
    {kCodecGainSetting, 0x11, 0x22},
};
const RowValues* ValuesOf(const SettingRow& row) {
    for (const RowValues& v : kRowValues)
        if (v.bit == row.bit) return &v;
    return nullptr;
}

constexpr int kSets = 3'000;
constexpr int kReaders = 2;

// Runs `set(k)` kSets times on one thread while kReaders threads call `read` until it is done;
// answers the number of reads that `good` refused (and how many reads there were).
struct Strays {
    long long reads = 0, strays = 0;
};
Strays Race(const std::function<void(int)>& set, const std::function<bool()>& good) {
    std::atomic<bool> done{false};
    std::atomic<long long> reads{0}, strays{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            long long n = 0, bad = 0;
            // At least one read after the last set, so that a reader never finds nothing to do.
            do {
                bad += good() ? 0 : 1;
                ++n;
            } while (!done.load());
            reads += n;
            strays += bad;
        });
    }
    for (int k = 0; k < kSets; ++k) set(k);
    done = true;
    for (std::thread& t : readers) t.join();
    return {reads.load(), strays.load()};
}

class WholeAnswers : public OneReceiverFixture {
protected:
    void SetUp() override {
        OneReceiverFixture::SetUp();
        device->eeprom.capabilities |= kCapFmWide;
        Load();
        index = Lib().OpenRadioDevice(0);
        ASSERT_EQ(index, 1);
        window = plat::win::CreateMessageWindow(
            [](plat::win::Hwnd, std::uint32_t, plat::win::WParam, plat::win::LParam) -> plat::win::LResult { return 0; });
        ASSERT_EQ(Ctl().SetFrequency(index, 7'000'000), 1); // from the open's 100 MHz
        // The block scan tunes between the same two frequencies all along.
        scanList.resize(1'000'000);
        for (std::size_t k = 0; k < scanList.size(); ++k) scanList[k] = k % 2 ? 14'000'000 : 7'000'000;
        ASSERT_EQ(api->Scanner().Start(index, scanList.data(), static_cast<std::uint32_t>(scanList.size()), 256,
                                       1'000'000, static_cast<std::uint32_t>(window), 0x0400 + 5),
                  1);
    }
    void TearDown() override {
        api->Scanner().Stop(index);
        plat::win::DestroyWindow(window);
    }

    std::int32_t index = 0;
    plat::win::Hwnd window = 0;
    std::vector<std::uint32_t> scanList;
};

TEST_F(WholeAnswers, EveryRowAnswersAValueThatWasSet) {
    for (const SettingRow& row : kSettingRows) {
        const RowValues* values = ValuesOf(row);
        if (!values) {
            ADD_FAILURE() << row.name << " has no test values";
            continue;
        }
        if (row.set == SetShape::kTuning) continue; // by each tuning export below
        ASSERT_EQ(Ctl().SetSetting(index, row, static_cast<std::int32_t>(values->a)), 1) << row.name;
        const Strays s = Race(
            [&](int k) { Ctl().SetSetting(index, row, static_cast<std::int32_t>(k % 2 ? values->b : values->a)); },
            [&] {
                const std::int64_t v = Ctl().GetSetting(index, row);
                return v == values->a || v == values->b;
            });
        EXPECT_EQ(s.strays, 0) << row.name << ": of " << s.reads << " answers";
    }
}

TEST_F(WholeAnswers, TheFrequencyByEveryTuningExportWhileTheBlockScanTunes) {
    const RowValues& values = *ValuesOf(SettingRowOf(kFrequencySetting));
    for (const RadioControl::TuningExport& e : RadioControl::kTuningExports) {
        const Strays s = Race(
            [&](int k) { e.tune(Ctl(), index, static_cast<std::uint32_t>(k % 2 ? values.b : values.a)); },
            [&] {
                const std::uint64_t hz = Ctl().GetFrequency(index);
                return hz == static_cast<std::uint64_t>(values.a) || hz == static_cast<std::uint64_t>(values.b);
            });
        EXPECT_EQ(s.strays, 0) << e.name << ": of " << s.reads << " answers";
    }
}

TEST_F(WholeAnswers, TheEepromImageAndTheDevicePathAreCopiedWhole) {
    std::uint8_t a[64], b[64];
    std::memset(a, 0x11, sizeof a);
    std::memset(b, 0xEE, sizeof b);
    ASSERT_EQ(Ctl().WriteEeprom(index, kCalibGuardWord, 0, sizeof a, a), 1);
    const Strays s = Race(
        [&](int k) { Ctl().WriteEeprom(index, kCalibGuardWord, 0, sizeof a, k % 2 ? b : a); },
        [&] {
            LX_Q7_EEPROM image{};
            char path[kDevicePathSize] = {};
            if (Ctl().GetEeprom(index, &image) != 1 || Ctl().GetPath(index, path, sizeof path) != 1) return false;
            return (std::memcmp(image.filterBytes, a, sizeof a) == 0 || std::memcmp(image.filterBytes, b, sizeof b) == 0) &&
                   std::string(path) == kPath;
        });
    EXPECT_EQ(s.strays, 0) << "of " << s.reads << " answers";
}

// Another program sets and reads every row of its own receiver in the same shared table while
// this one tunes its own with the block scan beside it: that program's answers are whole too (each
// row judged by its own set and get exports, the frequency by the tuning exports), and it never
// disturbs this process's slot. A row without a get export (the cache of one the receiver cannot
// answer) has no answer for any program to read.
TEST_F(WholeAnswers, ASecondProgramOnTheSameTableAnswersWholeValuesToo) {
    constexpr int kPeerSets = 1'000;
    Peer peer;
    const long long peerIndex = peer.Ask("open -");
    ASSERT_GT(peerIndex, 1);
    const std::string on = " " + std::to_string(peerIndex) + " ";
    struct PeerRow {
        const char* name;
        long long strays = -1;
    };
    std::vector<PeerRow> peerRows;
    std::atomic<bool> peerDone{false};
    std::thread other([&] {
        for (const SettingRow& row : kSettingRows) {
            const RowValues* values = ValuesOf(row);
            if (!values || row.get == GetShape::kNone) continue;
            PeerRow judged{row.name};
            if (row.set == SetShape::kTuning) {
                judged.strays = peer.Ask("churn" + on + std::to_string(kPeerSets));
            } else {
                // The get export beside each set export: SetX and GetX.
                const std::string name = row.name;
                const std::string get = "Get" + name.substr(name.rfind("Set", 0) == 0 ? 3 : 0);
                judged.strays = peer.Ask("race " + name + " " + get + on + std::to_string(values->a) + " " +
                                         std::to_string(values->b) + " " + std::to_string(kPeerSets) + " " +
                                         std::to_string(values->answerMask));
            }
            peerRows.push_back(judged);
        }
        peerDone = true;
    });
    Strays s;
    do {
        const Strays round = Race([&](int k) { Ctl().SetFrequency(index, k % 2 ? 14'000'000 : 7'000'000); },
                                  [&] {
                                      const std::uint64_t hz = Ctl().GetFrequency(index);
                                      return hz == 7'000'000u || hz == 14'000'000u;
                                  });
        s.reads += round.reads;
        s.strays += round.strays;
    } while (!peerDone.load());
    other.join();
    EXPECT_EQ(s.strays, 0) << "of " << s.reads << " answers";
    std::size_t answered = 0;
    for (const SettingRow& row : kSettingRows) answered += row.get != GetShape::kNone && ValuesOf(row) ? 1 : 0;
    EXPECT_EQ(peerRows.size(), answered);
    for (const PeerRow& row : peerRows) {
        EXPECT_EQ(row.strays, 0) << row.name << ": the second program's stray answers (-997: refused, -998: no such export)";
    }
}

} // namespace
} // namespace lxq::api::testing
