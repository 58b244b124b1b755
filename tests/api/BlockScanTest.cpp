// The block scan, observed as the caller sees it: messages in the caller's window queue and the
// caller's list overwritten with levels.

#include "platform/sys/Clock.h"
#include "platform/win/MessageApi.h"
#include "platform/win/TimerApi.h"
#include "platform/win/WindowApi.h"
#include "tests/api/ApiFixture.h"

#include <atomic>
#include <cstring>
#include <numeric>

namespace lxq::api::testing {
namespace {

// Tests the block scan, which steps a receiver through a caller's frequency list, overwrites each
// entry with its measured level and posts progress messages to a window. Each test starts a scan
// through Scanner().Start with the list, its length, a stop level, a report interval, a window and
// a message id. Collect then pumps that window's queue and turns each scan message into a Report.
// CheckConsecutive checks that the progress reports cover the list from entry 0 with no gap.
// ScopedClock swaps in still or ticking clocks to control when progress reports fall due.
constexpr std::uint32_t kScanMessage = 0x0400 + 77;
constexpr std::uintptr_t kGuardTimer = 99;
// Passed as the report interval so that no progress report falls due before the scan ends, leaving
// one report followed by the end message.
constexpr std::uint32_t kForever = 1'000'000;

// One scan message: wParam holds the address of the first entry reported, lParam how many entries
// follow from there.
struct Report {
    std::uintptr_t first;
    std::intptr_t count;
    // The scan marks its end with a message whose pointer and count are both zero, so a real
    // report always has a count above 0.
    bool IsEnd() const { return first == 0 && count == 0; }
};

class BlockScan : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        // The window only has to own a queue; its procedure ignores everything, and Collect reads
        // the messages with GetMessage instead.
        window = plat::win::CreateMessageWindow(
            [](plat::win::Hwnd, std::uint32_t, plat::win::WParam, plat::win::LParam)
                -> plat::win::LResult { return 0; });
        ASSERT_NE(window, 0u);
    }
    void TearDown() override { plat::win::DestroyWindow(window); }

    // Takes the scan's messages from the queue up to and including `ends` end messages. A guard
    // timer fails the test instead of letting it hang (not under a fake clock, whose idle waits
    // jump to the next timer at once).
    std::vector<Report> Collect(int ends = 1, bool guard = true) {
        // 20'000 ms of real time; under a fake clock the idle GetMessage would jump straight to
        // this timer and fail the test at once.
        if (guard) plat::win::SetTimer(window, kGuardTimer, 20'000, nullptr);
        std::vector<Report> reports;
        plat::win::Msg msg;
        // GetMessage with no filters returns zero only on a quit message, which also ends the
        // loop.
        while (ends > 0 && plat::win::GetMessage(&msg, 0, 0, 0)) {
            if (msg.message == plat::win::WM_TIMER && msg.wParam == kGuardTimer) {
                ADD_FAILURE() << "the scan never ended";
                break;
            }
            // The guard timer and any other message for the thread are skipped; only the scan's
            // message id counts.
            if (msg.message != kScanMessage) continue;
            reports.push_back({msg.wParam, msg.lParam});
            // A second scan started before the first ends adds its own end message, so callers
            // pass `ends` as 2 to collect both.
            if (reports.back().IsEnd()) --ends;
        }
        // Killed even when the guard was never set, so a stale timer cannot leak into the next
        // Collect.
        plat::win::KillTimer(window, kGuardTimer);
        return reports;
    }
    // The scan reports positions as raw addresses into the caller's list, so expected values are
    // built the same way.
    std::uintptr_t At(const std::vector<std::uint32_t>& list, std::size_t k) {
        return reinterpret_cast<std::uintptr_t>(list.data() + k);
    }
    // Progress reports must cover entries 0.. consecutively; returns how many were reported.
    std::size_t CheckConsecutive(const std::vector<Report>& reports,
                                 const std::vector<std::uint32_t>& list) {
        std::size_t next = 0;
        for (const Report& r : reports) {
            if (r.IsEnd()) continue;
            EXPECT_EQ(r.first, At(list, next));
            EXPECT_GT(r.count, 0);
            // The next report must start where this one stopped, e.g. reports of 3 then 2 entries
            // from entry 0 must start at entries 0 and 3.
            next += static_cast<std::size_t>(r.count);
        }
        return next;
    }

    plat::win::Hwnd window = 0;
};

TEST_F(BlockScan, StopLevelZeroEndsAfterTheFirstEntry) {
    Load();
    const int i = Lib().Open(nullptr);
    std::vector<std::uint32_t> list = {10'000'000, 11'000'000, 12'000'000};
    // Stop level 0: the first measured level already reaches it, so the scan ends after one entry.
    ASSERT_EQ(api->Scanner().Start(i, list.data(), 3, 0, kForever, window, kScanMessage), 1);
    const auto reports = Collect();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, At(list, 0));
    EXPECT_EQ(reports[0].count, 1);
    EXPECT_TRUE(reports[1].IsEnd());
    // Measured entries hold a level no higher than 255, which is why 256 as a stop level never
    // stops a scan.
    EXPECT_LE(list[0], 255u);
    EXPECT_EQ(list[1], 11'000'000u) << "entries not reached keep their frequency";
}

TEST_F(BlockScan, HighStopLevelScansAllWithOneReportThenTheEnd) {
    Load();
    const int i = Lib().Open(nullptr);
    std::vector<std::uint32_t> list(500, 50'000'000);
    ASSERT_EQ(api->Scanner().Start(i, list.data(), 500, 256, kForever, window, kScanMessage), 1);
    const auto reports = Collect();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, At(list, 0));
    EXPECT_EQ(reports[0].count, 500);
    for (std::uint32_t v : list) EXPECT_LE(v, 255u);
}

// A clock that moves on by 1 ms each time it is read.
class TickingClock final : public plat::sys::Clock {
public:
    plat::sys::Nanoseconds Now() const override {
        // fetch_add returns the old value, so adding 1 ms once more yields the new time; every
        // read therefore sees a later instant than the last.
        return now_.fetch_add(plat::sys::kNsPerMs) + plat::sys::kNsPerMs;
    }
    void Sleep(plat::sys::Nanoseconds d) override { now_.fetch_add(d); }
    bool IsFake() const override { return true; }

private:
    // Starts at one second rather than zero.
    mutable std::atomic<plat::sys::Nanoseconds> now_{plat::sys::kNsPerSecond};
};

TEST_F(BlockScan, ReportsOnlyWhenMoreThanTheIntervalHasPassed) {
    Load();
    const int i = Lib().Open(nullptr);
    std::vector<std::uint32_t> list(20, 10'000'000);
    {
        // A clock that never moves: with interval 0, no more than 0 ns ever passes between steps,
        // so only the final report is sent.
        plat::sys::FakeClock still;
        plat::sys::ScopedClock use(still);
        ASSERT_EQ(api->Scanner().Start(i, list.data(), 20, 256, 0, window, kScanMessage), 1);
        const auto reports = Collect(1, false);
        ASSERT_EQ(reports.size(), 2u) << "no time passed: one report at the end";
        EXPECT_EQ(reports[0].count, 20);
    }
    {
        TickingClock ticking;
        plat::sys::ScopedClock use(ticking);
        ASSERT_EQ(api->Scanner().Start(i, list.data(), 20, 256, 0, window, kScanMessage), 1);
        const auto reports = Collect(1, false);
        // 20 progress reports, one per entry, plus the end message.
        ASSERT_EQ(reports.size(), 21u) << "time passes at every step: a report per entry";
        EXPECT_EQ(CheckConsecutive(reports, list), 20u);
    }
}

TEST_F(BlockScan, EmptyListYieldsOnlyTheEnd) {
    Load();
    const int i = Lib().Open(nullptr);
    std::uint32_t none = 0;
    ASSERT_EQ(api->Scanner().Start(i, &none, 0, 256, kForever, window, kScanMessage), 1);
    const auto reports = Collect();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].IsEnd());
    // A null list or an index with no open receiver is refused with 0, and no scan is started.
    EXPECT_EQ(api->Scanner().Start(i, nullptr, 3, 256, kForever, window, kScanMessage), 0);
    EXPECT_EQ(api->Scanner().Start(9, &none, 0, 256, kForever, window, kScanMessage), 0);
}

TEST_F(BlockScan, ASecondScanEndsTheFirstBeforeItBegins) {
    Load();
    const int i = Lib().Open(nullptr);
    std::vector<std::uint32_t> first(200'000, 10'000'000), second(100, 20'000'000);
    // Interval 0 and 200'000 entries keep this scan posting and running, and the Pause holds it
    // mid-list.
    ASSERT_EQ(api->Scanner().Start(i, first.data(), 200'000, 256, 0, window, kScanMessage), 1);
    api->Scanner().Pause(i);
    ASSERT_EQ(api->Scanner().Start(i, second.data(), 100, 256, kForever, window, kScanMessage), 1);
    // Both scans' messages come in order on one queue; everything before the first end message
    // belongs to the first scan.
    const auto reports = Collect(2);
    const auto firstEnd = std::find_if(reports.begin(), reports.end(),
                                       [](const Report& r) { return r.IsEnd(); });
    ASSERT_NE(firstEnd, reports.end());
    const std::vector<Report> firstScan(reports.begin(), firstEnd);
    const std::vector<Report> secondScan(firstEnd + 1, reports.end());
    EXPECT_LT(CheckConsecutive(firstScan, first), first.size()) << "stopped early";
    EXPECT_EQ(CheckConsecutive(secondScan, second), second.size());
}

TEST_F(BlockScan, PauseResumeAndStop) {
    Load();
    const int i = Lib().Open(nullptr);
    // Pause and Resume answer 0 with no scan to act on, while Stop still answers 1.
    EXPECT_EQ(api->Scanner().Pause(i), 0) << "no scan";
    EXPECT_EQ(api->Scanner().Resume(i), 0);
    EXPECT_EQ(api->Scanner().Stop(i), 1);
    std::vector<std::uint32_t> list(300'000, 10'000'000);
    const auto n = static_cast<std::uint32_t>(list.size());
    // Paused and resumed, the scan still covers the whole list.
    ASSERT_EQ(api->Scanner().Start(i, list.data(), 2'000, 256, kForever, window, kScanMessage), 1);
    EXPECT_EQ(api->Scanner().Pause(i), 1);
    EXPECT_EQ(api->Scanner().Resume(i), 1);
    EXPECT_EQ(CheckConsecutive(Collect(), list), 2'000u);
    // Paused, then stopped: it ends at once, with what it measured reported.
    ASSERT_EQ(api->Scanner().Start(i, list.data(), n, 256, 0, window, kScanMessage), 1);
    EXPECT_EQ(api->Scanner().Pause(i), 1);
    EXPECT_EQ(api->Scanner().Stop(i), 1);
    const auto reports = Collect();
    EXPECT_TRUE(reports.back().IsEnd());
    EXPECT_LT(CheckConsecutive(reports, list), list.size());
    // Once the end message is out, the slot no longer shows a running scan.
    EXPECT_EQ(Read(Lib().Slot(i).scanRunning), 0u);
}

TEST_F(BlockScan, RealReceiverDirectAndPipelinedMethodsWriteTheDeviceLevels) {
    for (const char* model : {"Q7PCIv13", "Q7USBv20"}) {
        SCOPED_TRACE(model);
        // Each model gets a library of its own over a single fake device, opened by serial.
        plat::sys::test::ScopedChannelNamespace own("scan");
        auto device = std::make_shared<FakeReceiverState>();
        std::memcpy(device->eeprom.modelId, model, 8);
        device->level = -800; // S-meter 127
        auto provider = std::make_unique<FakeProvider>();
        provider->devices["/dev/lxq745/0"] = device;
        provider->order = {"/dev/lxq745/0"};
        RadioLibrary::Options options;
        options.devices = std::move(provider);
        options.configPath = dir.File("none.ini");
        ReceiverApi local(std::move(options));
        const int i = local.Library().Open("SN000001");
        ASSERT_EQ(i, 1);
        std::vector<std::uint32_t> list = {10'000'000, 20'000'000, 30'000'000, 40'000'000};
        device->log.clear();
        ASSERT_EQ(local.Scanner().Start(i, list.data(), 4, 256, kForever, window, kScanMessage), 1);
        EXPECT_EQ(CheckConsecutive(Collect(), list), 4u);
        EXPECT_EQ(list, (std::vector<std::uint32_t>{127, 127, 127, 127}));
        // The third character of the model id decides the method: 'P' means each step talks to the
        // device directly, anything else uses pipelined tuning.
        const bool direct = model[2] == 'P';
        // Five pipelined requests for four entries, against one signal-strength request per entry
        // when direct.
        EXPECT_EQ(device->Count(IOCTL_LXQ745_SET_FREQ_PIPELINED), direct ? 0u : 5u);
        EXPECT_EQ(device->Count(IOCTL_LXQ745_GET_SIGNAL_STRENGTH), direct ? 4u : 0u);
        // Nothing else: a pipelined step is its one request, a direct one the busy check, the
        // tuning and the measurement.
        EXPECT_EQ(device->Log().size(), direct ? 3u * 4u : 5u);

        // A failing measurement ends the scan at once: only the end message, the list intact.
        device->failing = {IOCTL_LXQ745_GET_SIGNAL_STRENGTH, IOCTL_LXQ745_SET_FREQ_PIPELINED};
        std::vector<std::uint32_t> again = {10'000'000, 20'000'000};
        ASSERT_EQ(local.Scanner().Start(i, again.data(), 2, 256, kForever, window, kScanMessage), 1);
        const auto reports = Collect();
        // The end message is the only report, since the failure comes before any level is written.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(again[0], 10'000'000u) << "a failure is not a full-scale reading";
    }
}

} // namespace
} // namespace lxq::api::testing
