// Road test of the front panel: the driver host runs in-process on a fresh namespace with one
// receiver; the main form starts headless, binds the API library by name, opens the receiver,
// and a frequency typed on the keyboard reaches the receiver while its level comes back to the
// panel. Time is a fake clock: the timers run as it is advanced.

#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>
#include <csignal>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "api/Lxq745Api.h"
#include "app/controls/FloatText.h"
#include "app/controls/TmyLabel.h"
#include "app/controls/TmySMeter.h"
#include "app/controls/TstFrequencyEdit.h"
#include "app/controls/TstSpeedButton.h"
#include "app/forms/TQ7form.h"
#include "app/receiver/MainThread.h"
#include "app/receiver/TmyKVRserver.h"
#include "app/controls/TstKnob.h"
#include "app/controls/TstPanel.h"
#include "app/receiver/TmyQ745.h"
#include "driver/host/BuiltInKinds.h"
#include "driver/host/Bus.h"
#include "driver/host/ChannelServer.h"
#include "driver/host/DeviceKinds.h"
#include "driver/host/ReceiverDevice.h"
#include "platform/components/TApplication.h"
#include "platform/components/THintWindow.h"
#include "platform/components/TMenuItem.h"
#include "platform/components/TMessageForm.h"
#include "platform/components/TTimer.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Module.h"
#include "platform/sys/FileUpdateLock.h"
#include "tests/platform/sys/SaveTargets.h"
#include "platform/sys/SettingsStore.h"
#include "tests/app/receiver/plugin/TestPluginState.h"
#include "platform/win/InputApi.h"
#include "platform/win/MessageApi.h"
#include "platform/win/ScreenApi.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"
#include "tests/platform/sys/TempFolder.h"
#include "tests/app/forms/FrontPanelFixture.h"
#include "tests/support/ByValue.h"

namespace lxq {
namespace {

using namespace lxq::host;
namespace win = plat::win;


TEST_F(FrontPanel, ATypedFrequencyReachesTheReceiverAndTheLevelComesBack) {
    StartHost();
    // Start the host before the panel, so the panel finds the host's receiver rather than the
    // demonstration one, as the next assertions check.
    StartPanel({"/sd"}); // no demodulator plug-in here, so no message about it
    ASSERT_FALSE(form->Quitting());
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    ASSERT_FALSE(form->Q7->Demo()) << "the host's receiver, not the demonstration one";
    const std::string serial = form->Q7->GetSerialNum();
    // The caption joins the model name, the receiver's interface letter and its serial number.
    // With letter "e" and serial 1234 it reads "Talvenor Q745e - #1234".
    EXPECT_EQ(form->Caption(), "Talvenor Q745" + form->Q7->GetInterfaceChar() + " - #" + serial);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->myFrequencyEdit1->Value(), form->Q7->GetFreq());
    EXPECT_EQ(form->FrontpanelLED1->Visible(), form->Q7->GetInterfaceChar() == "e") << "USB and serial receivers have the LED";

    ASSERT_NE(win::SetFocus(form->myFrequencyEdit1->Handle()), 0u);
    // The keys "145.5" are read in megahertz and become 145,500,000 Hz. The newline ends the
    // entry, so the panel control, the receiver object and the host all hold the new value
    // afterwards.
    Type("145.5\n");
    EXPECT_EQ(form->myFrequencyEdit1->Value(), 145'500'000);
    EXPECT_EQ(form->Q7->GetFreq(), 145'500'000);
    EXPECT_EQ(HostFrequency(), 145'500'000u) << "the driver's tuner state holds it";
    // Load the API library by name and call its exported GetFrequency with the receiver's handle.
    // This reads the frequency a third way, outside the panel's objects.
    auto api = plat::sys::Module::Load("lxq745api.dll");
    ASSERT_TRUE(api);
    auto getFrequency = reinterpret_cast<decltype(&::GetFrequency)>(api->Symbol("GetFrequency"));
    EXPECT_EQ(getFrequency(form->Q7->Handle()), 145'500'000u);

    // The level the receiver reports shows at once, then at most every 200 ms; the last one
    // read always arrives. Polled every 20 ms here so that levels come faster than shown. The
    // scale is opened wide so that no level is clamped to its ends.
    form->Q7->SetTimerInterval(1);
    form->mySMeter->SetMin(-1000);
    form->mySMeter->SetMax(1000);
    // The meter starts at -999, a level the receiver is not expected to report. The first real
    // reading then counts as a change and is recorded.
    form->mySMeter->SetPosition(-999);
    std::vector<std::int64_t> shownAt;
    double shown = form->mySMeter->Position();
    // Advance one millisecond at a time for a second. Each change of the shown position must equal
    // the receiver's level at that moment, and is stamped with the fake clock's time.
    for (int ms = 0; ms < 1000; ++ms) {
        Advance(1);
        if (form->mySMeter->Position() == shown) continue;
        shown = form->mySMeter->Position();
        EXPECT_EQ(shown, form->Q7->SignalLevel());
        shownAt.push_back(clock.NowMs());
    }
    ASSERT_GE(shownAt.size(), 1u);
    // Each gap between changes must be more than 200 ms, so each is at least 201 ms. Five gaps
    // would need 1005 ms, so at most five changes fit in the second.
    for (std::size_t i = 1; i < shownAt.size(); ++i) EXPECT_GT(shownAt[i] - shownAt[i - 1], 200);
    // Once the loop ends, the last level read must be on the meter, even if it arrived less than
    // 200 ms after the one before.
    EXPECT_EQ(form->mySMeter->Position(), form->Q7->SignalLevel());

    std::filesystem::create_directories(LXQ_SCREENSHOT_DIR);
    const std::string png = std::string(LXQ_SCREENSHOT_DIR) + "/main-form.png";
    // The screenshot is taken of the form's own window handle.
    ASSERT_TRUE(win::SaveScreenshot(png, form->Handle()));
    // More than 1000 bytes means an image was written, not an empty file.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);

    form->Close();
    // Closing the form powers the receiver down and closes it, which leaves its handle at 0.
    EXPECT_EQ(form->Q7->Handle(), 0) << "closed after powering down";
    EXPECT_FALSE(form->Visible());
}

TEST_F(FrontPanel, TheSettledFrequencyIsReported250MillisecondsAfterTheLastChange) {
    StartHost();
    StartPanel();
    ASSERT_FALSE(form->Quitting());
    // 300 ms lets start-up settle, so FreqTimer is idle before the first knob step.
    Advance(300);
    ASSERT_FALSE(form->FreqTimer->Enabled());
    const std::int64_t start = form->Q7->GetFreq();
    // A knob step starts FreqTimer, and the settled frequency goes out only when the timer fires.
    form->stKnob1UpDown(nullptr, true, 0);
    EXPECT_TRUE(form->FreqTimer->Enabled());
    Advance(200);
    // This second step comes 200 ms after the first and restarts the timer. It is still running
    // 249 ms later, 449 ms after the first step, and stopped by 251 ms. So the report follows the
    // last change, not the first.
    form->stKnob1UpDown(nullptr, true, 0);
    Advance(249);
    EXPECT_TRUE(form->FreqTimer->Enabled()) << "restarted by the second step";
    Advance(2);
    EXPECT_FALSE(form->FreqTimer->Enabled());
    // The receiver moved by two single knob steps for its mode at multiplier One, and the host's
    // tuner holds the same value.
    EXPECT_EQ(form->Q7->GetFreq(), start + 2 * KnobStepHz(form->Q7->GetMode(), 0, KnobMultiplier::One, 0));
    EXPECT_EQ(static_cast<std::int64_t>(HostFrequency()), form->Q7->GetFreq());
}

TEST_F(FrontPanel, TheSettledFrequencyGoesToTheDemodulatorTwice) {
    plat::sys::testing::TempFolder config;
    // The settings store writes under a temporary config folder for this test.
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    // SearchPath points the plug-in server at the test plug-in folder, so LoadPlugins below finds
    // the demodulator there.
    plat::sys::SettingsStore().WriteString("Software\\KVR", "SearchPath", LXQ_FORMS_PLUGIN_DIR);
    auto module = plat::sys::Module::Load(std::string(LXQ_FORMS_PLUGIN_DIR) + "/demodulator.kvr");
    ASSERT_TRUE(module);
    // The test plug-in exports testPluginState, a record of the calls it received. The test reads
    // it to see what the panel sent.
    TestPluginState& demod = *reinterpret_cast<TestPluginStateProc>(module->Symbol("testPluginState"))();
    StartHost();
    StartPanel();
    ASSERT_FALSE(form->Quitting());
    form->KVR->LoadPlugins();
    ASSERT_GT(form->KVR->StartPlugin("Q745 Demodulator"), 0);
    Advance(300);
    form->myFrequencyEdit1->SetValue(145'500'000);
    // The record is cleared after the change, so only calls made once the settle timer runs are
    // counted.
    demod.calls.clear();
    Advance(249);
    EXPECT_EQ(demod.Count(0x800), 0) << "not before 250 ms";
    Advance(2);
    std::vector<std::uint32_t> reported;
    for (const auto& c : demod.calls)
        if (c.uMsg == 0x800) reported.push_back(c.dwParam);
    // The settled frequency is reported twice: first with 0x80000000 ORed into 145,500,000, then
    // as the plain value.
    EXPECT_EQ(reported, (std::vector<std::uint32_t>{145'500'000u | 0x80000000u, 145'500'000u}));
    form->KVR->StopAll();
    // The form is freed while XDG_CONFIG_HOME still points at the temporary folder.
    form.reset();
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(FrontPanel, KnobStepsOf8333KeepThe25kHzRaster) {
    StartHost();
    StartPanel();
    ASSERT_FALSE(form->Quitting());
    form->myFrequencyEdit1->SetValue(100'000'000);
    form->myFrequencyEdit2->SetValue(8333);
    // With "S" down, the knob moves by the step in myFrequencyEdit2, here 8333 Hz.
    form->stSpeedButton49->SetDown(true); // "S": the knob turns by the step
    form->stSpeedButton49->Click();
    // Three steps of 8333 Hz from 100,000,000 end on 100,025,000, not on 100,024,999. The result
    // is held to the 25 kHz raster.
    for (int i = 0; i < 3; ++i) form->stKnob1UpDown(nullptr, true, 0);
    EXPECT_EQ(form->Q7->GetFreq(), 100'025'000);
    EXPECT_EQ(HostFrequency(), 100'025'000u);
    // One step down gives 100,016,667, which is two thirds of the 25 kHz raster above 100,000,000,
    // not 100,025,000 minus 8333.
    form->stKnob1UpDown(nullptr, false, 0);
    EXPECT_EQ(form->Q7->GetFreq(), 100'016'667);
}

TEST_F(FrontPanel, ADigitTypedOnTheKnobStartsAFrequencyEntry) {
    StartHost();
    StartPanel();
    ASSERT_FALSE(form->Quitting());
    ASSERT_NE(win::SetFocus(form->stKnob1->Handle()), 0u);
    // Typing a digit while the knob has focus opens a frequency entry. "7.05" MHz becomes
    // 7,050,000 Hz, and Enter sends it and gives the keys back to the knob.
    Type("7.05\n");
    EXPECT_EQ(form->Q7->GetFreq(), 7'050'000);
    EXPECT_EQ(HostFrequency(), 7'050'000u);
    EXPECT_EQ(win::GetFocus(), form->stKnob1->Handle()) << "the knob has the keys again";
}

TEST_F(FrontPanel, KeysOnTheKnobTuneByTheStepAndTurnIt) {
    StartHost();
    StartPanel();
    ASSERT_FALSE(form->Quitting());
    form->myFrequencyEdit1->SetValue(100'000'000);
    form->myFrequencyEdit2->SetValue(1000);
    ASSERT_NE(win::SetFocus(form->stKnob1->Handle()), 0u);
    // With a 1000 Hz step, Page Up adds one step: 100,000,000 becomes 100,001,000.
    Press(win::VK_PRIOR);
    EXPECT_EQ(form->Q7->GetFreq(), 100'001'000);
    // Shift is held only around the key press, so Page Down takes ten steps (10,000 Hz) down to
    // 99,991,000.
    win::InjectKey(win::VK_SHIFT, true);
    Press(win::VK_NEXT);
    win::InjectKey(win::VK_SHIFT, false);
    EXPECT_EQ(form->Q7->GetFreq(), 99'991'000) << "Shift: ten steps";
    // Ctrl with Page Up adds a hundred steps (100,000 Hz), taking 99,991,000 to 100,091,000.
    win::InjectKey(win::VK_CONTROL, true);
    Press(win::VK_PRIOR);
    win::InjectKey(win::VK_CONTROL, false);
    EXPECT_EQ(form->Q7->GetFreq(), 100'091'000) << "Ctrl: a hundred steps";
    EXPECT_EQ(HostFrequency(), 100'091'000u);
    const double angle = form->stKnob1->Angle();
    // The up arrow tunes by the mode's knob step at multiplier One and also turns the knob, so its
    // angle changes.
    Press(win::VK_UP);
    EXPECT_EQ(form->Q7->GetFreq(), 100'091'000 + KnobStepHz(form->Q7->GetMode(), 0, KnobMultiplier::One, 0));
    EXPECT_NE(form->stKnob1->Angle(), angle) << "the knob turned";
    const std::int32_t volume = form->Q7->GetVolume();
    // The right arrow raises the volume by one instead of tuning.
    Press(win::VK_RIGHT);
    EXPECT_EQ(form->Q7->GetVolume(), volume + 1);
}

TEST_F(FrontPanel, ARefusedFrequencyIsNamedForThreeSeconds) {
    StartHost();
    StartPanel();
    ASSERT_FALSE(form->Quitting());
    const std::int64_t tuned = form->Q7->GetFreq();
    // The entry keeps to the receiver's limits, so what was typed lies within them.
    const std::int64_t typed = tuned + 5'000;
    // The entry shows a value 5 kHz above the tuned one, as if it had been typed.
    form->ShowFrequency(typed);
    // Calling the refusal handler directly with 5,000 shows the hint in kHz: "Illegal frequency 5
    // kHz".
    form->Q7BlockedFrequency(form->Q7, 5'000);
    EXPECT_TRUE(form->FHint->Active());
    EXPECT_EQ(form->FHint->Caption(), "Illegal frequency 5 kHz");
    // The hint is still shown at 2990 ms and gone by 3010 ms. While it shows, the entry keeps the
    // typed value; afterwards it shows the tuned frequency again, which never changed.
    Advance(2990, 10);
    EXPECT_TRUE(form->FHint->Active());
    EXPECT_EQ(form->myFrequencyEdit1->Value(), typed) << "the entry stays while the hint shows";
    Advance(20, 10);
    EXPECT_FALSE(form->FHint->Active());
    EXPECT_EQ(form->myFrequencyEdit1->Value(), tuned) << "then the receiver's frequency again";
    EXPECT_EQ(form->Q7->GetFreq(), tuned);
}

TEST_F(FrontPanel, ShiftAndAltShowTheirMultiplierWhileHeldAndCtrlLocksTheButtons) {
    // No host is started here, so the demonstration receiver runs.
    StartPanel();
    ASSERT_FALSE(form->Quitting());
    form->stSpeedButton49->SetDown(true); // "S" chosen
    form->stSpeedButton49->Click();
    ASSERT_TRUE(form->stSpeedButton49->Down());
    ASSERT_NE(win::SetFocus(form->stKnob1->Handle()), 0u);
    // Each key change is followed by ProcessMessages, so the form has reacted before the next
    // check.
    const auto key = [](std::uint32_t vk, bool down) {
        win::InjectKey(vk, down);
        plat::comp::Application().ProcessMessages();
    };
    // Holding Shift puts button 48 down with multiplier Ten. Releasing it brings back the chosen
    // button 49.
    key(win::VK_SHIFT, true);
    EXPECT_TRUE(form->stSpeedButton48->Down());
    EXPECT_EQ(form->CurrentMultiplier(), KnobMultiplier::Ten);
    key(win::VK_SHIFT, false);
    EXPECT_TRUE(form->stSpeedButton49->Down()) << "the chosen one comes back";
    // Alt gives Tenth while held. On release the chosen TuningStep applies again.
    key(win::VK_MENU, true);
    EXPECT_EQ(form->CurrentMultiplier(), KnobMultiplier::Tenth);
    key(win::VK_MENU, false);
    EXPECT_EQ(form->CurrentMultiplier(), KnobMultiplier::TuningStep);
    // Ctrl disables stPanel4 while held, so its buttons cannot be changed. On release the panel is
    // enabled again.
    key(win::VK_CONTROL, true);
    EXPECT_FALSE(form->stPanel4->Enabled());
    key(win::VK_CONTROL, false);
    EXPECT_TRUE(form->stPanel4->Enabled());
}

TEST_F(FrontPanel, WithoutAHostTheDemonstrationReceiverRunsAndTheLogIsWritten) {
    // The debug output (standard error unless a file is named for it) beside the log file.
    const std::string output = dir.File("debug-output.txt");
    // LXQ745_DEBUG_OUTPUT sends the debug output to this file. It is unset right after start-up,
    // so later tests do not inherit it.
    setenv("LXQ745_DEBUG_OUTPUT", output.c_str(), 1);
    // /L gives debug level 2 and a log file named for the receiver, here Debug-DEMO.log in the
    // data folder.
    StartPanel({"/L"});
    unsetenv("LXQ745_DEBUG_OUTPUT");
    ASSERT_FALSE(form->Quitting());
    EXPECT_TRUE(form->Q7->Demo());
    EXPECT_EQ(form->Caption(), "Talvenor Q745 - **DEMO**");
    EXPECT_EQ(form->DebugLevel(), 2);
    const std::string log = form->DataFolder() + "Debug-DEMO.log";
    EXPECT_EQ(form->DebugLogFile(), log);
    EXPECT_EQ(form->DataFolder(), dir.Path() + "/Talvenor/Q745/");
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_NE(text.str().find(": Panel is ready\n"), std::string::npos) << text.str();
    // The log file holds the lines; the debug output does not repeat them.
    std::stringstream repeated;
    repeated << std::ifstream(output).rdbuf();
    // The ready line is missing from the debug output. With a log file, the lines go only to the
    // log.
    EXPECT_EQ(repeated.str().find("Panel is ready"), std::string::npos) << repeated.str();
}

TEST_F(FrontPanel, ANamedPipeAtTheLogsNameIsLeftAndTheLinesGoToTheDebugOutput) {
    const std::string output = dir.File("debug-output.txt");
    const std::string log = dir.Path() + "/Talvenor/Q745/Debug-DEMO.log";
    std::filesystem::create_directories(dir.Path() + "/Talvenor/Q745");
    // Put a FIFO at the log's path. Opening a FIFO for writing blocks until a reader opens it, so
    // a panel that finished starting did not open it that way.
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    setenv("LXQ745_DEBUG_OUTPUT", output.c_str(), 1);
    StartPanel({"/L"});
    unsetenv("LXQ745_DEBUG_OUTPUT");
    ASSERT_FALSE(form->Quitting()) << "the panel did not wait on the pipe";
    struct stat info {};
    // lstat checks the path itself rather than what it points to: it must still be a FIFO, not
    // replaced by a plain file.
    ASSERT_EQ(lstat(log.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe is left as it is";
    std::stringstream said;
    said << std::ifstream(output).rdbuf();
    // The debug output names the pipe and says where the log goes, and the panel's lines follow
    // there.
    EXPECT_NE(said.str().find(log + " is a named pipe, not a plain file; it is left as it is; not saved; the debug log goes to the debug output"),
              std::string::npos)
        << said.str();
    EXPECT_NE(said.str().find("Panel is ready"), std::string::npos) << said.str();
}

TEST_F(FrontPanel, WithTheDebugSwitchAloneTheLinesGoToTheDebugOutput) {
    const std::string output = dir.File("debug-output.txt");
    setenv("LXQ745_DEBUG_OUTPUT", output.c_str(), 1);
    // /g alone gives level 1 and no log file. Each line goes to the debug output, prefixed with
    // the receiver's name, here **DEMO**.
    StartPanel({"/g"});
    unsetenv("LXQ745_DEBUG_OUTPUT");
    EXPECT_EQ(form->DebugLevel(), 1);
    EXPECT_TRUE(form->DebugLogFile().empty()) << "no log file";
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    EXPECT_NE(text.str().find("**DEMO**: Panel is ready"), std::string::npos) << text.str();
}

TEST_F(FrontPanel, AMissingCalibrationFileIsReportedAndStartUpGoesOn) {
    // MakePanel builds the form without starting it, so the settings file can be written before
    // DoCreate reads it.
    MakePanel({"/sd"});
    std::filesystem::create_directories(dir.Path() + "/Talvenor/Q745");
    // CRLF lines, with the section for the demonstration receiver pointing CalFile at a file that
    // does not exist.
    std::ofstream(dir.Path() + "/Talvenor/Q745/LXQ745.ini") << "[Receiver-**DEMO**]\r\nCalFile=absent.cal\r\n";
    form->DoCreate();
    EXPECT_FALSE(form->Quitting());
    // Exactly one box reports the missing file, and start-up carries on.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The Calibration file is missing.\nThe S-meter will not be accurate.");
    EXPECT_EQ(boxes[0].caption, "Talvenor Q745");
    // /sd leaves no demodulator chosen.
    EXPECT_TRUE(form->DemodulatorName().empty()) << "/sd";
}

// The close box and a stop signal alike (which first cancels whatever box or menu shows): the
// refused close leaves the panel working, its boxes and menus opening as before.
TEST_F(FrontPanel, AClosingRefusedWhileAPlugInHoldsTheHost) {
    StartPanel();
    // While SetDisabled(0x2) is in force, Close is refused. SetDisabled(0) at the end lets the
    // last Close through.
    form->KVR->SetDisabled(0x2);
    for (const bool stopSignal : {false, true}) {
        SCOPED_TRACE(stopSignal ? "a stop signal" : "the close box");
        // The second round cancels modal loops first, as a stop signal would. The refused close
        // must then clear that cancel, or the box below could not run.
        if (stopSignal) plat::comp::Application().CancelModalLoops();
        form->Close();
        EXPECT_TRUE(form->Visible());
        EXPECT_NE(form->Q7->Handle(), 0);
        EXPECT_FALSE(plat::comp::Application().ModalLoopsCancelled());
        // A box that its user closes with the next message it gets.
        win::PostMessage(form->Handle(), win::WM_NULL, 0, 0);
        int asked = 0;
        EXPECT_TRUE(plat::comp::Application().RunModal([&] { return ++asked > 1; })) << "a box opens";
        EXPECT_GT(asked, 1) << "and runs until its user closes it";
    }
    form->KVR->SetDisabled(0);
    form->Close();
    EXPECT_EQ(form->Q7->Handle(), 0);
}

} // namespace
} // namespace lxq

namespace lxq {
namespace {

// The fields are set first and the checksum last, because it is computed over them. A field
// changed afterwards leaves the checksum stale.
TMemoryRecord StoredChannel(std::int32_t number, std::int64_t hz) {
    TMemoryRecord r = NewMemoryRecord();
    r.number = number;
    r.frequency = hz;
    r.checksum = MemoryChecksum(r);
    return r;
}

TEST_F(FrontPanel, SettingsAndMemoriesOutliveTheRun) {
    StartPanel();
    ASSERT_FALSE(form->Quitting());
    const std::string folder = form->DataFolder();
    EXPECT_EQ(form->MemoryFileName(), folder + "Q7memory.45m");
    ASSERT_NE(form->MemoriesByFrequency(), nullptr);
    // Records are added out of order, number 2 before 1. RebuildSortedMemories sorts the list by
    // number and also fills the by-frequency view.
    form->Memories().push_back(std::make_unique<TMemoryRecord>(StoredChannel(2, 7'100'000)));
    form->Memories().push_back(std::make_unique<TMemoryRecord>(StoredChannel(1, 145'500'000)));
    form->RebuildSortedMemories();
    EXPECT_EQ(lxq_test::ByValue(form->Memories()[0]->number), 1) << "sorted by number";
    form->Q7->SetFreq(98'300'000);
    form->myFrequencyEdit2->SetValue(12'500);
    form->stSpeedButton48->SetDown(true);
    // Setting button 48 down and calling its click handler chooses the multiplier that is saved as
    // IncrBtns=100.
    form->stSpeedButton49Click(form->stSpeedButton48);
    form->Close();
    // The file is 200 bytes for the two records, the same 100 bytes per record that the
    // memory-file menu test expects for one.
    EXPECT_EQ(std::filesystem::file_size(folder + "Q7memory.45m"), 200u);
    std::stringstream ini;
    ini << std::ifstream(folder + "LXQ745.ini").rdbuf();
    // In the CRLF ini, the frequency is saved under the demonstration receiver's section.
    EXPECT_NE(ini.str().find("[Receiver-**DEMO**]\r\nFreq=98300000\r\n"), std::string::npos) << ini.str();
    EXPECT_NE(ini.str().find("Step=12500\r\n"), std::string::npos);
    EXPECT_NE(ini.str().find("IncrBtns=100\r\n"), std::string::npos);
    EXPECT_NE(ini.str().find("Demodulator=Q745 Standard\r\n"), std::string::npos);

    form.reset();
    // After the restart with /sd, the frequency, step, multiplier and both memories come back from
    // the files. The by-frequency view puts 7,100,000 first.
    StartPanel({"/sd"});
    EXPECT_EQ(form->Q7->GetFreq(), 98'300'000);
    EXPECT_EQ(form->myFrequencyEdit2->Value(), 12'500);
    EXPECT_TRUE(form->stSpeedButton48->Down());
    ASSERT_EQ(form->Memories().size(), 2u);
    EXPECT_EQ(lxq_test::ByValue(form->MemoriesByFrequency()->front()->frequency), 7'100'000);
    form->Close();
    std::stringstream again;
    again << std::ifstream(folder + "LXQ745.ini").rdbuf();
    // /sd chose no demodulator this run, yet the saved name is written back unchanged.
    EXPECT_NE(again.str().find("Demodulator=Q745 Standard\r\n"), std::string::npos) << "kept through /sd";
}

// One damaged record or several, in the memory file or a list file: said in so many words, and
// the file kept as it was.
TEST_F(FrontPanel, DamagedRecordsAreReportedAndTheFileKept) {
    const std::string folder = dir.Path() + "/Talvenor/Q745/";
    std::filesystem::create_directories(folder);
    // Copies a record's raw bytes, the form in which the memory file stores it.
    const auto record = [](const TMemoryRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); };
    TMemoryRecord bad = StoredChannel(2, 2'000'000);
    // The frequency is changed after the checksum, so this record fails its check while the good
    // one passes.
    bad.frequency = 3'000'000; // the checksum no longer matches
    const std::string good = record(StoredChannel(1, 1'000'000));
    const struct {
        const char* file;
        std::string bytes;
        const char* told;
        std::size_t memories;
    } cases[] = {
        {"Q7memory.45m", good + record(bad), "1 damaged memory record in ", 1},
        {"Q7memory.45m", good + record(bad) + record(bad), "2 damaged memory records in ", 1},
        {"autostep.45s", "cut", "1 damaged record in ", 0}, // a record cut short at the end
    };
    // Each case starts from an empty folder and a fresh panel with no boxes, so nothing carries
    // over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder + c.file, std::ios::binary) << c.bytes;
        form.reset();
        boxes.clear();
        StartPanel();
        // The good record loads and damaged ones are dropped. "cut" is three bytes, too short for
        // a whole record, so nothing loads from it.
        EXPECT_EQ(form->Memories().size(), c.memories);
        ASSERT_FALSE(boxes.empty());
        const std::string& text = boxes[0].text;
        EXPECT_EQ(text.find(c.told), 0u) << text;
        // A count of one picks "was skipped."; any other count picks "were skipped.", after the
        // file's name.
        const bool one = std::string(c.told).rfind("1 ", 0) == 0;
        EXPECT_NE(text.find(std::string(c.file) + (one ? " was skipped." : " were skipped.")), std::string::npos) << text;
        std::stringstream kept;
        // The damaged file is kept beside the original with ".damaged" added, its bytes unchanged.
        kept << std::ifstream(folder + c.file + ".damaged", std::ios::binary).rdbuf();
        EXPECT_EQ(kept.str(), c.bytes) << "the file as it was";
    }
}

TEST_F(FrontPanel, TheMemoryFileMenuAsksBeforeItReplacesOrClears) {
    StartPanel();
    form->Memories().push_back(std::make_unique<TMemoryRecord>(StoredChannel(1, 1'000'000)));
    // An empty taken.45m, so the first name given already exists.
    std::ofstream(dir.File("taken.45m")) << "";
    std::vector<std::string> answers = {"taken", "fresh"};
    std::vector<std::string> questions;
    // AskText hands out the answers in order and cancels once they run out. Each prompt is
    // recorded.
    form->AskText = [&](const std::string&, const std::string& prompt, std::string& value) {
        questions.push_back(prompt);
        if (answers.empty()) return false;
        value = answers.front();
        answers.erase(answers.begin());
        return true;
    };
    // Each box compares yes with 0 and then lowers it. From 0, the first box gets No and yes
    // becomes -1, so it is set to 1 before a Yes is wanted.
    int yes = 0; // answers No unless told otherwise
    form->ShowMessageBox = [&](const std::string& t, const std::string&, std::uint32_t) {
        questions.push_back(t);
        return yes-- > 0 ? plat::comp::IDYES : plat::comp::IDNO;
    };
    const std::string old = form->MemoryFileName();
    // "taken" exists, so the panel asks before overwriting. No makes it ask for the name again,
    // and "fresh" is used. The old list is written to the old file: one record, 100 bytes.
    form->New1Click(nullptr);
    EXPECT_EQ(questions, (std::vector<std::string>{"Enter the name of new memory file", "Overwrite existing file ?",
                                                   "Enter the name of new memory file"}));
    EXPECT_EQ(form->MemoryFileName(), "fresh.45m");
    EXPECT_TRUE(form->Memories().empty());
    EXPECT_EQ(std::filesystem::file_size(old), 100u) << "the old list went to the old file";

    form->Memories().push_back(std::make_unique<TMemoryRecord>(StoredChannel(1, 1'000'000)));
    questions.clear();
    form->Clear1Click(nullptr);
    // Clear asks once. With No, the record stays.
    EXPECT_EQ(questions, (std::vector<std::string>{"Delete all frequencies ?"}));
    EXPECT_EQ(form->Memories().size(), 1u) << "No keeps the channels";
    yes = 1;
    form->Clear1Click(nullptr);
    EXPECT_TRUE(form->Memories().empty());
}

// A writer that keeps the file's lock (stopped, or stuck) holds the save up no longer than the
// bound: then the settings are saved without it, the file replaced whole, and the debug output
// names the lock and its holder.
TEST_F(FrontPanel, SettingsWaitForAnotherWriterNoLongerThanTheBoundThenAreSavedWithoutIt) {
    StartPanel();
    const std::string ini = form->DataFolder() + "LXQ745.ini";
    std::error_code ignored;
    // The file is removed, so finding it afterwards shows the save went ahead.
    std::filesystem::remove(ini, ignored);
    plat::sys::testing::CapturedDebugOutput debug(dir.File("debug.txt"));
    // This process holds the lock itself, so the holder named is getpid().
    plat::sys::FileUpdateLock held(ini); // another program instance is writing
    held.Lock();
    const std::int64_t before = clock.NowMs();
    form->WriteSettings();
    // Measured on the fake clock, the save waits at least kLockWaitBound and less than twice that.
    EXPECT_GE(clock.NowMs() - before, plat::sys::kLockWaitBound.count());
    EXPECT_LT(clock.NowMs() - before, 2 * plat::sys::kLockWaitBound.count());
    EXPECT_TRUE(std::filesystem::exists(ini)) << "saved without the file's lock";
    const std::string said = debug.Take();
    EXPECT_NE(said.find(ini + ": its lock is held by process " + std::to_string(::getpid())), std::string::npos) << said;
    held.Unlock();
}

// Another program that keeps the settings file's lock (stopped while it wrote) holds the panel's
// close up no longer than the bound: the panel saves without the lock, names the holder and ends.
TEST_F(FrontPanel, ItsCloseWithTheSettingsLockHeldByAnotherProgramEndsWithinTheBoundNamingIt) {
    StartPanel();
    const std::string ini = form->DataFolder() + "LXQ745.ini";
    plat::sys::testing::CapturedDebugOutput debug(dir.File("debug.txt"));
    int ready[2];
    // The pipe orders the two processes: the parent reads a byte only after the child holds the
    // lock, so Close finds the lock taken.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // The lock is never freed, and the child only pauses, so it stays held until the parent
        // kills the child.
        auto* held = new plat::sys::FileUpdateLock(ini); // kept to the end
        held->Lock();
        (void)!::write(ready[1], "h", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    const std::int64_t before = clock.NowMs();
    // Close saves the settings, and the time it waits on the child's lock is measured on the fake
    // clock.
    form->Close();
    const std::int64_t took = clock.NowMs() - before;
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The child is killed and reaped before the checks, so a failing assertion does not leave it
    // running.
    EXPECT_LT(took, 2 * plat::sys::kLockWaitBound.count());
    EXPECT_EQ(form->Q7->Handle(), 0) << "closed";
    EXPECT_TRUE(std::filesystem::exists(ini)) << "saved without the file's lock";
    const std::string said = debug.Take();
    EXPECT_NE(said.find(ini + ": its lock is held by process " + std::to_string(holder)), std::string::npos) << said;
}

TEST_F(FrontPanel, SpreadsheetFilesThatCannotBeUsedAreNamed) {
    StartPanel();
    boxes.clear();
    // Import reads a file that does not exist, and export writes into a folder that does not
    // exist. Each gives one box, in that order.
    form->ImportCSV(dir.File("absent.csv"));
    form->ExportCSV(dir.File("no/folder/out.csv"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Unable to open the CSV file !");
    EXPECT_EQ(boxes[1].text, "Unable to create the CSV file !");
    EXPECT_EQ(boxes[1].caption, "Talvenor Q745");
}

} // namespace
} // namespace lxq
