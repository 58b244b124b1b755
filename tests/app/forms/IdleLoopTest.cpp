// The idle loop of the front panel: which of the scanner's and the sweep's steps run on one idle
// call, what the call answers in Done, the 100 ms redraw pacing of the sweep across a wrapping
// tick counter, and the handlers that feed the loop (squelch info, minimize and restore, the
// plug-ins' demodulator swap).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/controls/TimerWindow.h"
#include "app/controls/TstSpeedButton.h"
#include "app/receiver/TmyKVRserver.h"
#include "app/receiver/TmyQ745.h"
#include "platform/components/TMenuItem.h"
#include "platform/win/MessageApi.h"
#include "platform/win/Messages.h"
#include "tests/app/forms/DemoPanel.h"

namespace lxq {
namespace {

using namespace plat::comp;
using test::DemoPanel;

class IdleLoop : public DemoPanel {
protected:
    // Builds on the started panel and creates the three speed buttons the idle handler reads: 30
    // runs the sweep, 32 pauses it and 52 makes it sweep for hits, as the case table uses them.
    // Each button has its own group index and allows all up, so each toggles alone without
    // releasing another. ScanStep counts scanner steps, and OnBlockScan records one canUpdate flag
    // per sweep step, so the vector's size is the number of sweep steps.
    void StartLoop() {
        StartPanel();
        for (TstSpeedButton** b : {&form->stSpeedButton30, &form->stSpeedButton32, &form->stSpeedButton52}) {
            *b = new TstSpeedButton(form.get());
            (*b)->SetGroupIndex(1 + static_cast<int>(b - &form->stSpeedButton30));
            (*b)->SetAllowAllUp(true);
        }
        form->ScanStep = [this](TObject*) { ++scanSteps; };
        form->Q7->OnBlockScan = [this](TObject* sender, double, bool canUpdate) {
            EXPECT_EQ(sender, form.get());
            updates.push_back(canUpdate);
        };
    }
    // The level bit stays set in every case; only the CTCSS bit is switched, and its presence is
    // what the case table calls a secondary squelch.
    void SetSecondarySquelch(bool on) {
        form->Q7->SetSquelchSettings(form->Q7->SquelchSettings(), kSquelchLevel | (on ? kSquelchCtcss : 0));
    }
    // One idle call with Done starting as `done`; answers Done.
    bool Idle(bool done) {
        form->ApplicationEvents1Idle(nullptr, done);
        return done;
    }

    int scanSteps = 0;
    std::vector<bool> updates;
};

// Each row sets the scanner state, both squelch flags, the secondary squelch and the three
// buttons, then makes one idle call from Done=false. In the rows, state 2 (holding) always sleeps
// 5 ms and leaves Done false. A sweep for hits takes its step only once the verdict came or when
// no secondary squelch is set. A verdict that came stays flagged after scanning but is cleared
// after holding or a hit sweep.
TEST_F(IdleLoop, OneCallRunsTheStepsItsStateAllows) {
    StartLoop();
    const struct {
        const char* name;
        std::uint8_t scanner;
        bool waiting, arrived, secondary, sweeping, paused, hits;
        int scanSteps, sweepSteps;
        bool done, arrivedAfter;
        std::int64_t sleptMs;
    } cases[] = {
        {"scanning, nothing awaited", 3, false, false, false, false, false, false, 1, 0, true, false, 0},
        {"scanning, the demodulator never answers", 3, true, false, true, false, false, false, 0, 0, true, false, 0},
        {"scanning, the verdict came", 3, true, true, true, false, false, false, 1, 0, true, true, 0},
        {"scanning, verdict but level squelch only", 3, true, true, false, false, false, false, 0, 0, true, true, 0},
        {"holding with neither flag", 2, false, false, false, false, false, false, 1, 0, false, false, 5},
        {"holding, still waiting", 2, true, false, true, false, false, false, 0, 0, false, false, 5},
        {"holding, the verdict came", 2, true, true, true, false, false, false, 1, 0, false, false, 5},
        {"sweeping with hits up", 0, false, false, true, true, false, false, 0, 1, true, false, 0},
        {"sweeping for hits, no verdict yet", 0, false, false, true, true, false, true, 0, 0, true, false, 0},
        {"sweeping for hits, the verdict came", 0, false, true, true, true, false, true, 0, 1, true, false, 0},
        {"sweeping for hits, level squelch only", 0, false, false, false, true, false, true, 0, 1, true, false, 0},
        {"sweep paused: Done untouched", 0, false, false, false, true, true, false, 0, 0, false, false, 0},
        {"nothing runs: Done untouched", 0, false, false, false, false, false, false, 0, 0, false, false, 0},
    };
    for (const auto& c : cases) {
        form->ScannerState = c.scanner;
        form->WaitingForSquelchedInfo = c.waiting;
        form->SquelchedInfoArrived = c.arrived;
        SetSecondarySquelch(c.secondary);
        form->stSpeedButton30->SetDown(c.sweeping);
        form->stSpeedButton32->SetDown(c.paused);
        form->stSpeedButton52->SetDown(c.hits);
        // Counters are reset per row so each row's expectations count only its own idle call.
        scanSteps = 0;
        updates.clear();
        // The fake clock moves only by what the handler sleeps, so this difference is the
        // handler's own sleep.
        const std::int64_t before = clock.NowMs();
        EXPECT_EQ(Idle(false), c.done) << c.name;
        EXPECT_EQ(scanSteps, c.scanSteps) << c.name;
        EXPECT_EQ(static_cast<int>(updates.size()), c.sweepSteps) << c.name;
        EXPECT_EQ(form->SquelchedInfoArrived, c.arrivedAfter) << c.name;
        EXPECT_EQ(clock.NowMs() - before, c.sleptMs) << c.name;
    }
}

TEST_F(IdleLoop, TheSweepRedrawsAtMostEvery100MillisecondsAcrossATickWrap) {
    StartLoop();
    form->ScannerState = 0;
    form->stSpeedButton30->SetDown(true);
    const auto steps = [&](std::int64_t gapMs) {
        updates.clear();
        Idle(false);
        clock.AdvanceMs(gapMs);
        Idle(false);
        clock.AdvanceMs(gapMs);
        Idle(false);
        return updates;
    };
    // Half a second since the last redraw: the first call redraws and stamps the tick, and the
    // calls 50 and 100 ms later see 50 and 100 ms elapsed and do not.
    TQ7form::LastSweepRedrawTick = TickCount() - 500;
    EXPECT_EQ(steps(50), (std::vector<bool>{true, false, false})) << "exactly 100 ms is not more than 100 ms";
    // Starting 100 ms after that redraw, the first call sees 100 and waits, the next sees 201 and
    // redraws, and the last sees 101 and redraws again.
    EXPECT_EQ(steps(101), (std::vector<bool>{false, true, true}));

    // The counter is the clock's milliseconds cut to 32 bits; 30 ms before it wraps the last
    // redraw was 80 ms earlier.
    plat::sys::FakeClock nearWrap((std::int64_t{1} << 32) * plat::sys::kNsPerMs - 30 * plat::sys::kNsPerMs);
    // While this object lives, TickCount reads nearWrap rather than the fixture's clock.
    plat::sys::ScopedClock scopedWrap{nearWrap};
    // That is 2^32 - 110, so the first call sees 80 ms elapsed and sweeps without redrawing.
    TQ7form::LastSweepRedrawTick = 0xFFFFFFFFu - 30 - 80 + 1;
    updates.clear();
    Idle(false);
    nearWrap.AdvanceMs(50); // now 20 ms past the wrap: 130 ms since the redraw
    Idle(false);
    EXPECT_EQ(updates, (std::vector<bool>{false, true}));
    // The stamp is the wrapped counter: 2^32 + 20 cut to 32 bits is 20, and 20 - (2^32 - 110)
    // taken modulo 2^32 is the 130 ms that allowed the redraw.
    EXPECT_EQ(TQ7form::LastSweepRedrawTick, 20u);
}

TEST_F(IdleLoop, SquelchInfoIsLoggedAndWakesTheLoop) {
    StartPanel({"/sd", "/l"});
    form->SquelchedInfoArrived = false;
    form->Q7SquelchedInfo(form->Q7);
    EXPECT_TRUE(form->SquelchedInfoArrived);
    std::stringstream log;
    // Reads the whole debug log into one string.
    log << std::ifstream(form->DebugLogFile()).rdbuf();
    EXPECT_NE(log.str().find(": SQUELCHEDINFO from the demodulator, flags=0, squelched="), std::string::npos)
        << log.str();

    // A second of reports, the verdict changing once: two lines, not sixty.
    const auto lines = [&] {
        std::ifstream in(form->DebugLogFile());
        int count = 0;
        // Counts the log lines that carry a squelch report, across the whole file.
        for (std::string line; std::getline(in, line);) count += line.find("SQUELCHEDINFO from the demodulator") != std::string::npos;
        return count;
    };
    // The report above already wrote a line for the current verdict. The repeats write none until
    // the flip at the thirtieth report, which writes the second.
    const bool squelched = form->Q7->GetSquelched();
    for (int i = 0; i < 60; ++i) {
        if (i == 30) form->Q7->SetSquelched(!squelched);
        form->SquelchedInfoArrived = false;
        form->Q7SquelchedInfo(form->Q7);
        EXPECT_TRUE(form->SquelchedInfoArrived) << "every report wakes the loop";
    }
    EXPECT_EQ(lines(), 2);

    // The loop is woken only when it waits for the verdict: a report comes with every audio block.
    constexpr std::uint32_t kWake = plat::win::WM_USER + 123;
    // Removes and counts every wake message of that id posted to the form's window.
    const auto wakes = [&] {
        int count = 0;
        for (plat::win::Msg m; plat::win::PeekMessage(&m, form->Handle(), kWake, kWake, plat::win::PM_REMOVE);) ++count;
        return count;
    };
    // Empties the wakes posted by the reports above, so each case counts only its own.
    wakes();
    const struct {
        int scanner;
        int wakes;
    } cases[] = {{0, 0}, {3, 1}, {2, 1}};
    const int scanner = form->ScannerState;
    for (const auto& c : cases) {
        form->ScannerState = c.scanner;
        form->Q7SquelchedInfo(form->Q7);
        EXPECT_EQ(wakes(), c.wakes) << "scanner state " << c.scanner;
    }
    // The scanner state is put back as found.
    form->ScannerState = scanner;
}

// Minimize and restore set and clear the Minimized state of the plug-in host.
TEST_F(IdleLoop, MinimizeAndRestoreReachThePlugInHost) {
    StartPanel();
    form->ApplicationEvents1Minimize(nullptr);
    EXPECT_TRUE(form->KVR->Minimized());
    form->ApplicationEvents1Restore(nullptr);
    EXPECT_FALSE(form->KVR->Minimized());
}

} // namespace
} // namespace lxq
