// Keyboard focus, activation and mouse capture.

#include "platform/win/InputApi.h"
#include "platform/win/MessageApi.h"
#include "platform/win/Styles.h"
#include "platform/win/WindowApi.h"
#include "platform/win/WindowInternals.h"
#include "platform/win/WindowSystem.h"

namespace plat::win {
namespace {
// Makes a top-level window the active one; with takeFocus the keyboard goes to it too unless the
// focus is inside it already (SetFocus activates without: it places the focus itself).
Hwnd Activate(Hwnd hwnd, bool takeFocus);
} // namespace

// Gives the keyboard focus to hwnd, or clears it for 0, and answers the previous focus; it answers
// 0 when hwnd is unknown, message-only or disabled. The lock is dropped before the window's top
// level is activated, because Activate sends messages. The window is looked up again afterwards,
// since those messages may destroy it or move the focus.
Hwnd SetFocus(Hwnd hwnd) {
    auto& ws = WindowSystem::Instance();
    Hwnd top = 0;
    {
        std::lock_guard lock(ws.Mutex());
        if (hwnd != 0) {
            auto w = ws.Windows().Find(hwnd);
            if (!w || w->messageOnly || !ws.IsEnabledLocked(*w)) return 0;
            top = ws.TopLevelOfLocked(hwnd);
        }
        if (ws.Input().focus == hwnd) return hwnd;
    }
    if (top != 0 && GetActiveWindow() != top) Activate(top, false);
    Hwnd old;
    {
        std::lock_guard lock(ws.Mutex());
        if (hwnd != 0 && !ws.Windows().Find(hwnd)) return 0;
        old = ws.Input().focus;
        if (old == hwnd) return old; // activation already put the focus here
        ws.Input().focus = hwnd;
    }
    if (old != 0) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    // WM_SETFOCUS is sent only if the WM_KILLFOCUS handler left the focus on hwnd.
    if (hwnd != 0 && GetFocus() == hwnd) SendMessage(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

Hwnd GetFocus() {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    return ws.Input().focus;
}

Hwnd SetActiveWindow(Hwnd hwnd) { return Activate(hwnd, true); }

namespace {

// Answers 0 for an unknown, child or message-only window. Otherwise the old active window, if it
// still exists, is deactivated first, then the new one is raised and activated, and the previous
// active window is answered.
Hwnd Activate(Hwnd hwnd, bool takeFocus) {
    auto& ws = WindowSystem::Instance();
    Hwnd old;
    {
        std::lock_guard lock(ws.Mutex());
        if (hwnd != 0) {
            auto w = ws.Windows().Find(hwnd);
            if (!w || w->parent || w->messageOnly) return 0;
        }
        old = ws.Input().active;
        if (old == hwnd) return old;
        ws.Input().active = hwnd;
    }
    if (old != 0 && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, 0, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LParam>(hwnd));
    }
    if (hwnd != 0) {
        BringToTop(hwnd);
        SendMessage(hwnd, WM_NCACTIVATE, 1, 0);
        SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, static_cast<LParam>(old));
        // The keyboard follows the activation: a focus left in another window would take the
        // keys meant for this one.
        const Hwnd focus = GetFocus();
        // The active window is checked again because a WM_ACTIVATE handler may have activated
        // another one; focus already inside this top level stays where it is.
        if (takeFocus && GetActiveWindow() == hwnd && (focus == 0 || GetAncestor(focus, GA_ROOT) != hwnd))
            SetFocus(hwnd);
    }
    return old;
}

} // namespace

// When nothing is active after `gone`, activates the top window on gone's thread that has no
// parent and is visible, enabled, not minimized, not a tool window, not message-only and not being
// destroyed.
void ActivateNextAfter(Hwnd gone) {
    auto& ws = WindowSystem::Instance();
    Hwnd next = 0;
    {
        std::lock_guard lock(ws.Mutex());
        auto g = ws.Windows().Find(gone);
        if (!g || ws.Input().active != 0) return;
        auto takes = [&](Hwnd h) {
            auto w = ws.Windows().Find(h);
            return h != gone && w && !w->parent && !w->messageOnly && !w->destroying && w->thread == g->thread &&
                   ws.IsVisibleLocked(*w) && ws.IsEnabledLocked(*w) && !(w->style & WS_MINIMIZE) &&
                   !(w->exStyle & WS_EX_TOOLWINDOW);
        };
        // The top of the screen's stacking that can take it: the owner, when nothing that can
        // lies above it (a top-most window can).
        const std::vector<Hwnd> order = ws.StackingOrderLocked();
        // The scan runs from the end of the stacking order, the top, and takes the first window
        // that qualifies.
        for (auto it = order.rbegin(); it != order.rend() && next == 0; ++it)
            if (takes(*it)) next = *it;
    }
    if (next != 0) SetActiveWindow(next);
}

Hwnd GetActiveWindow() {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    return ws.Input().active;
}

// Answers 0 without change for an unknown window; setting the same window again sends no
// WM_CAPTURECHANGED.
Hwnd SetCapture(Hwnd hwnd) {
    auto& ws = WindowSystem::Instance();
    Hwnd old;
    {
        std::lock_guard lock(ws.Mutex());
        if (!ws.Windows().Find(hwnd)) return 0;
        old = ws.Input().capture;
        ws.Input().capture = hwnd;
    }
    if (old != 0 && old != hwnd) SendMessage(old, WM_CAPTURECHANGED, 0, static_cast<LParam>(hwnd));
    return old;
}

bool ReleaseCapture() {
    auto& ws = WindowSystem::Instance();
    Hwnd old;
    {
        std::lock_guard lock(ws.Mutex());
        old = ws.Input().capture;
        ws.Input().capture = 0;
    }
    // Always answers true; the old holder is told with lParam 0, since no new holder takes over.
    if (old != 0) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

Hwnd GetCapture() {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    return ws.Input().capture;
}

// Clears every input reference to hwnd, and with withDescendants to windows under it, so none is
// left pointing at the window; the active window is cleared only when it is hwnd itself.
void DropInputOf(Hwnd hwnd, bool withDescendants) {
    auto& ws = WindowSystem::Instance();
    Hwnd lostFocus = 0;
    Hwnd lostCapture = 0;
    {
        std::lock_guard lock(ws.Mutex());
        auto& in = ws.Input();
        auto affected = [&](Hwnd h) {
            return h != 0 && (h == hwnd || (withDescendants && ws.IsDescendantLocked(hwnd, h)));
        };
        if (affected(in.focus)) {
            lostFocus = in.focus;
            in.focus = 0;
        }
        if (affected(in.capture)) {
            lostCapture = in.capture;
            in.capture = 0;
        }
        if (in.active == hwnd) in.active = 0;
        for (Hwnd* held : {&in.lastPressWindow, &in.mouseOver, &in.leaveTracked})
            if (affected(*held)) *held = 0;
    }
    // A window that is being destroyed is not told any more.
    auto alive = [&](Hwnd h) {
        auto w = ws.Find(h);
        return w && !w->destroying;
    };
    // Capture loss is told before focus loss, both after the lock is released.
    if (lostCapture && alive(lostCapture)) SendMessage(lostCapture, WM_CAPTURECHANGED, 0, 0);
    if (lostFocus && alive(lostFocus)) SendMessage(lostFocus, WM_KILLFOCUS, 0, 0);
}

} // namespace plat::win
