// Every reader of the order in which top-level windows lie on the screen takes the one rule:
// GetWindow's walk, the window under a point, and the window activated after the active one hides.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/HeadlessBackend.h"
#include "platform/win/InputApi.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowSystem.h"
#include "tests/platform/win/TestWindows.h"

namespace plat::win {
namespace {

using test::WindowTest;

// The screen's stacking, top first, as the window system's rule has it.
std::vector<Hwnd> RuleTopFirst() {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    std::vector<Hwnd> order = ws.StackingOrderLocked();
    return {order.rbegin(), order.rend()};
}

// GetWindow's walk over the top-level windows, top first, one window apart from the others.
std::vector<Hwnd> WalkTopFirst(Hwnd any) {
    std::vector<Hwnd> walk;
    for (Hwnd h = GetWindow(any, GW_HWNDFIRST); h != 0 && walk.size() < 64; h = GetWindow(h, GW_HWNDNEXT))
        walk.push_back(h);
    return walk;
}

// All windows lie over one point; the topmost one shown there is the top of the rule's order.
TEST_F(WindowTest, HitTestingActivationAndGetWindowFollowOneStackingRule) {
    const std::uint32_t shown = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    const Hwnd panel = test::MakeTopLevel(0, 0, 300, 200, shown);
    const Hwnd list = test::MakeTopLevel(10, 10, 200, 150, shown, panel);
    const Hwnd dialog = test::MakeTopLevel(20, 20, 200, 150, shown, panel);
    const Hwnd other = test::MakeTopLevel(30, 30, 200, 150, shown);
    const Hwnd another = test::MakeTopLevel(40, 40, 200, 150, shown);
    struct Step {
        const char* what;
        std::function<void()> act;
        Hwnd top; // the window the order must have on top afterwards
    };
    const Step steps[] = {
        {"another activated", [&] { SetActiveWindow(another); }, another},
        {"the panel activated: what it owns comes with it, in its order",
         [&] { SetActiveWindow(panel); }, dialog},
        {"the list activated", [&] { SetActiveWindow(list); }, list},
        {"the panel made top-most", [&] { SetWindowPos(panel, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         list},
        {"another activated below the top-most layer", [&] { SetActiveWindow(another); }, list},
        {"the active window hides: the top of the order takes over, the top-most layer's",
         [&] { ShowWindow(another, SW_HIDE); }, list},
        {"the list hides", [&] { ShowWindow(list, SW_HIDE); }, dialog},
        {"the dialog hides: its owner, the top that can", [&] { ShowWindow(dialog, SW_HIDE); }, panel},
        {"the panel no longer top-most, other activated",
         [&] {
             SetWindowPos(panel, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
             SetActiveWindow(other);
         },
         other},
    };
    for (const Step& step : steps) {
        step.act();
        std::vector<Hwnd> rule = RuleTopFirst();
        EXPECT_EQ(WalkTopFirst(panel), rule) << step.what;
        std::erase_if(rule, [](Hwnd h) { return !IsWindowVisible(h); });
        ASSERT_FALSE(rule.empty());
        EXPECT_EQ(rule.front(), step.top) << step.what;
        EXPECT_EQ(GetAncestor(WindowFromPoint({50, 50}), GA_ROOT), rule.front()) << step.what;
        if (std::string(step.what).find("hides") != std::string::npos) {
            EXPECT_EQ(GetActiveWindow(), rule.front()) << step.what;
        }
    }
    for (Hwnd h : {dialog, list, panel, other, another}) DestroyWindow(h);
}

// The headless screen, keeping the order of the shown windows (top first) each time the window
// system tells it of a top-level window's change or raise.
class OrderLog final : public Backend {
public:
    const char* Name() const override { return inner_.Name(); }
    bool Wait(int wakeFd, sys::Nanoseconds timeout) override { return inner_.Wait(wakeFd, timeout); }
    void TopLevelChanged(std::uint32_t) override { Note(); }
    void TopLevelRaised(std::uint32_t) override { Note(); }
    std::vector<std::vector<Hwnd>> told;

private:
    void Note() {
        std::vector<Hwnd> shown = RuleTopFirst();
        std::erase_if(shown, [](Hwnd h) { return !IsWindowVisible(h); });
        told.push_back(std::move(shown));
    }
    HeadlessBackend inner_;
};

// A hidden window shown to be active is on top in every order the screen is told, and one shown
// without activation comes back where it lay. A passing order with the first below the windows
// shown since it hid would have the display (a manager) restack those for nothing, and the request
// would reach it after whatever the user did meanwhile (minimised them all).
TEST_F(WindowTest, AWindowShownToBeActiveIsOnTopInEveryOrderTheScreenIsTold) {
    auto owned = std::make_unique<OrderLog>();
    OrderLog& log = *owned;
    WindowSystem::Instance().SetBackend(std::move(owned));
    const std::uint32_t shown = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    const Hwnd panel = test::MakeTopLevel(0, 0, 300, 200, shown);
    const Hwnd setup = test::MakeTopLevel(20, 20, 200, 150, WS_POPUP, panel); // made early, hidden
    const Hwnd list = test::MakeTopLevel(10, 10, 200, 150, shown, panel);
    SetActiveWindow(list);

    log.told.clear();
    ShowWindow(setup, SW_SHOW);
    ASSERT_FALSE(log.told.empty());
    for (const std::vector<Hwnd>& order : log.told) EXPECT_EQ(order, (std::vector<Hwnd>{setup, list, panel}));
    EXPECT_EQ(GetActiveWindow(), setup);

    ShowWindow(setup, SW_HIDE);
    SetActiveWindow(list);
    log.told.clear();
    ShowWindow(setup, SW_SHOWNOACTIVATE);
    ASSERT_FALSE(log.told.empty());
    EXPECT_EQ(log.told.back(), (std::vector<Hwnd>{list, setup, panel})) << "shown without activation, where it lay";
    EXPECT_EQ(GetActiveWindow(), list);

    for (Hwnd h : {setup, list, panel}) DestroyWindow(h);
    WindowSystem::Instance().SetBackend(std::make_unique<HeadlessBackend>());
}

// Brought to the top, an owner has the windows it owns above it in the order they had, however
// many other windows lay between them.
TEST_F(WindowTest, OwnedWindowsKeepTheirOrderWhenTheirOwnerComesUp) {
    const Hwnd owner = test::MakeTopLevel(0, 0, 100, 80, WS_POPUP | WS_VISIBLE);
    const Hwnd first = test::MakeTopLevel(0, 0, 100, 80, WS_POPUP | WS_VISIBLE, owner);
    const Hwnd second = test::MakeTopLevel(0, 0, 100, 80, WS_POPUP | WS_VISIBLE, owner);
    const Hwnd ofSecond = test::MakeTopLevel(0, 0, 100, 80, WS_POPUP | WS_VISIBLE, second);
    const Hwnd other = test::MakeTopLevel(0, 0, 100, 80, WS_POPUP | WS_VISIBLE);
    SetActiveWindow(other);
    SetActiveWindow(first); // the first owned above the second, the other window between
    ASSERT_EQ(RuleTopFirst().front(), first);
    SetActiveWindow(owner);
    EXPECT_EQ(RuleTopFirst(), (std::vector<Hwnd>{first, ofSecond, second, owner, other}));
    for (Hwnd h : {ofSecond, second, first, owner, other}) DestroyWindow(h);
}

// The display's order taken back: what a manager did (raised the owner above a window it owns, by
// a title bar or a pager) is what hit testing and activation read, until the owned window itself
// is raised; a window a modal dialog disabled never keeps the dialog below it.
TEST_F(WindowTest, TheDisplaysOrderIsTakenBackButAModalDialogStaysAboveWhatItDisabled) {
    const std::uint32_t shown = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    const Hwnd panel = test::MakeTopLevel(0, 0, 300, 200, shown);
    const Hwnd list = test::MakeTopLevel(10, 10, 200, 150, shown, panel);
    const Hwnd other = test::MakeTopLevel(400, 0, 100, 100, shown);
    SetActiveWindow(list);
    auto adopt = [](std::vector<Hwnd> bottomFirst) {
        auto& ws = WindowSystem::Instance();
        std::lock_guard lock(ws.Mutex());
        ws.AdoptScreenOrderLocked(bottomFirst);
    };
    ASSERT_EQ(RuleTopFirst().front(), list);

    adopt({other, list, panel}); // the manager raised the panel above the list
    EXPECT_EQ(RuleTopFirst(), (std::vector<Hwnd>{panel, list, other}));
    EXPECT_EQ(GetAncestor(WindowFromPoint({50, 50}), GA_ROOT), panel) << "hit testing reads what the user sees";

    EnableWindow(panel, false); // the list is a modal dialog now
    EXPECT_EQ(RuleTopFirst().front(), list) << "a modal dialog is lifted above the window it disabled";
    adopt({other, list, panel});
    EXPECT_EQ(RuleTopFirst().front(), list) << "whatever raised the disabled window";
    EnableWindow(panel, true);

    adopt({other, list, panel});
    SetActiveWindow(other);
    SetActiveWindow(panel); // a click on the panel the user brought forward
    EXPECT_EQ(RuleTopFirst(), (std::vector<Hwnd>{panel, other, list})) << "what the user buried stays so";
    SetActiveWindow(list);
    EXPECT_EQ(RuleTopFirst(), (std::vector<Hwnd>{list, panel, other})) << "until it is raised itself";
    for (Hwnd h : {list, panel, other}) DestroyWindow(h);
}

// The modal boxes a close must end first: the shown, enabled windows a disabled owner, at any
// depth, waits over, the highest first; a window of its own (a list) or one a box disabled in turn
// is none, nor is a hidden one. A plug-in's box owned by its setup window, owned in turn by a child
// of the panel, is one while the panel itself takes input.
TEST_F(WindowTest, TheModalWindowsAreThoseADisabledOwnerWaitsOver) {
    const std::uint32_t shown = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    const Hwnd panel = test::MakeTopLevel(0, 0, 300, 200, shown);
    const Hwnd list = test::MakeTopLevel(10, 10, 100, 100, shown, panel);
    const Hwnd dialog = test::MakeTopLevel(20, 20, 100, 100, shown, panel);
    const Hwnd hidden = test::MakeTopLevel(20, 20, 100, 100, WS_OVERLAPPEDWINDOW, dialog);
    EXPECT_TRUE(GetModalWindows().empty()) << "nothing waits";

    // The dialog's modal loop: every other window of the program disabled.
    EnableWindow(panel, false);
    EnableWindow(list, false);
    EXPECT_EQ(GetModalWindows(), (std::vector<Hwnd>{dialog}));

    // A message box over it, the dialog disabled in turn.
    const Hwnd box = test::MakeTopLevel(30, 30, 50, 50, shown, dialog);
    EnableWindow(dialog, false);
    EXPECT_EQ(GetModalWindows(), (std::vector<Hwnd>{box})) << "the hidden window waits over nothing";
    for (Hwnd h : {box, hidden, dialog, list}) DestroyWindow(h);
    EnableWindow(panel, true);

    // The plug-in's: its setup window is owned by the window it embeds in the panel.
    const Hwnd embedded = test::MakeChild(panel, 0, 0, 50, 50);
    const Hwnd setup = test::MakeTopLevel(40, 40, 100, 100, shown, embedded);
    const Hwnd about = test::MakeTopLevel(50, 50, 50, 50, shown, setup);
    EXPECT_TRUE(GetModalWindows().empty());
    EnableWindow(setup, false);
    EXPECT_EQ(GetModalWindows(), (std::vector<Hwnd>{about}));
    for (Hwnd h : {about, setup, panel}) DestroyWindow(h);
}

// Input goes to the top-level window the display delivered it to, hit tested inside that window
// only: the window system's own order may not know yet what a manager raised. A press on a window
// a modal dialog disabled brings the dialog forward.
TEST_F(WindowTest, InputGoesToTheWindowTheDisplayDeliveredItTo) {
    const std::uint32_t shown = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    const Hwnd panel = test::MakeTopLevel(0, 0, 300, 200, shown);
    const Hwnd list = test::MakeTopLevel(10, 10, 200, 150, shown, panel);
    const Hwnd other = test::MakeTopLevel(500, 0, 100, 100, shown);
    test::Pump();
    ASSERT_EQ(GetAncestor(WindowFromPoint({100, 100}), GA_ROOT), list);
    auto& log = test::Recorder::Get();
    auto presses = [&](Hwnd h) { return log.Messages(h, {WM_LBUTTONDOWN, WM_MOUSEWHEEL}).size(); };
    log.Clear();
    struct Case {
        const char* what;
        std::function<void()> act;
        Hwnd gets;
    };
    const Case cases[] = {
        {"a press delivered to the panel",
         [&] {
             InjectMouseButton({100, 100}, MouseButton::Left, true, panel);
             InjectMouseButton({100, 100}, MouseButton::Left, false, panel);
         },
         panel},
        {"the wheel delivered to the panel", [&] { InjectMouseWheel({100, 100}, WHEEL_DELTA, panel); }, panel},
        {"a press delivered to the list", [&] { InjectMouseButton({100, 100}, MouseButton::Left, true, list); }, list},
    };
    for (const Case& c : cases) {
        const auto before = presses(c.gets);
        c.act();
        test::Pump();
        EXPECT_EQ(presses(c.gets), before + 1) << c.what;
        InjectMouseButton({100, 100}, MouseButton::Left, false, c.gets);
        test::Pump();
    }
    // Outside the window it was delivered to (a button held since a press elsewhere): nobody's.
    const auto before = presses(0);
    InjectMouseButton({550, 50}, MouseButton::Left, true, panel);
    test::Pump();
    EXPECT_EQ(presses(0), before) << "a point outside the window delivered to";
    InjectMouseButton({550, 50}, MouseButton::Left, false, panel);

    SetActiveWindow(other);
    EnableWindow(panel, false);
    const auto panelBefore = presses(panel);
    InjectMouseButton({250, 180}, MouseButton::Left, true, panel);
    InjectMouseButton({250, 180}, MouseButton::Left, false, panel);
    test::Pump();
    EXPECT_EQ(presses(panel), panelBefore) << "the disabled panel takes no press";
    EXPECT_EQ(GetActiveWindow(), list) << "the press brings the modal dialog forward";
    EnableWindow(panel, true);
    for (Hwnd h : {list, panel, other}) DestroyWindow(h);
}

} // namespace
} // namespace plat::win
