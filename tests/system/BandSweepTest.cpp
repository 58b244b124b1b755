// The spectrum sweep over a band of the scene: the panel's scope shows a peak at each station and
// the noise elsewhere. A strong station's level is taken as the S-meter takes it: with the
// preamplifier on (the panel's default) a station above the library's raw scale is measured at
// its level, and plots up to the top of the graph's scale (-30 dBm) instead of all of them at the
// raw scale's top less the preamplifier's gain. A fine sweep of many hundred steps at each step
// size the panel offers plots every station at its own step, wherever the range starts.

#include "app/controls/TmyFreqGraph2.h"
#include "app/controls/TmyFrequencyEdit.h"
#include "app/controls/TstSpeedButton.h"
#include "api/Lxq745Api.h"
#include "tests/system/FrontPanelRig.h"

#include <cstdlib>
#include <string>
#include <tuple>

namespace lxq::systemtest {
namespace {

class BandSweep : public FrontPanelSystem {
protected:
    // One sweep from 145.0 to 145.6 MHz in 25 kHz steps on the scope, to its end.
    void SweepTheBand() {
        form->LayOutScope(true, form->SweepPanel->Height());
        form->myFrequencyEdit3->SetValue(145'000'000);
        form->myFrequencyEdit4->SetValue(145'600'000);
        form->myFrequencyEdit5->SetValue(25'000);
        form->stSpeedButton30->SetDown(true);
        form->stSpeedButton30->Click();
        ASSERT_TRUE(form->Sweeping()) << (boxes.empty() ? "" : boxes.back());
        Run(8000, [this] { return !form->Sweeping(); });
        ASSERT_FALSE(form->Sweeping()) << "the range is swept in time";
        ASSERT_EQ(form->SweepPoints, 25);
    }
};

TEST_F(BandSweep, ASweepShowsThreeStationsAsThreePeaks) {
    Start("pci", "noise -125\n"
                 "station 145100000 -70 carrier\n"
                 "station 145300000 -60 am\n"
                 "station 145475000 -80 fm\n");
    ASSERT_NO_FATAL_FAILURE(SweepTheBand());

    TmyFreqGraph2& graph = *form->myFreqGraph1;
    const std::map<int, double> stations = {{4, -70}, {12, -60}, {19, -80}};
    for (int k = 0; k < form->SweepPoints; ++k) {
        const double level = graph.GetSampleIndex(0, k);
        const auto station = stations.find(k);
        if (station != stations.end()) EXPECT_NEAR(level, station->second, 3.0) << "station at point " << k;
        else EXPECT_LT(level, -100.0) << "noise at point " << k;
    }
}

TEST_F(BandSweep, ASweepPlotsStationsAboveTheRawScaleAtTheirLevels) {
    Start("pci", "noise -120\n"
                 "station 145100000 -30 carrier\n"
                 "station 145300000 -20 carrier\n"
                 "station 145475000 -10 carrier\n");
    form->Q7->SetCalFile(BuildFolder() + "/lxq745.cal");
    ASSERT_NE(form->Q7->GetPreAmp(), 0) << "the panel's default";
    ASSERT_NO_FATAL_FAILURE(SweepTheBand());

    TmyFreqGraph2& graph = *form->myFreqGraph1;
    // The graph keeps its levels within its scale, which ends at -30 dBm.
    ASSERT_EQ(graph.Max(), -30.0);
    EXPECT_NEAR(graph.GetSampleIndex(0, 4), -30.0, 1.0);
    EXPECT_EQ(graph.GetSampleIndex(0, 12), -30.0) << "a -20 dBm station reaches the top";
    EXPECT_EQ(graph.GetSampleIndex(0, 19), -30.0) << "a -10 dBm station reaches the top";
    EXPECT_LT(graph.GetSampleIndex(0, 8), -100.0) << "the noise between them";
}

// In FM-wide the receiver runs on gains of its own and keeps the user's aside, and the library
// reads back the AGC it runs on. A sweep started there gives back the user's AGC, the one the
// panel shows, not FM-wide's own: the AM station after it is heard on the user's AGC.
TEST_F(BandSweep, ASweepStartedInFmWideGivesBackTheUsersAgc) {
    Start("usb", "noise -125\n"
                 "station 145300000 -60 am\n");
    constexpr std::int32_t kAgcSlow = 1;
    Mode("AM");
    form->stSpeedButton4->SetDown(true);
    form->stSpeedButton4->Click(); // AGC slow
    form->Q7->FinishRequests(); // the receiver has it before FM-wide keeps it aside
    Mode("FMW");
    ApiLibrary api;
    auto* getAgc = api.Get<decltype(::GetAGC)>("GetAGC");
    auto* getFmw = api.Get<decltype(::GetFMW)>("GetFMW");
    const std::int32_t handle = form->Q7->Handle();
    Run(5000, [&] { return getFmw(handle) == 1 && getAgc(handle) != kAgcSlow; });
    ASSERT_EQ(getFmw(handle), 1) << "the demodulator switched FM-wide on";
    ASSERT_NE(getAgc(handle), kAgcSlow) << "the receiver runs on FM-wide's AGC";
    ASSERT_TRUE(form->stSpeedButton4->Down()) << "the panel shows the user's";
    form->WriteSettings();
    EXPECT_EQ(form->Settings().agc, kAgcSlow) << "settings saved in FM-wide keep the user's AGC for the next start";

    ASSERT_NO_FATAL_FAILURE(SweepTheBand());
    Mode("AM");
    Run(5000, [&] { return getFmw(handle) == 0; });
    ASSERT_EQ(getFmw(handle), 0);
    form->Q7->FinishRequests();
    EXPECT_TRUE(form->stSpeedButton4->Down()) << "the user's AGC shown";
    EXPECT_EQ(form->Q7->GetAGC(), kAgcSlow) << "and run on";
    EXPECT_EQ(getAgc(handle), kAgcSlow) << "as the library reads it from the receiver";
}

// A fine sweep at each step size the panel offers. Each step hands the receiver a new frequency:
// hundreds of steps run the USB receiver's message numbers round more than once, and a level
// must never be taken for another step's on the way. Each range is the first sweep of a fresh
// panel, whose receiver has seen nothing but the sweep.
// The parameter: the step size, and the point of the range that the anchor station falls on.
class FineSweep : public BandSweep, public ::testing::WithParamInterface<std::tuple<std::int64_t, int>> {
protected:
    struct Station {
        std::int64_t hz;
        double dbm;
    };
    static constexpr Station kStations[] = {{1'000'000, -50}, {1'503'000, -62}, {4'250'000, -70}, {12'000'000, -56}};
    static constexpr std::int64_t kHeardWithinHz = 10'000; // a carrier fills the receiver's passband

    void SweepAndLook(std::int64_t start, std::int64_t step, int points) {
        SCOPED_TRACE("step " + std::to_string(step) + " Hz from " + std::to_string(start) + " Hz");
        Start("usb", "noise -125\n"
                     "station 1000000 -50 carrier\n"
                     "station 1503000 -62 carrier\n"
                     "station 4250000 -70 carrier\n"
                     "station 12000000 -56 carrier\n");
        form->LayOutScope(true, form->SweepPanel->Height());
        form->myFrequencyEdit3->SetValue(start);
        form->myFrequencyEdit4->SetValue(start + (points - 1) * step);
        form->myFrequencyEdit5->SetValue(step);
        form->stSpeedButton30->SetDown(true);
        form->stSpeedButton30->Click();
        ASSERT_TRUE(form->Sweeping()) << (boxes.empty() ? "" : boxes.back());
        // A bound on a hang only: a point takes about 2 ms here, ten times that under
        // ThreadSanitizer, and fifty times that with six such sweeps at once on a busy machine.
        Run(100'000, [this] { return !form->Sweeping(); });
        ASSERT_FALSE(form->Sweeping()) << "the range is swept in time";
        ASSERT_EQ(form->SweepPoints, points);
        TmyFreqGraph2& graph = *form->myFreqGraph1;
        ASSERT_EQ(graph.GetLineLen(0), points);
        for (const Station& s : kStations) {
            const std::int64_t k = (s.hz - start) / step;
            if (s.hz < start || k >= points) continue;
            double best = -200;
            for (std::int64_t j = std::max<std::int64_t>(0, k - 1); j <= std::min<std::int64_t>(points - 1, k + 1); ++j)
                best = std::max(best, graph.GetSampleIndex(0, static_cast<int>(j)));
            EXPECT_NEAR(best, s.dbm, 2.0) << "the station at " << s.hz << " Hz, point " << k;
        }
        // Away from every station, the noise: no level lands on a step it was not measured at.
        int misplaced = 0;
        for (int j = 0; j < points; ++j) {
            const std::int64_t hz = start + j * step;
            bool nearStation = false;
            for (const Station& s : kStations) nearStation |= std::llabs(hz - s.hz) <= kHeardWithinHz + step;
            if (!nearStation && graph.GetSampleIndex(0, j) > -100.0) ++misplaced;
        }
        EXPECT_EQ(misplaced, 0);
    }
};

TEST_P(FineSweep, EveryStationIsPlottedAtItsStepAndLevelWhereverTheRangeStarts) {
    const auto [step, at] = GetParam();
    constexpr int kPoints = 1'100;
    constexpr std::int64_t kAnchor = 12'000'000;
    SweepAndLook(kAnchor - at * step, step, kPoints);
}

// The anchor station first, early, in the middle and late in the range: a level taken for another
// step's shows late in a run of 511 steps. One sweep a test: a sweep of 1,100 points under
// ThreadSanitizer takes 20 s on a busy machine.
INSTANTIATE_TEST_SUITE_P(StepSizes, FineSweep,
                         ::testing::Combine(::testing::Values(1'000, 2'000, 5'000, 10'000),
                                            ::testing::Values(0, 255, 505, 1'015)),
                         [](const ::testing::TestParamInfo<FineSweep::ParamType>& info) {
                             return "Step" + std::to_string(std::get<0>(info.param)) + "HzAnchorAtPoint" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST_F(FineSweep, TheLowBandInKilohertzStepsShowsBothStations) {
    SweepAndLook(500'000, 1'000, 1'301); // 0.5-1.8 MHz
}

} // namespace
} // namespace lxq::systemtest
