// Every window the panel and its demodulator open, with Options > Stay on top off and on, on a
// real X server with no window manager: each lies above the panel when it opens, after a click on
// the panel, and after it is chosen again, as the X server stacks them. The dialogs are checked
// from inside their own modal loops, as a user meets them; the forms' list is the program's own,
// so that a form added to the panel without a row here fails the test.

#include "tests/system/FrontPanelRig.h"
#include "tests/system/PluginWindows.h"
#include "tests/system/service/SlopeRecord.h"

#include "app/forms/TAboutForm.h"
#include "app/forms/TAutostepForm.h"
#include "app/forms/TDebugForm.h"
#include "app/forms/TDiscForm.h"
#include "app/forms/TExclusionForm.h"
#include "app/forms/TExclusionsForm.h"
#include "app/forms/TGroupForm.h"
#include "app/forms/TLEDform.h"
#include "app/forms/TMemoryForm.h"
#include "app/forms/TNewRangeForm.h"
#include "app/forms/TNewStepForm.h"
#include "app/forms/TOffsetForm.h"
#include "app/forms/TRangesForm.h"
#include "app/forms/TRecallForm.h"
#include "app/forms/TScanSetForm.h"
#include "app/controls/TmyIntEdit.h"
#include "app/controls/TstSpeedButton.h"
#include "platform/components/HiddenWindow.h"
#include "platform/components/TButton.h"
#include "platform/components/TMenuItem.h"
#include "platform/win/BackendChoice.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/WindowSystem.h"

// Last: Xlib defines macros (None, Status...) that must not reach the program's headers.
#include "tests/system/service/XScreen.h"

#include <functional>
#include <set>
#include <typeinfo>

namespace lxq::systemtest {
namespace {

namespace win = plat::win;
using plat::comp::TCustomForm;

class StayOnTop : public FrontPanelSystem, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (screen_.Name().empty()) GTEST_SKIP() << "no Xvfb to show the panel on";
        if (!user_.Open(screen_.Name())) GTEST_SKIP() << "no X connection or XTEST library to click with";
        setenv("DISPLAY", screen_.Name().c_str(), 1);
        setenv("LXQ_WIN_BACKEND", "x11", 1);
        ASSERT_EQ(win::StartBackend(true), win::BackendKind::X11);
        probeWindow_ = plat::comp::AllocateHWnd([this](plat::comp::TMessage& m) {
            if (m.Msg == kProbe) Probe();
        });
    }
    void TearDown() override {
        if (probeWindow_) plat::comp::DeallocateHWnd(probeWindow_);
        if (form) form->KVR->StopAll();
        form.reset();
        win::WindowSystem::Instance().SetBackend(std::make_unique<win::HeadlessBackend>());
        unsetenv("LXQ_WIN_BACKEND");
    }

    void HostReady() override { StoreSlopeKnobs(); }

    void StartPanel() {
        Start("usb", "noise -60\n", {"/d"}); // the service switch: the "Service" menu, the slope panel
        plat::comp::Application().SetMainForm(form.get());
        form->Show();
        Run(200);
        panel_ = form->Handle();
        panelTitle_ = win::GetWindowText(panel_);
    }

    // --- code run from the program's message loop once a window shows: inside a dialog's modal
    // loop when the dialog is modal. The newest waits first; one that does not show yet waits on.
    static constexpr std::uint32_t kProbe = 0x8000 + 0x3A1;
    struct Waiting {
        std::function<bool()> shows;
        std::function<void()> then;
    };
    void WhenShown(std::function<bool()> shows, std::function<void()> then) {
        waiting_.push_back({std::move(shows), std::move(then)});
        win::PostMessage(probeWindow_, kProbe, 0, 0);
    }
    void Probe() {
        if (waiting_.empty()) return;
        if (!waiting_.back().shows()) {
            win::PostMessage(probeWindow_, kProbe, 0, 0);
            return;
        }
        Waiting w = std::move(waiting_.back());
        waiting_.pop_back();
        w.then();
    }

    // --- the user's hands ---
    void ClickScreen(int x, int y) {
        user_.Click(x, y);
        Run(150);
    }
    void ClickControl(plat::comp::TControl& c) {
        const plat::comp::TPoint at = c.ClientToScreen({c.Width() / 2, c.Height() / 2});
        ClickScreen(at.x, at.y);
    }
    void ClickWindow(win::Hwnd hwnd, int x, int y) {
        win::Point at{x, y};
        win::ClientToScreen(hwnd, &at);
        ClickScreen(at.x, at.y);
    }
    void ClickTitle(const std::string& title) {
        int x = 0, y = 0;
        if (!user_.TitlePoint(title, x, y)) {
            ADD_FAILURE() << "no part of the title of " << title << " shows";
            return;
        }
        ClickScreen(x, y);
    }

    // A click on the panel where nothing covers it and nothing happens but its coming to the
    // front: the memory number or the frequency.
    void ClickPanel(bool draggedAside = false) {
        for (plat::comp::TControl* c : {static_cast<plat::comp::TControl*>(form->myIntEdit1),
                                        static_cast<plat::comp::TControl*>(form->myFrequencyEdit1)}) {
            const plat::comp::TPoint at = c->ClientToScreen({c->Width() / 2, c->Height() / 2});
            if (user_.TitleAt(at.x, at.y) != panelTitle_) continue;
            ClickScreen(at.x, at.y);
            return;
        }
        // Covered: the window over the memory number is dragged aside, below the panel, as a user
        // would, and the click tried again.
        if (draggedAside) {
            ADD_FAILURE() << "the memory number and the frequency are covered";
            return;
        }
        const plat::comp::TPoint at = form->myIntEdit1->ClientToScreen({form->myIntEdit1->Width() / 2, 0});
        const win::Hwnd over = win::GetAncestor(win::WindowFromPoint({at.x, at.y}), win::GA_ROOT);
        win::Rect panel{};
        win::GetWindowRect(panel_, &panel);
        win::SetWindowPos(over, 0, at.x, panel.bottom + 4, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        Run(100);
        ClickPanel(true);
    }

    // The shown top-level window whose title holds `part`, or 0.
    win::Hwnd TopLevelHolding(const std::string& part) {
        for (win::Hwnd h = win::GetWindow(panel_, win::GW_HWNDFIRST); h != 0; h = win::GetWindow(h, win::GW_HWNDNEXT))
            if (win::IsWindowVisible(h) && win::GetWindowText(h).find(part) != std::string::npos) return h;
        return 0;
    }
    static bool FormShows(TCustomForm* f) { return f->HandleAllocated() && win::IsWindowVisible(f->Handle()); }

    // One window of the panel or the demodulator, as the user opens, chooses again and closes it.
    struct Row {
        const char* what;
        TCustomForm* form;               // a form of the panel; null for the demodulator's windows
        std::string titlePart;           // the demodulator's: a part of the title
        std::function<void()> open;      // as the user opens it (through the windows it opens from)
        std::function<void()> again;     // as the user chooses it again; empty: a click on its title
        std::function<void()> close;     // empty: as its close box closes it
    };

    win::Hwnd HwndOf(const Row& r) { return r.form ? (FormShows(r.form) ? r.form->Handle() : 0) : TopLevelHolding(r.titlePart); }

    // Above the panel, as the X server stacks them.
    void ExpectAbovePanel(const std::string& title, const char* when, const Row& r) {
        const int level = user_.Level(title), panel = user_.Level(panelTitle_);
        EXPECT_GE(level, 0) << r.what << " shows " << when;
        EXPECT_GT(level, panel) << r.what << " (" << title << ") above the panel " << when;
    }

    // Opens the row's window, checks it while it shows, closes it.
    void Check(const Row& r) {
        SCOPED_TRACE(r.what);
        bool checked = false;
        WhenShown([&] { return HwndOf(r) != 0; },
                  [&] {
                      const win::Hwnd hwnd = HwndOf(r);
                      Run(100); // painted and mapped
                      const std::string title = win::GetWindowText(hwnd);
                      ExpectAbovePanel(title, "when it opens", r);
                      EXPECT_EQ(user_.TopTitle(), title) << r.what << " opens in front";
                      // A click on the panel: it comes to the front, its windows above it.
                      ClickPanel();
                      ExpectAbovePanel(title, "after a click on the panel", r);
                      if (r.again) r.again();
                      else ClickTitle(title);
                      ExpectAbovePanel(title, "chosen again", r);
                      EXPECT_EQ(user_.TopTitle(), title) << r.what << " in front when chosen again";
                      if (r.close) r.close();
                      else if (r.form) r.form->Close();
                      else win::PostMessage(hwnd, win::WM_CLOSE, 0, 0);
                      checked = true;
                  });
        r.open();
        Run(5'000, [&] { return checked; });
        EXPECT_TRUE(checked) << r.what << " never showed";
        if (!checked) waiting_.clear();
        Run(100);
    }

    // Opens a window inside another one that opens first (a dialog of a dialog).
    std::function<void()> Inside(TCustomForm* outer, std::function<void()> openOuter, std::function<void()> openInner) {
        return [this, outer, openOuter, openInner] {
            WhenShown([outer] { return FormShows(outer); },
                      [outer, openInner] {
                          openInner();
                          outer->Close();
                      });
            openOuter();
        };
    }

    VirtualScreen screen_;
    XUser user_;
    win::Hwnd probeWindow_ = 0;
    std::vector<Waiting> waiting_;
    win::Hwnd panel_ = 0;
    std::string panelTitle_;
};

TEST_P(StayOnTop, EveryWindowOfThePanelStaysAboveIt) {
    StartPanel();
    if (GetParam()) {
        form->Stayontop1->Click();
        Run(100);
    }
    ASSERT_EQ((win::GetWindowLongPtr(panel_, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST) != 0, GetParam());

    TQ7form& p = *form;
    const win::Hwnd demod = p.EmbeddedDemodulator();
    const auto menu = [this](plat::comp::TMenuItem* item) { return [this, item] { item->Click(); }; };
    const auto scanSettings = menu(p.Scanning1);
    const auto setupButton = [this, demod] { ClickWindow(demod, 265 + 25, 28 + 10); };
    const std::vector<Row> rows = {
        {"store", p.MemoryForm, {}, [&] { ClickControl(*p.stSpeedButton12); }, {}, {}},
        {"recall list", p.RecallForm, {}, [&] { ClickControl(*p.stSpeedButton15); },
         [&] { ClickControl(*p.stSpeedButton15); }, {}},
        {"service", p.DebugForm, {}, menu(p.Debug1), menu(p.Debug1), {}},
        {"scan settings", p.ScanSetForm, {}, scanSettings, {}, {}},
        {"ranges", p.RangesForm, {}, Inside(p.ScanSetForm, scanSettings, [&] { ClickControl(*p.ScanSetForm->RangesButton); }), {}, {}},
        {"groups", p.GroupForm, {}, Inside(p.ScanSetForm, scanSettings, [&] { ClickControl(*p.ScanSetForm->GroupsButton); }), {}, {}},
        {"exclusions", p.ExclusionsForm, {}, Inside(p.ScanSetForm, scanSettings, [&] { ClickControl(*p.ScanSetForm->ExclusionsButton); }), {}, {}},
        {"new range", p.RangesForm->NewRangeForm, {},
         Inside(p.RangesForm, Inside(p.ScanSetForm, scanSettings, [&] { ClickControl(*p.ScanSetForm->RangesButton); }),
                [&] { ClickControl(*p.RangesForm->NewButton); }),
         {}, {}},
        {"exclusion", p.ExclusionsForm->ExclusionForm, {},
         Inside(p.ExclusionsForm, Inside(p.ScanSetForm, scanSettings, [&] { ClickControl(*p.ScanSetForm->ExclusionsButton); }),
                [&] { ClickControl(*p.ExclusionsForm->stSpeedButton1); }),
         {}, {}},
        {"auto-step list", p.AutostepForm, {}, menu(p.Autostepping1), {}, {}},
        {"auto-step range", p.AutostepForm->NewStepForm, {},
         Inside(p.AutostepForm, menu(p.Autostepping1), [&] { ClickControl(*p.AutostepForm->NewButton); }), {}, {}},
        {"about", p.AboutForm, {}, menu(p.About1), {}, {}},
        {"front panel LED", p.LEDform, {}, menu(p.FrontpanelLED1), {}, {}},
        {"display offset", p.OffsetForm, {}, menu(p.Displayoffset1), {}, {}},
        {"slope panel", nullptr, "IF spectrum slope compensation", [] {}, {}, [] {}},
        {"demodulator setup", nullptr, "Q745 Demodulator Setup", setupButton, {}, setupButton},
        {"demodulator study", nullptr, "Demodulator Structure",
         [&] {
             setupButton();
             const win::Hwnd setup = TopLevelHolding("Q745 Demodulator Setup");
             win::Rect r{};
             win::GetClientRect(setup, &r);
             ClickWindow(setup, 262 + (r.right - 266) - 126 + 60, 26 + 279 + 16);
         },
         {}, {}},
        // The notice ends as a reconnection ends it: the panel goes on.
        {"disconnection notice", p.DiscForm, {}, [&] { p.Q7Disconnect(p.Q7); }, {},
         [&] { p.DiscForm->SetModalResult(plat::comp::mrOk); }},
    };
    for (const Row& r : rows) Check(r);

    // Every form of the program has its row, or opens only from a dialog that has one.
    std::set<const TCustomForm*> checked;
    for (const Row& r : rows) checked.insert(r.form);
    for (const TCustomForm* f : plat::comp::Application().Forms()) {
        if (f == form.get() || checked.count(f)) continue;
        ADD_FAILURE() << "no row for the form " << typeid(*f).name() << " \"" << f->Caption() << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(PanelWindows, StayOnTop, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "StayOnTopOn" : "StayOnTopOff"; });

} // namespace
} // namespace lxq::systemtest
