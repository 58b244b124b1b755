// The scanner when the computer sleeps and wakes, through the driver host's own sleep: the sleep
// ends the scan (no step reaches the closed receiver), the receiver wakes with the user's AGC and
// mode, the station the scan stopped on is heard at once, and a scan after the wake reads each
// channel's own level, stopping on the station and nowhere else. Also a sleep that comes while
// the scanner waits for the demodulator's verdict on a tone, and a sweep that runs at the sleep:
// it ends as a stop would end it, and the receiver wakes with the user's settings, not the sweep's.
// A memory scan over channels of different modes, slept at each moment of a step: it wakes on one
// channel whole, its frequency, memory number, mode, bandwidth and squelch, and plays its tone.
// And a sleep that ends the wake's wait for an unplugged receiver: the next wake starts the
// demodulator as the first would, and it plays.

#include "app/controls/TmyFreqGraph2.h"
#include "app/controls/TmyIntEdit.h"
#include "app/controls/TmyFrequencyEdit.h"
#include "app/controls/TmyUpDown.h"
#include "app/controls/TstAlignEdit.h"
#include "app/controls/TstSpeedButton.h"
#include "app/forms/TDiscForm.h"
#include "platform/sys/Clock.h"
#include "tests/system/FrontPanelRig.h"
#include "app/forms/TMemoryRecord.h"
#include "platform/components/TApplication.h"
#include "tests/system/ToneAnalysis.h"

#include <atomic>
#include <cmath>
#include <future>
#include <string>
#include <tuple>

namespace lxq::systemtest {
namespace {

constexpr int kHolding = 2, kScanning = 3;
constexpr std::int32_t kAgcSlow = 1, kAgcMed = 2;
constexpr std::int32_t kModeAm = 1, kModeFmn = 2, kModeUsb = 5;

// Real time, except that a wait of a second or more passes at once: the panel waits five seconds
// after a wake for the driver to settle, which this host does not need.
class SkippingClock final : public plat::sys::Clock {
public:
    plat::sys::Nanoseconds Now() const override { return real_.Now() + skipped_.load(); }
    void Sleep(plat::sys::Nanoseconds duration) override {
        if (duration >= plat::sys::kNsPerSecond) skipped_ += duration;
        else real_.Sleep(duration);
    }

private:
    plat::sys::RealClock real_;
    std::atomic<plat::sys::Nanoseconds> skipped_{0};
};

double Rms(const std::vector<std::int16_t>& x) {
    double sum = 0;
    for (auto v : x) sum += static_cast<double>(v) * v;
    return x.empty() ? 0 : std::sqrt(sum / static_cast<double>(x.size()));
}

class ScanSleep : public FrontPanelSystem {
protected:
    ~ScanSleep() override {
        // The panel goes while the clock that it ran on is still in place.
        if (form) form->KVR->StopAll();
        form.reset();
    }

    // Counts the scanner's steps, and those that came while the receiver was closed.
    void CountSteps() {
        auto step = form->ScanStep;
        form->ScanStep = [this, step](plat::comp::TObject* sender) {
            if (form->ScannerState == kScanning && form->Q7->Handle() == 0) ++stepsWhileClosed;
            step(sender);
        };
    }
    // `lxq745ctl sleep` or `wake` while the panel runs: the host waits for the panel to let go of
    // its receiver before it sleeps.
    int HostPower(const char* verb) {
        auto done = std::async(std::launch::async, [verb] { return Control({verb}); });
        Run(10000, [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return done.get();
    }
    void Sleep() {
        ASSERT_EQ(HostPower("sleep"), 0) << "the host sleeps once the panel has closed its receiver";
        ASSERT_NE(form->RestartList(), nullptr) << "the panel heard of the sleep";
        ASSERT_EQ(form->Q7->Handle(), 0);
    }
    void Wake() {
        ASSERT_EQ(HostPower("wake"), 0);
        Run(10000, [this] { return form->RestartList() == nullptr; });
        ASSERT_EQ(form->RestartList(), nullptr) << "the panel woke";
        ASSERT_NE(form->Q7->Handle(), 0) << "and opened its receiver again";
    }
    // Runs the panel until the loudspeaker's last half second is a station's (loud enough), at most
    // `ms`, and gives that half second. The recording is looked at every tenth of a second: a
    // loaded machine may play late, but plays on.
    std::vector<std::int16_t> HeardWithin(int ms) {
        std::vector<std::int16_t> heard;
        auto look = [&] {
            heard = LastPlayed(24000);
            if (heard.size() < 24000) heard.clear();
            return Rms(heard) > kHeardRms;
        };
        RunLooking(ms, 100, look);
        look();
        return heard;
    }
    // The same, of what was played after `mark` frames only: the recording goes on across a sleep,
    // and its last half second may still be of the channel before it.
    std::vector<std::int16_t> HeardAfter(std::int64_t mark, int ms) {
        std::vector<std::int16_t> heard;
        auto look = [&] {
            heard.clear();
            if (PlayedFrames() - 24000 < mark) return false;
            heard = LastPlayed(24000);
            if (heard.size() < 24000) heard.clear();
            return Rms(heard) > kHeardRms;
        };
        RunLooking(ms, 100, look);
        look();
        return heard;
    }
    // Frames the loudspeaker has played so far.
    std::int64_t PlayedFrames() const {
        std::ifstream file(Wav() + ".tmp", std::ios::binary);
        constexpr std::streamoff kHeader = 44, kChannelsAt = 22;
        std::uint16_t channels = 0;
        if (!file.seekg(kChannelsAt) || !file.read(reinterpret_cast<char*>(&channels), sizeof channels) || channels == 0)
            return 0;
        file.seekg(0, std::ios::end);
        return (static_cast<std::int64_t>(file.tellg()) - kHeader) / (2 * channels);
    }
    static constexpr double kHeardRms = 1000.0;
    std::string LogTail() {
        std::stringstream log;
        log << std::ifstream(form->DebugLogFile()).rdbuf();
        const std::string text = log.str();
        return text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    }

    int stepsWhileClosed = 0;

private:
    SkippingClock clock_;
    plat::sys::ScopedClock scoped_{clock_};
};

TEST_F(ScanSleep, AScanThroughSleepAndWakeStopsAndTheNextStopsOnTheStation) {
    Start("usb", "noise -125\n"
                 "station 145100000 -95 am tone=1000 depth=0.5\n" // under the squelch: passed by
                 "station 145150000 -48 am tone=1000 depth=0.5\n"
                 "station 145300000 -70 am tone=1000 depth=0.5\n",
          {"/l"});
    CountSteps();
    form->Q7->SetMode(kModeAm);
    form->Q7->SetAGC(kAgcMed);
    Tune(145'000'000);
    form->myFrequencyEdit2->SetValue(25'000);
    form->Q7->SetSquelch(-30); // above every station: the scan goes on
    form->stSpeedButton20Click(form->stSpeedButton20);
    Run(5000, [this] { return form->ScanChannelCount() > 20; });
    ASSERT_EQ(form->ScannerState, kScanning);
    ASSERT_NE(form->Q7->GetAGC(), kAgcMed) << "the scan runs on its own AGC";
    Sleep();
    EXPECT_EQ(form->ScannerState, 0) << "power off ends the scan";
    Run(300);
    Wake();
    Run(300);
    EXPECT_EQ(stepsWhileClosed, 0) << "no step reached the closed receiver";
    EXPECT_EQ(form->ScannerState, 0);
    EXPECT_EQ(form->Q7->GetAGC(), kAgcMed) << "the user's AGC";
    EXPECT_EQ(form->Q7->GetMode(), kModeAm) << "and mode";
    EXPECT_EQ(form->Q7->GetScanMode(), 0);

    // The user scans again: every reading is its own channel's, so the scan stops on the
    // station and not on the empty channel after it.
    form->Q7->SetSquelch(-90);
    Tune(145'000'000);
    form->stSpeedButton20Click(form->stSpeedButton20);
    Run(5000, [this] { return form->ScannerState == kHolding; });
    ASSERT_EQ(form->ScannerState, kHolding) << LogTail();
    EXPECT_EQ(form->Q7->GetFreq(), 145'150'000) << LogTail();
    // Its audio, which the demodulator fades in over about a second (50 blocks) after the stop.
    const auto heard = HeardWithin(6000);
    ASSERT_FALSE(heard.empty());
    EXPECT_GT(Rms(heard), kHeardRms) << "the station is heard";
    EXPECT_NEAR(FitTone(heard, 48000, 200, 4000).hz, 1000.0, 1.0);
    EXPECT_EQ(stepsWhileClosed, 0);
}

TEST_F(ScanSleep, ASleepWhileTheScannerWaitsForTheToneDecisionLeavesTheUsersSettings) {
    Start("usb", "noise -130\n"
                 "station 145000000 -60 fm tone=1000 deviation=2500 ctcss=88.5\n",
          {"/l"});
    CountSteps();
    Mode("FMN");
    form->Q7->SetAGC(kAgcMed);
    Tune(144'950'000);
    int still = 0;
    form->stAlignEdit1->SetTag(10); // 88.5 Hz
    form->myUpDown16Direction(form->myUpDown16, still);
    ASSERT_EQ(form->stAlignEdit1->Text(), "88.5");
    form->stSpeedButton44->SetDown(true);
    form->stSpeedButton44->Click();
    form->Q7->SetSquelch(-90);
    const std::uint32_t userSquelchTypes = form->Q7->SquelchTypes();
    ASSERT_GT(userSquelchTypes, 1u) << "CTCSS on";
    form->myFrequencyEdit2->SetValue(25'000);
    form->stSpeedButton20Click(form->stSpeedButton20);
    // The computer goes to sleep the moment the scanner waits for the demodulator's verdict.
    bool suspended = false;
    Run(5000, [&] {
        if (form->ScannerState != kScanning || !form->WaitingForSquelchedInfo) return false;
        plat::win::SendMessage(form->Handle(), plat::win::WM_POWERBROADCAST, 4, 0);
        suspended = true;
        return true;
    });
    ASSERT_TRUE(suspended) << LogTail();
    EXPECT_EQ(form->ScannerState, 0);
    EXPECT_EQ(form->Q7->Handle(), 0);
    Sleep(); // the host's own notice comes after: the panel sleeps already
    Wake();
    EXPECT_EQ(stepsWhileClosed, 0);
    EXPECT_EQ(form->ScannerState, 0);
    EXPECT_EQ(form->Q7->GetAGC(), kAgcMed) << "the user's AGC, not the scan's";
    EXPECT_EQ(form->Q7->GetMode(), kModeFmn);
    EXPECT_EQ(form->Q7->GetScanMode(), 0) << "the demodulator plays, as outside a scan";
    EXPECT_EQ(form->Q7->GetFreq(), 145'000'000) << "on the station the scan was deciding";
    // The station with its tone is heard after the wake, not digital zeros.
    const auto heard = HeardWithin(5000);
    ASSERT_FALSE(heard.empty());
    EXPECT_GT(Rms(heard), kHeardRms) << LogTail();
    EXPECT_NEAR(FitTone(heard, 48000, 200, 4000).hz, 1000.0, 1.0);
}

// Where in a memory scan's step the computer goes to sleep.
enum class SleepAt {
    BeforeAStep,           // the idle loop is about to run a step
    BetweenTuneAndMode,    // a channel after a hold: its frequency shown, its mode being set
    BetweenTuneAndModeAdvancing, // the same for the channel after one the scan passed
    DuringTheHold,
};

// On the card and on the USB receiver: both tune the scan's next channel ahead (pipelined), and
// both must wake on the channel shown, not on one the scan held on or tuned ahead to.
class MemoryScanSleep : public ScanSleep, public ::testing::WithParamInterface<std::tuple<std::string, SleepAt>> {
protected:
    struct Channel {
        std::int32_t number;
        std::int64_t hz;
        std::int32_t mode, bandwidth, squelchDbm;
        double toneHz; // 0: nothing to hear
    };
    // In the order of the scan: the empty channel is passed, the others hold.
    static constexpr Channel kChannels[] = {
        {1, 2'500'000, 1 /*AM*/, 9'000, -85, 700},
        {2, 7'100'000, 5 /*USB*/, 3'000, -90, 1500},
        {3, 145'500'000, 2 /*FMN*/, 10'000, -80, 1000},
        {4, 145'800'000, 2 /*FMN*/, 10'000, -95, 0},
    };
    static const Channel* ChannelOn(std::int64_t hz) {
        for (const Channel& c : kChannels)
            if (c.hz == hz) return &c;
        return nullptr;
    }
};

TEST_P(MemoryScanSleep, TheScanWakesOnOneChannelWholeAndPlaysItsTone) {
    Start(std::get<0>(GetParam()), "noise -125\n"
                 "station 2500000 -60 am tone=700 depth=0.5\n"
                 "station 7100000 -60 usb tone=1500\n"
                 "station 145500000 -60 fm tone=1000 deviation=2500\n",
          {"/l"});
    CountSteps();
    for (const Channel& c : kChannels) {
        auto r = std::make_unique<TMemoryRecord>(NewMemoryRecord());
        r->number = c.number;
        r->frequency = c.hz;
        r->mode = c.mode;
        r->bandwidth = static_cast<std::uint32_t>(c.bandwidth);
        r->levelSquelch = c.squelchDbm;
        r->squelchType = 0;
        r->flags = 0;
        form->Memories().push_back(std::move(r));
    }
    form->RebuildSortedMemories();
    // The user listens elsewhere in another mode before the scan.
    Mode("FMW");
    Tune(100'000'000);
    form->Settings().onLost = 1; // each station is held a moment, then the scan goes on
    form->Settings().delayTimeMs = 400;
    form->stSpeedButton3->SetDown(true); // "Memory"

    const SleepAt at = std::get<1>(GetParam());
    bool slept = false;
    auto suspend = [&] {
        slept = true;
        plat::win::SendMessage(form->Handle(), plat::win::WM_POWERBROADCAST, 4, 0);
    };
    auto step = form->ScanStep;
    form->ScanStep = [&, step](plat::comp::TObject* sender) {
        const bool onStation = ChannelOn(form->myFrequencyEdit1->Value()) &&
                               ChannelOn(form->myFrequencyEdit1->Value())->toneHz != 0;
        if (!slept && at == SleepAt::BeforeAStep && form->ScannerState == kScanning && onStation &&
            form->ScanChannelCount() > 0)
            suspend();
        if (!slept && at == SleepAt::DuringTheHold && form->ScannerState == kHolding && form->ScanChannelCount() > 0)
            suspend();
        step(sender);
    };
    // The mode of a channel is set after its frequency shows; a plug-in that runs the message
    // loop while it is told of the mode lets the sleep in right there.
    std::int64_t appliedBefore = 0;
    auto modeChanged = form->Q7->OnModeChanged;
    form->Q7->OnModeChanged = [&, modeChanged](plat::comp::TObject* sender) {
        if (modeChanged) modeChanged(sender);
        if (form->ScannerState != kScanning) return;
        const std::int64_t shown = form->myFrequencyEdit1->Value();
        const bool afterHold = at == SleepAt::BetweenTuneAndMode && ChannelOn(appliedBefore) &&
                               ChannelOn(appliedBefore)->toneHz != 0 && shown == kChannels[2].hz;
        const bool afterPass = at == SleepAt::BetweenTuneAndModeAdvancing && appliedBefore == kChannels[3].hz &&
                               shown == kChannels[0].hz;
        appliedBefore = shown;
        if (slept || !(afterHold || afterPass)) return;
        slept = true;
        plat::win::PostMessage(form->Handle(), plat::win::WM_POWERBROADCAST, 4, 0);
        plat::comp::Application().ProcessMessages();
    };
    form->stSpeedButton20Click(form->stSpeedButton20);
    Run(15000, [&] { return form->RestartList() != nullptr; });
    ASSERT_TRUE(slept) << LogTail();
    ASSERT_NE(form->RestartList(), nullptr) << "the panel went to sleep";
    EXPECT_EQ(form->ScannerState, 0) << "power off ends the scan";
    form->ScanStep = step;
    form->Q7->OnModeChanged = modeChanged;
    Sleep();
    Wake();
    // Counted from the wake: on a loaded machine the sound card still writes out what the
    // demodulator queued at the last hold well after the sleep began.
    const std::int64_t awake = PlayedFrames();
    EXPECT_EQ(stepsWhileClosed, 0);
    EXPECT_EQ(form->ScannerState, 0);

    const std::int64_t shown = form->myFrequencyEdit1->Value();
    const Channel* channel = ChannelOn(shown);
    ASSERT_NE(channel, nullptr) << "a memory channel is shown, not " << shown << "\n" << LogTail();
    ASSERT_NE(channel->toneHz, 0) << "a channel the scan held on";
    EXPECT_EQ(form->Q7->GetFreq(), channel->hz);
    EXPECT_EQ(form->myIntEdit1->Value(), channel->number) << "its memory number";
    EXPECT_EQ(form->Q7->GetMode(), channel->mode) << "its mode";
    EXPECT_EQ(form->Q7->GetBandwidth(), channel->bandwidth) << "its bandwidth";
    EXPECT_EQ(form->Q7->GetSquelch(), channel->squelchDbm) << "its squelch";
    EXPECT_EQ(form->Q7->SquelchTypes(), 1u);
    const auto heard = HeardAfter(awake, 8000);
    ASSERT_FALSE(heard.empty()) << "played after the wake";
    EXPECT_GT(Rms(heard), kHeardRms) << LogTail();
    EXPECT_NEAR(FitTone(heard, 48000, 200, 4000).hz, channel->toneHz, 2.0) << "the channel's own tone" << LogTail();
}

std::string MomentName(SleepAt at) {
    switch (at) {
    case SleepAt::BeforeAStep: return "BeforeAStep";
    case SleepAt::BetweenTuneAndMode: return "BetweenTuneAndMode";
    case SleepAt::BetweenTuneAndModeAdvancing: return "BetweenTuneAndModeAdvancing";
    case SleepAt::DuringTheHold: return "DuringTheHold";
    }
    return "?";
}

std::string ReceiverAndMomentName(const ::testing::TestParamInfo<std::tuple<std::string, SleepAt>>& info) {
    return std::get<0>(info.param) + "_" + MomentName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Moments, MemoryScanSleep,
                         ::testing::Combine(::testing::Values(std::string("pci"), std::string("usb")),
                                            ::testing::Values(SleepAt::BeforeAStep, SleepAt::BetweenTuneAndMode,
                                                              SleepAt::BetweenTuneAndModeAdvancing,
                                                              SleepAt::DuringTheHold)),
                         ReceiverAndMomentName);

TEST_F(ScanSleep, ASleepDuringTheWakesReopenNoticeLeavesTheNextWakeToStartTheDemodulatorAgain) {
    Start("usb", "noise -125\n"
                 "station 145000000 -60 am tone=1000 depth=0.5\n",
          {"/l"});
    Mode("AM");
    Tune(145'000'000);
    Sleep();
    ASSERT_EQ(Control({"unplug", "sim-usb0"}), 0) << "the receiver is unplugged while the computer sleeps";
    // The wake waits for the receiver with its notice ("Receiver no longer connected."), and the
    // computer goes to sleep again while it shows.
    std::future<int> sleepAgain;
    auto modal = form->RunModal;
    form->RunModal = [&, modal](plat::comp::TCustomForm& f) {
        if (&f == form->DiscForm && form->DiscForm->ReopenBySerial && !sleepAgain.valid())
            sleepAgain = std::async(std::launch::async, [] { return Control({"sleep"}); });
        return modal(f);
    };
    ASSERT_EQ(HostPower("wake"), 0);
    Run(15000, [&] {
        return sleepAgain.valid() && sleepAgain.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    ASSERT_TRUE(sleepAgain.valid()) << "the reopen notice showed";
    ASSERT_EQ(sleepAgain.get(), 0) << "asleep again during it";
    form->RunModal = modal;
    ASSERT_FALSE(form->DiscForm->Visible());
    ASSERT_NE(form->RestartList(), nullptr);
    ASSERT_EQ(Control({"plug", "sim-usb", "sim-usb0"}), 0) << "plugged in again";
    const std::int64_t asleep = PlayedFrames();
    Wake();
    Run(300);
    for (const std::string& box : boxes) EXPECT_EQ(box.find("failed to start"), std::string::npos) << box;
    EXPECT_TRUE(plat::win::IsWindow(form->EmbeddedDemodulator())) << "the demodulator's panel is back";
    EXPECT_EQ(form->KVR->RunningPlugins().size(), 1u) << "the demodulator runs";
    const auto heard = HeardAfter(asleep, 8000);
    ASSERT_FALSE(heard.empty()) << "the demodulator plays after the wake\n" << LogTail();
    EXPECT_NEAR(FitTone(heard, 48000, 200, 4000).hz, 1000.0, 2.0);
}

TEST_F(ScanSleep, ASweepRunningAtTheSleepStopsAndTheReceiverWakesWithTheUsersSettings) {
    Start("usb", "noise -125\n"
                 "station 1000000 -60 am tone=1000 depth=0.5\n"
                 "station 145300000 -60 am\n");
    Mode("USB");
    form->Q7->SetAGC(kAgcSlow);
    form->Q7->SetAtten(1);
    form->Q7->SetPreAmp(0);
    Tune(1'000'000);
    form->LayOutScope(true, form->SweepPanel->Height());
    form->myFrequencyEdit3->SetValue(145'000'000);
    form->myFrequencyEdit4->SetValue(146'000'000);
    form->myFrequencyEdit5->SetValue(5'000);
    form->stSpeedButton33->SetDown(true); // continuous: the sweep is still running at the sleep
    form->stSpeedButton30->SetDown(true);
    form->stSpeedButton30->Click();
    ASSERT_TRUE(form->Sweeping()) << (boxes.empty() ? "" : boxes.back());
    Run(600);
    ASSERT_TRUE(form->Sweeping());
    ASSERT_NE(form->Q7->GetAGC(), kAgcSlow) << "the sweep runs on its own AGC";
    Sleep();
    EXPECT_FALSE(form->Sweeping()) << "the sleep ends the sweep";
    Wake();
    Run(300);
    EXPECT_FALSE(form->Sweeping());
    EXPECT_EQ(form->Q7->GetScanMode(), 0);
    EXPECT_TRUE(form->myFreqGraph1->VisiTune()) << "the graph tunes on a click again";
    const struct {
        const char* what;
        std::int64_t woke, user;
    } settings[] = {
        {"frequency", form->Q7->GetFreq(), 1'000'000},
        {"mode", form->Q7->GetMode(), kModeUsb},
        {"AGC", form->Q7->GetAGC(), kAgcSlow},
        {"attenuator", form->Q7->GetAtten(), 1},
        {"preamplifier", form->Q7->GetPreAmp(), 0},
        {"frequency shown", form->myFrequencyEdit1->Value(), 1'000'000},
    };
    for (const auto& s : settings) EXPECT_EQ(s.woke, s.user) << "the user's " << s.what;
}

} // namespace
} // namespace lxq::systemtest
