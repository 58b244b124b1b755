// The front panel as a user runs it on a desktop: the program in a process of its own on an X
// server of the test's, under each window manager a Linux desktop may have (openbox and icewm,
// which follow EWMH, twm, which does not) and under none, judged by what the manager reports
// and what a user sees. One table of managers times scenarios; a manager missing from the machine
// skips its rows.

#include "app/forms/MenuWindows.h"
#include "platform/audio/WavFile.h"
#include "tests/system/SystemRig.h"
#include "tests/system/service/SlopeRecord.h"

// Last: Xlib defines macros (None, Status...) that must not reach the program's headers.
#include "tests/system/desktop/Desktop.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace lxq::systemtest {
namespace {

using namespace lxq::desktoptest;

constexpr const char* kPanelTitle = "Talvenor Q745e - #SIMU0001";
constexpr const char* kSplashTitle = "Talvenor Q745";
constexpr const char* kNoticeTitle = "LXQ745 error";


class Desktop;
struct Scenario {
    const char* name;
    bool needsManager;
    bool needsEwmh;
    std::function<void(Desktop&)> run;
    Needs needs = Needs::Nothing;
};

// Rows that do not hold yet, and why (left open, not passed over): none now.
const std::vector<OpenRow> kOpenRows = {};

class Desktop : public ::testing::TestWithParam<std::tuple<Manager, const Scenario*>> {
protected:
    void SetUp() override {
        const Manager& m = std::get<0>(GetParam());
        const Scenario& s = *std::get<1>(GetParam());
        if (const OpenRow* open = OpenRowFor(kOpenRows, m, s.name))
            GTEST_SKIP() << "open under " << open->manager << ": " << open->why;
        if (s.needsManager && !*m.program) GTEST_SKIP() << "the scenario needs a window manager";
        if (s.needsEwmh && !m.ewmh) GTEST_SKIP() << "the scenario needs an EWMH window manager";
        if (const char* why = Lacks(m, s.needs)) GTEST_SKIP() << m.program << ": " << why;
        if (*m.program && !Installed(m.program)) GTEST_SKIP() << m.program << " is not installed (scripts/deps)";
        if (server_.Name().empty()) GTEST_SKIP() << "no Xvfb to run the desktop on";
        user_.emplace(server_.Name());
        ASSERT_NE(user_->display(), nullptr);
        std::filesystem::create_directories(folder_.File("config/lxq745"));
        std::filesystem::create_directories(folder_.File("documents/Talvenor/Q745"));
        UsePlugins(BuildFolder());
        if (*m.program) StartManager();
    }

public:
    // --- the desktop ---
    const Manager& TheManager() const { return std::get<0>(GetParam()); }
    void StartManager() {
        manager_.emplace(TheManager().program, server_.Name(), folder_.Path());
        // Ready once it says so (EWMH) or, for one that does not, once it has framed a window.
        if (TheManager().ewmh) {
            ASSERT_TRUE(Eventually([&] { return user_->EwmhManagerRuns(); }, std::chrono::seconds(60)))
                << TheManager().program << " started";
        }
    }
    void StopManager() { manager_.reset(); }
    DesktopUser& User() { return *user_; }
    // The X server ends under everyone; the test's own connection goes first.
    void KillServer() {
        user_.reset();
        server_.Kill();
    }

    // --- the panel ---
    void UsePlugins(const std::string& folder) {
        std::ofstream(folder_.File("config/lxq745/settings.ini")) << "[Software\\KVR]\nSearchPath=" << folder << "\n";
    }
    void SaveStayOnTop(bool on) {
        std::ofstream(SettingsFile()) << "[Application-SIMU0001]\nStayontop=" << (on ? 1 : 0) << "\n";
    }
    void StartPanel(const std::vector<std::string>& moreArgs = {}) {
        panel_.emplace(PanelOnDesktop(server_.Name(), folder_.Path(), Wav(), moreArgs));
    }
    // The panel's main window once it shows (in the manager's frame when one runs).
    Window PanelShows() {
        Window panel = 0;
        const bool managed = manager_.has_value();
        EXPECT_TRUE(Eventually(
            [&] {
                panel = User().Find(kPanelTitle);
                return User().Viewable(panel) && (!managed || User().Managed(panel));
            },
            std::chrono::seconds(60)))
            << "the panel's window shows" << (managed ? " in a frame of the manager" : "")
            << (PanelRuns() ? "" : "; the panel ended") << "; mapped: " << User().Viewable(panel)
            << "; debug output:\n" << DebugOutput();
        return panel;
    }
    // Start-up over: the demodulator started and plays, and the panel has shown itself as its
    // start's last step. A panel still starting may yet come to the front by itself, as any
    // program's first window does.
    void PanelStarted() {
        EXPECT_TRUE(Eventually(
            [&] {
                const std::string said = DebugOutput();
                return said.find("Started ") != std::string::npos && said.find("Panel is ready") != std::string::npos &&
                       Size(Wav() + ".tmp") > 44;
            },
            std::chrono::seconds(60)))
            << DebugOutput();
    }
    bool PanelRuns() { return panel_ && !panel_->Ended(); }
    // Its exit status once it ends by itself; -1 when a signal ended it or it did not end.
    int PanelEnds() {
        std::optional<int> status;
        Eventually([&] { return (status = panel_->Ended()).has_value(); }, std::chrono::seconds(60));
        if (status) errors_ = lxq_test::ReadAll(panel_->Errors());
        return status ? lxq_test::ChildProgram::ExitCode(*status) : -1;
    }
    const std::string& PanelErrors() const { return errors_; }
    void StopPanel() {
        panel_->Signal(SIGTERM);
        EXPECT_EQ(PanelEnds(), 0) << PanelErrors();
    }

    // --- what it leaves ---
    std::string Wav() const { return folder_.File("run-audio.wav"); }
    std::string SettingsFile() const { return folder_.File("documents/Talvenor/Q745/LXQ745.ini"); }
    std::string Settings() const {
        std::stringstream text;
        text << std::ifstream(SettingsFile()).rdbuf();
        return text.str();
    }
    int Setting(const std::string& key) const {
        const std::string text = Settings();
        const auto at = text.find("\n" + key + "=");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 2);
    }
    std::string DebugOutput() const {
        std::stringstream text;
        text << std::ifstream(folder_.File("debug-output.txt")).rdbuf();
        return text.str();
    }
    std::uintmax_t Size(const std::string& path) const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        return ec ? 0 : size;
    }
    void ExpectCompleteRecording() {
        EXPECT_FALSE(std::filesystem::exists(Wav() + ".tmp")) << "the recording is completed";
        plat::audio::WavReader reader;
        EXPECT_TRUE(reader.Open(Wav())) << reader.Error();
    }

protected:
    plat::sys::test::ScopedChannelNamespace ns_{"desktop"};
    Folder folder_;
    XServer server_;
    std::optional<DesktopUser> user_;
    std::optional<WindowManager> manager_;
    DriverHost host_{"usb", "noise -125\nstation 1000000 -60 am tone=1000 depth=0.5\n", folder_};
    std::optional<lxq_test::ChildProgram> panel_;
    std::string errors_;
};

// A user's keys for a path of menu captions: the letter each caption marks, from the bar down.
std::vector<KeySym> MenuKeys(const std::array<const char*, 3>& path) {
    std::vector<KeySym> keys;
    for (const char* caption : path) {
        if (!caption) break;
        const char* amp = std::strchr(caption, '&');
        if (!amp || !std::isalpha(static_cast<unsigned char>(amp[1]))) return {};
        keys.push_back(XK_a + (std::tolower(static_cast<unsigned char>(amp[1])) - 'a'));
    }
    return keys;
}

// Chooses an item of the panel's menu from the keyboard as a user does: Alt with the bar's letter,
// then each level's letter once its menu shows.
void ChooseFromMenu(Desktop& d, Window panel, const std::array<const char*, 3>& path) {
    const std::vector<KeySym> keys = MenuKeys(path);
    ASSERT_FALSE(keys.empty()) << "each caption of the path marks a letter";
    // The keys go to the panel: an EWMH manager gives it the focus when asked; twm, whose focus
    // follows the pointer, and the bare server give it to the window under the pointer (the
    // panel's empty lower left part).
    int x = 0, y = 0;
    ASSERT_TRUE(d.User().Origin(panel, x, y));
    if (!d.User().MovePointer(x + 40, y + 430)) GTEST_SKIP() << "no XTEST library to type with";
    // A key typed while the focus is still on its way to the panel is lost, as a user's would be:
    // the menu not shown after a while, the user presses the keys again.
    // A menu is told by a window without a frame that did not show before the key, not by their
    // number: one closing meanwhile (the menu of the item chosen last, a splash) would hide the
    // new one, and the keys typed again would go to the menu that opened, not to the panel.
    const auto typeUntilTheMenuShows = [&](KeySym key, bool withAlt) {
        for (int tries = 0; tries < 12; ++tries) {
            const std::vector<Window> before = d.User().ShownUnframed();
            if (withAlt ? !d.User().Type(key, {XK_Alt_L}) : !d.User().Type(key)) return false;
            const auto aNewOneShows = [&] {
                for (Window w : d.User().ShownUnframed())
                    if (std::find(before.begin(), before.end(), w) == before.end()) return true;
                return false;
            };
            if (Eventually(aNewOneShows, std::chrono::seconds(5))) return true;
        }
        return false;
    };
    if (d.TheManager().ewmh) {
        d.User().Activate(panel);
        ASSERT_TRUE(Eventually([&] { return d.User().ManagerSaysActive(panel); })) << "the panel is active";
    }
    for (std::size_t i = 0; i + 1 < keys.size(); ++i)
        ASSERT_TRUE(typeUntilTheMenuShows(keys[i], i == 0)) << "the menu opens; debug output:\n" << d.DebugOutput();
    ASSERT_TRUE(keys.size() == 1 ? d.User().Type(keys.back(), {XK_Alt_L}) : d.User().Type(keys.back()));
}

// Every window of the panel's own that its menu opens (the program's table of them), opened from
// the keyboard as a user opens it, is owned by the panel and lies above it in the manager's
// stacking (the X server's without one), then closes by its close button; with the panel on top
// and, after "Stay on top" is chosen off, with the panel a normal window. One start of the panel.
void EachMenuWindowOpensAboveThePanel(Desktop& d) {
    d.SaveStayOnTop(true);
    StoreSlopeKnobs();      // the demodulator of the service switch checks the receiver's slope record
    d.StartPanel({"/d"}); // the "Service" menu
    const Window panel = d.PanelShows();
    d.PanelStarted();
    for (const bool onTop : {true, false}) {
        SCOPED_TRACE(onTop ? "the panel on top" : "the panel not on top");
        if (!onTop) {
            // The panel takes the next keys once the click on the item is done.
            ChooseFromMenu(d, panel, {lxq::kOptionsMenu, "Stay on &top", nullptr});
            if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
            // Mapped on top, it is let go, under a manager that pins the layer a window was
            // mapped with too (one that keeps no windows above others, i3, leaves the hint as the
            // panel mapped it).
            if (d.TheManager().ewmh && d.User().ManagerSupports("_NET_WM_STATE_ABOVE")) {
                EXPECT_TRUE(Eventually([&] { return !d.User().HasState(panel, "_NET_WM_STATE_ABOVE"); }))
                    << "the manager keeps the panel on top no more";
            }
        }
        for (const lxq::MenuWindow& w : lxq::kMenuWindows) {
            SCOPED_TRACE(std::string("the menu's ") + w.path[0] + (w.path[1] ? std::string(" > ") + w.path[1] : "") +
                         (w.path[2] ? std::string(" > ") + w.path[2] : "") + ": \"" + w.title + "\"");
            ChooseFromMenu(d, panel, w.path);
            if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
            Window shown = 0;
            ASSERT_TRUE(
                Eventually([&] { return (shown = d.User().FindShown(w.title)) != 0; }, std::chrono::seconds(60)))
                << "the window opens; debug output:\n" << d.DebugOutput();
            EXPECT_EQ(d.User().TransientFor(shown), panel) << "owned by the panel, and the manager told so";
            EXPECT_TRUE(Eventually([&] { return d.User().StackedAbove(shown, panel); })) << "above the panel";
            d.User().Close(shown);
            EXPECT_TRUE(Eventually([&] { return !d.User().Viewable(shown); }, std::chrono::seconds(60)))
                << "the close button closes it; debug output:\n" << d.DebugOutput();
        }
    }
    EXPECT_TRUE(d.PanelRuns());
    // Every request the panel made on the way was one the server took.
    EXPECT_EQ(d.DebugOutput().find("X protocol error"), std::string::npos) << d.DebugOutput();
    d.StopPanel();
}

const Scenario kScenarios[] = {
    {"StartsAndLivesWithTheDemodulatorPlaying", false, false,
     [](Desktop& d) {
         d.StartPanel();
         d.PanelShows();
         // A second of audio on its way into the file after the window showed: it plays, alive.
         const auto shown = d.Size(d.Wav() + ".tmp");
         ASSERT_TRUE(Eventually([&] { return d.Size(d.Wav() + ".tmp") > shown + 48000 * 4; }, std::chrono::seconds(60)))
             << "the demodulator plays";
         EXPECT_TRUE(d.PanelRuns());
         d.StopPanel();
     }},
    {"StartsWithoutTheDemodulatorItsNoticeAboveTheSplash", false, false,
     [](Desktop& d) {
         const std::string empty = std::filesystem::path(d.SettingsFile()).parent_path().string();
         d.UsePlugins(empty); // no plug-in there: "The demodulator failed to start."
         d.StartPanel();
         Window notice = 0;
         ASSERT_TRUE(Eventually(
             [&] {
                 notice = d.User().Find(kNoticeTitle);
                 return d.User().Viewable(notice);
             },
             std::chrono::seconds(60)))
             << "the start-up notice shows";
         const Window splash = d.User().Find(kSplashTitle);
         if (d.User().Viewable(splash)) {
             // On the screen itself: the splash has no frame, the manager does not list it.
                 EXPECT_TRUE(Eventually([&] { return d.User().OnScreenAbove(notice, splash); }))
                 << "the notice lies above the splash";
         }
         EXPECT_TRUE(d.PanelRuns());
         d.StopPanel();
     }},
    {"StayOnTopKeepsAnotherProgramsWindowBelowThePanel", true, true,
     [](Desktop& d) {
         d.SaveStayOnTop(true);
         d.StartPanel();
         const Window panel = d.PanelShows();
         EXPECT_TRUE(Eventually([&] { return d.User().HasState(panel, "_NET_WM_STATE_ABOVE"); }))
             << "the manager keeps the panel above";
         d.PanelStarted();
         const Window other = d.User().MapOtherWindow("Another program", 100, 100, 600, 400);
         ASSERT_TRUE(Eventually([&] { return d.User().Managed(other); })) << "the other window is managed";
         d.User().Activate(other);
         ASSERT_TRUE(Eventually([&] { return d.User().ManagerSaysActive(other); }))
             << "the other program's window is activated";
         EXPECT_TRUE(d.User().StackedAbove(panel, other)) << "the panel stays above the window activated later";
         d.StopPanel();
     },
     Needs::Stacking},
    {"WithoutStayOnTopAnotherProgramsWindowActivatedComesAbove", true, true,
     [](Desktop& d) {
         d.SaveStayOnTop(false);
         d.StartPanel();
         const Window panel = d.PanelShows();
         EXPECT_FALSE(d.User().HasState(panel, "_NET_WM_STATE_ABOVE"));
         d.PanelStarted();
         const Window other = d.User().MapOtherWindow("Another program", 100, 100, 600, 400);
         ASSERT_TRUE(Eventually([&] { return d.User().Managed(other); })) << "the other window is managed";
         // Activated and raised, as a task bar does it (jwm activates without raising).
         d.User().Activate(other);
         XRaiseWindow(d.User().display(), other);
         EXPECT_TRUE(Eventually([&] { return d.User().StackedAbove(other, panel); }))
             << "a panel not on top goes below the window activated later";
         d.StopPanel();
     }},
    {"TheCloseButtonClosesThePanelInOrder", false, false,
     [](Desktop& d) {
         d.StartPanel();
         const Window panel = d.PanelShows();
         ASSERT_TRUE(Eventually([&] { return d.Size(d.Wav() + ".tmp") > 44; })) << "the panel plays";
         d.User().Close(panel);
         EXPECT_EQ(d.PanelEnds(), 0) << d.PanelErrors();
         EXPECT_NE(d.Settings().find("Freq=1000000"), std::string::npos) << d.Settings();
         d.ExpectCompleteRecording();
     }},
    {"APositionSavedComesBackWithoutDriftingByTheFrame", true, false,
     [](Desktop& d) {
         int left[2] = {}, top[2] = {};
         for (int run = 0; run < 2; ++run) {
             d.StartPanel();
             d.User().Close(d.PanelShows());
             ASSERT_EQ(d.PanelEnds(), 0) << d.PanelErrors();
             left[run] = d.Setting("Left");
             top[run] = d.Setting("Top");
         }
         EXPECT_EQ(left[1], left[0]);
         EXPECT_EQ(top[1], top[0]);
     }},
    {"AManagerStartedAndStoppedUnderTheRunningPanel", true, false,
     [](Desktop& d) {
         d.StopManager();
         ASSERT_TRUE(Eventually([&] { return !d.User().EwmhManagerRuns(); }));
         d.StartPanel();
         Window panel = 0;
         ASSERT_TRUE(Eventually([&] {
             panel = d.User().Find(kPanelTitle);
             return d.User().Viewable(panel);
         }, std::chrono::seconds(60)));
         d.StartManager();
         EXPECT_TRUE(Eventually([&] { return d.User().Managed(panel); }, std::chrono::seconds(60)))
             << "the manager frames the running panel";
         d.StopManager();
         EXPECT_TRUE(Eventually([&] { return !d.User().Managed(panel) && d.User().Viewable(panel); }))
             << "the panel shows on after the manager went";
         EXPECT_TRUE(d.PanelRuns());
         d.StopPanel();
         EXPECT_NE(d.Settings().find("Freq=1000000"), std::string::npos) << d.Settings();
     }},
    {"MinimiseAndRestoreThroughTheManager", true, false,
     [](Desktop& d) {
         d.StartPanel();
         const Window panel = d.PanelShows();
         d.PanelStarted(); // its start ends by showing it: a minimise before that is undone
         d.User().Iconify(panel);
         EXPECT_TRUE(Eventually([&] { return d.User().WmState(panel) == IconicState && !d.User().Viewable(panel); }))
             << "minimised";
         d.User().Restore(panel);
         EXPECT_TRUE(Eventually([&] { return d.User().WmState(panel) == NormalState && d.User().Viewable(panel); }))
             << "restored";
         EXPECT_TRUE(d.PanelRuns());
         d.StopPanel();
     },
     Needs::Stacking},
    {"AModalDialogStaysAboveTheDemodulatorsWindowAndTakesItsClicks", false, false,
     [](Desktop& d) {
         d.SaveStayOnTop(true);
         d.StartPanel();
         const Window panel = d.PanelShows();
         int x = 0, y = 0;
         ASSERT_TRUE(d.User().Origin(panel, x, y));
         // The demodulator's "Setup" button, at the right of its mode buttons.
         if (!d.User().Click(x + 1055, y + 61)) GTEST_SKIP() << "no XTEST library to click with";
         Window setup = 0;
         ASSERT_TRUE(Eventually([&] { return d.User().Viewable(setup = d.User().Find("Q745 Demodulator Setup")); }))
             << "the demodulator's setup window opens";
         // Help > About: a modal dialog of the panel.
         d.User().Click(x + 175, y + 8);
         Window about = 0;
         for (int tries = 0; tries < 20 && !d.User().Viewable(about); ++tries) {
             d.User().Click(x + 195, y + 49);
             Eventually([&] { return d.User().Viewable(about = d.User().Find("About LX-Q712")); }, std::chrono::seconds(2));
             if (!d.User().Viewable(about)) d.User().Click(x + 175, y + 8);
         }
         ASSERT_TRUE(d.User().Viewable(about)) << "the About box opens";
         EXPECT_TRUE(Eventually([&] { return d.User().OnScreenAbove(about, setup); })) << "above the setup window";
         // A click on the setup window beside the box: the box stays above it.
         int sx = 0, sy = 0;
         ASSERT_TRUE(d.User().Origin(setup, sx, sy));
         d.User().Click(sx + 600, sy + 200);
         EXPECT_TRUE(Eventually([&] { return d.User().OnScreenAbove(about, setup); }))
             << "a click on the disabled setup window does not bury the box";
         EXPECT_TRUE(d.User().Viewable(about));
         d.StopPanel();
     }},
    {"EachWindowOfTheMenuOpensAboveThePanelThatOwnsIt", false, false, EachMenuWindowOpensAboveThePanel},
    {"AProtocolErrorGoesToTheDebugOutputAndThePanelRunsOn", false, false,
     [](Desktop& d) {
         d.StartPanel();
         const Window panel = d.PanelShows();
         // Another client destroys the panel's window: every later request on it is refused.
         XDestroyWindow(d.User().display(), panel);
         XSync(d.User().display(), False);
         EXPECT_TRUE(Eventually([&] { return d.DebugOutput().find("X protocol error: BadWindow") != std::string::npos; },
                                std::chrono::seconds(60)))
             << d.DebugOutput();
         EXPECT_NE(d.DebugOutput().find("request "), std::string::npos) << "the request named";
         EXPECT_TRUE(d.PanelRuns());
         d.StopPanel();
         EXPECT_NE(d.Settings().find("Freq=1000000"), std::string::npos) << d.Settings();
     }},
    {"TheXServerKilledEndsThePanelWithItsSettingsSaved", false, false,
     [](Desktop& d) {
         d.StartPanel();
         d.PanelShows();
         ASSERT_TRUE(Eventually([&] { return d.Size(d.Wav() + ".tmp") > 44; })) << "the panel plays";
         d.KillServer();
         EXPECT_EQ(d.PanelEnds(), 1) << "a failure, said as one: " << d.PanelErrors();
         EXPECT_NE(d.PanelErrors().find("X display was lost"), std::string::npos) << d.PanelErrors();
         EXPECT_NE(d.Settings().find("Freq=1000000"), std::string::npos) << d.Settings();
         d.ExpectCompleteRecording();
     }},
};

void PrintTo(const Scenario* s, std::ostream* out) { *out << s->name; }

TEST_P(Desktop, Scenario) { std::get<1>(GetParam())->run(*this); }

INSTANTIATE_TEST_SUITE_P(Managers, Desktop,
                         ::testing::Combine(::testing::ValuesIn(kManagers), ::testing::ValuesIn(RowsOf(kScenarios))),
                         ManagerAndScenarioName());

// Started where there is no display and no back end was asked for, the panel says so once on
// standard error: a program that plays and scans with no window to stop it by is not left silent.
TEST(PanelWithoutADisplay, SaysOnStandardErrorThatItRunsWithoutAWindow) {
    plat::sys::test::ScopedChannelNamespace ns{"no-display"};
    Folder folder;
    DriverHost host{"usb", "noise -125\n", folder};
    std::filesystem::create_directories(folder.File("config/lxq745"));
    std::ofstream(folder.File("config/lxq745/settings.ini")) << "[Software\\KVR]\nSearchPath=" << BuildFolder() << "\n";
    lxq_test::ChildSetup setup;
    setup.args = {"lxq745", "/g"}; // its debug lines say how far start-up got
    setup.output = false;
    setup.errors = true;
    setup.deathSignal = SIGKILL;
    const std::string debugOutput = folder.File("debug-output.txt");
    setup.environment = {"DISPLAY", "LXQ_WIN_BACKEND", "XDG_CONFIG_HOME=" + folder.File("config"),
                         "XDG_DOCUMENTS_DIR=" + folder.File("documents"), "LXQ745_AUDIO=null",
                         "LXQ745_DEBUG_OUTPUT=" + debugOutput};
    lxq_test::ChildProgram panel(std::move(setup));
    const auto debugText = [&] {
        std::stringstream text;
        text << std::ifstream(debugOutput).rdbuf();
        return text.str();
    };
    ASSERT_TRUE(Eventually([&] { return debugText().find("Starting ") != std::string::npos; }, std::chrono::seconds(60)))
        << debugText();
    panel.Signal(SIGTERM);
    EXPECT_EQ(panel.Wait(), 0);
    const std::string errors = lxq_test::ReadAll(panel.Errors());
    const std::string line = "lxq745: DISPLAY is not set: the panel runs without a window";
    const auto at = errors.find(line);
    EXPECT_NE(at, std::string::npos) << errors;
    EXPECT_EQ(errors.find(line, at + 1), std::string::npos) << "once: " << errors;
}

} // namespace
} // namespace lxq::systemtest
