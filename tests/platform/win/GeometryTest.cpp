/*
 * Tests the window manager's geometry and stacking through its Win32-style calls: where nested
 * children land on screen, which messages a move or resize sends, which window a point hits, how
 * reparenting and ownership tie windows together, and how owned windows follow their owner in the
 * z-order and the top-most layer. Each test runs under the WindowTest fixture, builds its windows
 * with test::MakeTopLevel and test::MakeChild, and ends by destroying its top window so that
 * children and owned windows go with it. Recorder collects the messages that reach windows, and
 * tests clear it before the step they measure so that creation messages do not count.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/win/InputApi.h"
#include "tests/platform/win/TestWindows.h"

namespace plat::win {
namespace {

using test::Recorder;
using test::WindowTest;

TEST_F(WindowTest, NestedChildCoordinatesAddUpThroughBorders) {
    const Hwnd top = test::MakeTopLevel(100, 50, 300, 200, WS_POPUP | WS_VISIBLE | WS_BORDER);
    const Hwnd panel = test::MakeChild(top, 10, 20, 150, 100, WS_CHILD | WS_VISIBLE | WS_BORDER);
    const Hwnd inner = test::MakeChild(panel, 5, 6, 40, 30);
    Rect r;
    ASSERT_TRUE(GetClientRect(panel, &r));
    EXPECT_EQ(r, (Rect{0, 0, 148, 98})) << "one-pixel border on each side";
    ASSERT_TRUE(GetWindowRect(inner, &r));
    // top's client at (101, 51); panel at +10,+20 and its client one more pixel in.
    EXPECT_EQ(r, (Rect{117, 78, 157, 108}));
    Point p{0, 0};
    ClientToScreen(inner, &p);
    EXPECT_EQ(p, (Point{117, 78}));
    Point q{117, 78};
    // Source window 0 means screen coordinates. Mapping into panel subtracts panel's client origin
    // (112, 72): 117 - 112 = 5 and 78 - 72 = 6, so the result is inner's offset within panel.
    MapWindowPoints(0, panel, &q, 1);
    EXPECT_EQ(q, (Point{5, 6}));
    // (120, 80) lies inside inner's rect (117..157, 78..108), the deepest window that covers it.
    EXPECT_EQ(WindowFromPoint({120, 80}), inner);
    EXPECT_EQ(WindowFromPoint({112, 72}), panel) << "panel border";
    // The point is in top's client coordinates: (15, 25) falls within panel's rect (10..160,
    // 20..120) relative to that client.
    EXPECT_EQ(ChildWindowFromPoint(top, {15, 25}), panel);
    DestroyWindow(top);
}

TEST_F(WindowTest, MoveReportsPositionAndSizeOnlyWhenTheyChange) {
    const Hwnd top = test::MakeTopLevel(0, 0, 200, 200);
    const Hwnd child = test::MakeChild(top, 10, 10, 50, 50);
    // Cleared after creation, so only the move's own messages are compared.
    Recorder::Get().Clear();
    // Only x changes (10 to 20) and the size stays 50x50, so among the filtered messages WM_MOVE
    // comes but WM_SIZE does not.
    MoveWindow(child, 20, 10, 50, 50, true);
    EXPECT_EQ(Recorder::Get().Messages(child, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
              (std::vector<std::uint32_t>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
    Recorder::Get().Clear();
    // SWP_NOMOVE keeps the earlier position (20, 10), so 70x30 gives the rect (20, 10, 90, 40)
    // checked below. WM_SIZE packs the width in the low word of lParam and the height in the high
    // word.
    SetWindowPos(child, 0, 0, 0, 70, 30, SWP_NOMOVE | SWP_NOZORDER);
    const auto log = Recorder::Get().Log();
    auto size = std::find_if(log.begin(), log.end(), [](const auto& r) { return r.msg == WM_SIZE; });
    ASSERT_NE(size, log.end());
    EXPECT_EQ(LoWord(static_cast<std::uintptr_t>(size->lParam)), 70);
    EXPECT_EQ(HiWord(static_cast<std::uintptr_t>(size->lParam)), 30);
    Rect r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r, (Rect{20, 10, 90, 40}));
    DestroyWindow(top);
}

TEST_F(WindowTest, ZOrderDecidesWhichSiblingIsHit) {
    const Hwnd top = test::MakeTopLevel(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
    const Hwnd a = test::MakeChild(top, 0, 0, 100, 100);
    const Hwnd b = test::MakeChild(top, 50, 50, 100, 100);
    // Both a (0..100) and b (50..150) cover (60, 60), so only their stacking order decides the
    // hit.
    EXPECT_EQ(WindowFromPoint({60, 60}), b) << "created later, on top";
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint({60, 60}), a);
    // GW_CHILD gives the topmost child, and GW_HWNDNEXT steps down the order, so a raised first
    // then b.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    // Passing b as the insert-after window places a directly below b.
    SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint({60, 60}), b) << "a placed below b";
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(WindowFromPoint({60, 60}), a) << "hidden windows are not hit";
    // With b hidden and a disabled, no child takes the point and it falls to top.
    EnableWindow(a, false);
    EXPECT_EQ(WindowFromPoint({60, 60}), top) << "a disabled child lets the point through to its parent";
    DestroyWindow(top);
}

TEST_F(WindowTest, ReparentingEmbedsATopLevelWindowAndBack) {
    // The plug-in's top-level window is moved into a panel of the host's form.
    const Hwnd form = test::MakeTopLevel(100, 100, 400, 300, WS_POPUP | WS_VISIBLE);
    const Hwnd panel = test::MakeChild(form, 20, 30, 200, 150);
    const Hwnd plugin = test::MakeTopLevel(500, 500, 120, 80, WS_POPUP | WS_VISIBLE);
    const Hwnd pluginButton = test::MakeChild(plugin, 10, 10, 30, 20);
    // SetParent returns the previous parent, which is 0 for a top-level window. Moving the window
    // into a parent swaps WS_POPUP for WS_CHILD in its style.
    EXPECT_EQ(SetParent(plugin, panel), 0u);
    EXPECT_EQ(GetParent(plugin), panel);
    EXPECT_NE(GetWindowLongPtr(plugin, GWL_STYLE) & WS_CHILD, 0);
    EXPECT_EQ(GetWindowLongPtr(plugin, GWL_STYLE) & WS_POPUP, 0);
    // Form's client starts at (100, 100) since it has no border; panel adds (20, 30), plugin sits
    // at panel's origin, and the button adds (10, 10): (130, 140), and 30x20 gives (160, 160).
    SetWindowPos(plugin, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Rect r;
    GetWindowRect(pluginButton, &r);
    EXPECT_EQ(r, (Rect{130, 140, 160, 160}));
    EXPECT_EQ(WindowFromPoint({135, 145}), pluginButton);
    EXPECT_EQ(GetAncestor(pluginButton, GA_ROOT), form);
    EXPECT_TRUE(IsChild(form, pluginButton));

    // Panel does have a parent, so the 0 returned here marks a refused call; neither form nor
    // panel may end up inside itself.
    EXPECT_EQ(SetParent(form, pluginButton), 0u) << "a window cannot go inside its own descendant";
    EXPECT_EQ(SetParent(panel, panel), 0u);

    // Parent 0 takes plugin back to top level, and the call returns the panel it left.
    EXPECT_EQ(SetParent(plugin, 0), panel);
    EXPECT_EQ(GetAncestor(plugin, GA_PARENT), 0u);
    EXPECT_FALSE(IsChild(form, pluginButton));
    DestroyWindow(form);
    EXPECT_TRUE(IsWindow(plugin)) << "taken out again before the form went";
    DestroyWindow(plugin);
}

TEST_F(WindowTest, ReparentedWindowDiesWithItsNewParent) {
    const Hwnd form = test::MakeTopLevel();
    const Hwnd plugin = test::MakeTopLevel();
    // The plugin's parent is now form, so form's destruction takes it along.
    SetParent(plugin, form);
    DestroyWindow(form);
    EXPECT_FALSE(IsWindow(plugin));
}

TEST_F(WindowTest, ControlCalculatesItsOwnFrameAndHitTestFollows) {
    WindowClass cls;
    cls.name = "OwnFrame";
    cls.proc = [](Hwnd h, std::uint32_t msg, WParam w, LParam l) -> LResult {
        // The proposed rect shrinks by 3 on the left and right and by 2 on the top and bottom: the
        // 50x20 window gets a 44x16 client.
        if (msg == WM_NCCALCSIZE) {
            auto* rect = reinterpret_cast<Rect*>(l);
            rect->left += 3;
            rect->top += 2;
            rect->right -= 3;
            rect->bottom -= 2;
            return 0;
        }
        return DefWindowProc(h, msg, w, l);
    };
    ASSERT_TRUE(RegisterClass(cls));
    const Hwnd top = test::MakeTopLevel(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
    const Hwnd edit = CreateWindowEx(0, "OwnFrame", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, top, 0, 0);
    Rect r;
    GetClientRect(edit, &r);
    EXPECT_EQ(r, (Rect{0, 0, 44, 16}));
    // Hit-test points are in screen coordinates. Edit spans (10, 10)-(60, 30) because top sits at
    // the origin with no border. (11, 11) lies in the 3x2 frame, (14, 13) lies in the client that
    // starts at (13, 12), and (100, 100) lies outside.
    EXPECT_EQ(SendMessage(edit, WM_NCHITTEST, 0, MakeLParam(11, 11)), HTBORDER);
    EXPECT_EQ(SendMessage(edit, WM_NCHITTEST, 0, MakeLParam(14, 13)), HTCLIENT);
    EXPECT_EQ(SendMessage(edit, WM_NCHITTEST, 0, MakeLParam(100, 100)), HTNOWHERE);
    DestroyWindow(top);
    UnregisterClass("OwnFrame");
}

TEST_F(WindowTest, SizableFrameAnswersItsResizeZones) {
    const Hwnd child = [] {
        const Hwnd top = test::MakeTopLevel(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
        return test::MakeChild(top, 0, 0, 100, 100, WS_CHILD | WS_VISIBLE | WS_THICKFRAME);
    }();
    struct Case {
        Point p;
        LResult hit;
    };
    // The child sits at (0, 0) in a borderless top at the origin, so screen points equal child
    // points. Near each corner and edge of the 100x100 window is a resize zone, and the middle is
    // client.
    const Case cases[] = {{{1, 1}, HTTOPLEFT},   {{98, 1}, HTTOPRIGHT}, {{1, 98}, HTBOTTOMLEFT},
                          {{98, 98}, HTBOTTOMRIGHT}, {{1, 50}, HTLEFT},    {{98, 50}, HTRIGHT},
                          {{50, 1}, HTTOP},       {{50, 98}, HTBOTTOM},  {{50, 50}, HTCLIENT}};
    for (const auto& c : cases)
        EXPECT_EQ(SendMessage(child, WM_NCHITTEST, 0, MakeLParam(c.p.x, c.p.y)), c.hit) << c.p.x << "," << c.p.y;
    // Top was local to the lambda, so it is reached again as the child's root.
    DestroyWindow(GetAncestor(child, GA_ROOT));
}

TEST_F(WindowTest, MinimisingHidesOwnedWindowsAndRestoringBringsThemBack) {
    const Hwnd owner = test::MakeTopLevel(0, 0, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    const Hwnd popup = test::MakeTopLevel(10, 10, 50, 50, WS_POPUP | WS_VISIBLE, owner);
    // Created without WS_VISIBLE; restoring the owner must not show it.
    const Hwnd hiddenPopup = test::MakeTopLevel(10, 10, 50, 50, WS_POPUP, owner);
    ShowWindow(owner, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(owner));
    EXPECT_FALSE(IsWindowVisible(popup));
    ShowWindow(owner, SW_RESTORE);
    EXPECT_FALSE(IsIconic(owner));
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_FALSE(IsWindowVisible(hiddenPopup)) << "was hidden before and stays so";
    ShowWindow(owner, SW_MAXIMIZE);
    Rect r;
    GetWindowRect(owner, &r);
    EXPECT_EQ(r.Width(), GetSystemMetrics(SM_CXSCREEN));
    // Restoring after a maximise brings back the rect the window had before.
    ShowWindow(owner, SW_RESTORE);
    GetWindowRect(owner, &r);
    EXPECT_EQ(r, (Rect{0, 0, 100, 100}));
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
}

// Owned windows stay above their owner whichever way it comes to the top: activated (a click),
// or shown again while it shows. One table over the ways a window comes to be owned: made owned,
// made by a window embedded afterwards, owned by an owned window, and owned later (GWLP_HWNDPARENT).
TEST_F(WindowTest, OwnedWindowsStayAboveTheirOwner) {
    const Hwnd main = test::MakeTopLevel(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    const Hwnd plugin = test::MakeTopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    const Hwnd direct = test::MakeTopLevel(10, 10, 50, 50, WS_POPUP | WS_VISIBLE, main);
    const Hwnd viaPlugin = test::MakeTopLevel(20, 20, 50, 50, WS_POPUP | WS_VISIBLE, plugin);
    // ViaPlugin was made owned by plugin before plugin was embedded in main; the test checks that
    // it still follows main.
    ASSERT_EQ(SetParent(plugin, main), 0u);
    const Hwnd ofOwned = test::MakeTopLevel(30, 30, 50, 50, WS_POPUP | WS_VISIBLE, direct);
    const Hwnd later = test::MakeTopLevel(40, 40, 50, 50, WS_POPUP | WS_VISIBLE);
    // On a top-level window GWLP_HWNDPARENT sets the owner; the call returns the previous owner,
    // 0.
    EXPECT_EQ(SetWindowLongPtr(later, GWLP_HWNDPARENT, static_cast<LParam>(main)), 0);
    EXPECT_EQ(GetWindowLongPtr(later, GWLP_HWNDPARENT), static_cast<LParam>(main));
    // Later is owned by main, so main owning later would close a loop; the call returns 0 and main
    // keeps no owner.
    EXPECT_EQ(SetWindowLongPtr(main, GWLP_HWNDPARENT, static_cast<LParam>(later)), 0)
        << "no window comes to own itself";
    EXPECT_EQ(GetWindowLongPtr(main, GWLP_HWNDPARENT), 0);
    const Hwnd other = test::MakeTopLevel(50, 50, 50, 50, WS_POPUP | WS_VISIBLE);
    // Walks the top-level z-order from the top and reports which of the two windows comes first;
    // it is false when neither is found.
    const auto above = [&](Hwnd upper, Hwnd lower) {
        // GW_HWNDFIRST is the top of the z-order.
        for (Hwnd h = GetWindow(main, GW_HWNDFIRST); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
            if (h == upper) return true;
            if (h == lower) return false;
        }
        return false;
    };
    const std::pair<const char*, std::function<void()>> raises[] = {
        {"activated", [&] { SetActiveWindow(main); }},
        {"shown again", [&] { ShowWindow(main, SW_SHOW); }},
    };
    for (const auto& [how, raise] : raises) {
        // Activating other first puts it above main, so each raise has work to do.
        SetActiveWindow(other);
        ASSERT_TRUE(above(other, main)) << how;
        raise();
        EXPECT_TRUE(above(main, other)) << how;
        for (Hwnd owned : {direct, viaPlugin, ofOwned, later}) EXPECT_TRUE(above(owned, main)) << how << " " << owned;
        EXPECT_TRUE(above(ofOwned, direct)) << how;
    }
    // The active window, covered by another without activation, comes to the top when shown again.
    SetActiveWindow(direct);
    // SWP_NOACTIVATE raises later while direct stays the active window.
    SetWindowPos(later, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(above(later, direct));
    ShowWindow(direct, SW_SHOW);
    EXPECT_TRUE(above(direct, later));
    EXPECT_TRUE(above(ofOwned, direct));
    DestroyWindow(other);
    DestroyWindow(main);
}

// A top-most owner takes the windows it owns into its layer, at every depth of ownership: over a
// window that is not top-most they show, take the clicks and stay uncovered, however the owner
// came to the top, even made top-most after them (which puts it at the end of the z-order list).
TEST_F(WindowTest, OwnedWindowsShareTheirOwnersTopMostLayer) {
    const Hwnd main = test::MakeTopLevel(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    const Hwnd plugin = test::MakeTopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    const Hwnd direct = test::MakeTopLevel(10, 10, 40, 40, WS_POPUP | WS_VISIBLE, main);
    const Hwnd viaPlugin = test::MakeTopLevel(60, 10, 40, 40, WS_POPUP | WS_VISIBLE, plugin);
    ASSERT_EQ(SetParent(plugin, main), 0u);
    const Hwnd ofOwned = test::MakeTopLevel(110, 10, 40, 40, WS_POPUP | WS_VISIBLE, direct);
    const Hwnd later = test::MakeTopLevel(160, 10, 40, 40, WS_POPUP | WS_VISIBLE);
    SetWindowLongPtr(later, GWLP_HWNDPARENT, static_cast<LParam>(main));
    // Other covers all of main, so (250, 150) hits main only while main is above it.
    const Hwnd other = test::MakeTopLevel(0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"made top-most", [&] { SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
        {"another window activated", [&] { SetActiveWindow(other); }},
        {"activated", [&] { SetActiveWindow(main); }},
        {"made top-most again", [&] { SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
    };
    // The steps run in order and build on one another, ending with main already top-most when it
    // is made top-most again.
    for (const auto& [how, step] : ways) {
        step();
        EXPECT_EQ(WindowFromPoint({250, 150}), main) << how << ": the top-most owner over the other window";
        for (Hwnd owned : {direct, viaPlugin, ofOwned, later}) {
            Rect r;
            GetWindowRect(owned, &r);
            // Each owned window is 40x40, so a point 5 pixels in from its corner lies inside it.
            EXPECT_EQ(WindowFromPoint({r.left + 5, r.top + 5}), owned) << how << " " << owned;
            EXPECT_TRUE(IsWindowUncovered(owned)) << how << " " << owned;
        }
    }
    // No longer top-most: the owned windows go with it, the other window above them all.
    SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetActiveWindow(other);
    for (Hwnd owned : {direct, viaPlugin, ofOwned, later}) EXPECT_FALSE(IsWindowUncovered(owned)) << owned;
    // (15, 15) is inside direct (10..50), but other now lies above it.
    EXPECT_EQ(WindowFromPoint({15, 15}), other);
    DestroyWindow(other);
    DestroyWindow(main);
}

TEST_F(WindowTest, StyleChangesAreAnnouncedAndMayBeAdjusted) {
    const Hwnd hwnd = test::MakeTopLevel();
    Recorder::Get().OnMessage(hwnd, [](Hwnd, std::uint32_t msg, WParam, LParam l) -> std::optional<LResult> {
        // The hook sees the style before it is stored and adds WS_BORDER, which the read-back
        // below shows was kept.
        if (msg == WM_STYLECHANGING) reinterpret_cast<StyleStruct*>(l)->newStyle |= WS_BORDER;
        return std::nullopt;
    });
    SetWindowLongPtr(hwnd, GWL_STYLE, WS_POPUP | WS_THICKFRAME);
    EXPECT_EQ(static_cast<std::uint32_t>(GetWindowLongPtr(hwnd, GWL_STYLE)), WS_POPUP | WS_THICKFRAME | WS_BORDER);
    // One WM_STYLECHANGING and one WM_STYLECHANGED for the single change.
    EXPECT_EQ(Recorder::Get().Messages(hwnd, {WM_STYLECHANGING, WM_STYLECHANGED}).size(), 2u);
    DestroyWindow(hwnd);
}

} // namespace
} // namespace plat::win
