// Position, size, z-order, visibility and enabled state of windows, and coordinate mapping.

#include <algorithm>

#include "platform/win/InputApi.h"
#include "platform/win/MessageApi.h"
#include "platform/win/WindowApi.h"
#include "platform/win/WindowInternals.h"
#include "platform/win/WindowSystem.h"

namespace plat::win {
namespace {

// Places a window in its sibling list: the list runs from the bottom of the z-order to the top, and
// "after" a window means just below it.
void ReorderLocked(WindowSystem& ws, Window& w, Hwnd insertAfter) {
    // Top-level windows stack in the top-level list and children in their parent's list; a child
    // whose parent is gone stays where it is.
    std::vector<Hwnd>* siblings = &ws.TopLevels();
    if (w.parent) {
        auto parent = ws.Windows().Find(w.parent);
        if (!parent) return;
        siblings = &parent->children;
    }
    // Placing a window after itself changes nothing, its top-most flag included.
    if (insertAfter == w.handle) return;
    std::erase(*siblings, w.handle);
    if (insertAfter == HWND_TOPMOST) w.exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) w.exStyle &= ~WS_EX_TOPMOST;
    if (insertAfter == HWND_BOTTOM) {
        siblings->insert(siblings->begin(), w.handle);
        return;
    }
    // Example: siblings A, B, C (bottom first) with C placed after B. C is erased, B is found at
    // index 1, and C is inserted there, giving A, C, B.
    auto at = std::find(siblings->begin(), siblings->end(), insertAfter);
    siblings->insert(at, w.handle); // end() for HWND_TOP, TOPMOST, NOTOPMOST and unknown handles
}

// Tells the owned windows that their owner goes to or comes back from the task bar.
void NotifyOwned(Hwnd owner, bool opening) {
    // Only windows whose owner is exactly `owner` are told: on opening, those hidden with it; on
    // closing, those still shown. Handles are gathered under the lock and the messages sent after
    // it is released.
    auto& ws = WindowSystem::Instance();
    std::vector<Hwnd> owned;
    {
        std::lock_guard lock(ws.Mutex());
        ws.Windows().ForEach([&](std::uint32_t h, const std::shared_ptr<Window>& w) {
            if (w->owner != owner) return;
            if (opening ? w->hiddenWithOwner : (w->style & WS_VISIBLE) != 0) owned.push_back(h);
        });
    }
    for (Hwnd h : owned)
        SendMessage(h, WM_SHOWWINDOW, opening ? 1 : 0, opening ? SW_PARENTOPENING : SW_PARENTCLOSING);
}

void SetStyleBits(Hwnd hwnd, std::uint32_t set, std::uint32_t clear) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    // Clear is applied before set, so a bit named in both ends up set; an unknown window is
    // ignored.
    if (auto w = ws.Windows().Find(hwnd)) w->style = (w->style & ~clear) | set;
}

// Shown: everything of it is to be painted, on a surface of the right size.
void ExposeLocked(WindowSystem& ws, Window& w) {
    // Only a top-level, non-message window gets a surface, sized to its window rectangle.
    if (!w.parent && !w.messageOnly) ws.Surfaces().Ensure(w.handle, {w.rect.Width(), w.rect.Height()});
    InvalidateTreeLocked(ws, w);
}

void TellBackend(Hwnd hwnd) {
    auto& ws = WindowSystem::Instance();
    Hwnd top;
    {
        std::lock_guard lock(ws.Mutex());
        top = ws.TopLevelOfLocked(hwnd);
    }
    // Only changes of a top-level window itself are reported to the backend.
    if (top == hwnd) ws.GetBackend().TopLevelChanged(top);
}

} // namespace

void BringToTop(Hwnd hwnd) {
    auto& ws = WindowSystem::Instance();
    {
        std::lock_guard lock(ws.Mutex());
        auto w = ws.Windows().Find(hwnd);
        // Children, message-only windows and unknown windows are never restacked here.
        if (!w || w->parent || w->messageOnly) return;
        // The windows it owns stay above it, in their order: the stacking rule puts them there.
        // Those the display shows below it (the user raised it above them through the manager)
        // stay there: a click on what the user brought forward does not bury it again.
        ReorderLocked(ws, *w, HWND_TOP);
        w->shownBelowOwner = false;
    }
    ws.GetBackend().TopLevelRaised(hwnd);
}

// The window sees the request in WM_WINDOWPOSCHANGING, with the lock released, and may change pos.
// What it leaves there is applied: the client area is recomputed and the window repainted as
// needed. WM_WINDOWPOSCHANGED then reports the result.
bool SetWindowPos(Hwnd hwnd, Hwnd insertAfter, std::int32_t x, std::int32_t y, std::int32_t cx,
                  std::int32_t cy, std::uint32_t flags) {
    auto& ws = WindowSystem::Instance();
    WindowPos pos{hwnd, insertAfter, x, y, cx, cy, flags};
    {
        std::lock_guard lock(ws.Mutex());
        auto w = ws.Windows().Find(hwnd);
        if (!w) return false;
        // The record carries the current position or size wherever the flags keep them, so the
        // handler sees real numbers.
        if (flags & SWP_NOMOVE) {
            pos.x = w->rect.left;
            pos.y = w->rect.top;
        }
        if (flags & SWP_NOSIZE) {
            pos.cx = w->rect.Width();
            pos.cy = w->rect.Height();
        }
    }
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LParam>(&pos));
    bool moved;
    bool sized;
    {
        std::lock_guard lock(ws.Mutex());
        auto w = ws.Windows().Find(hwnd);
        // The handler may have destroyed the window.
        if (!w) return false;
        // Negative sizes become zero: x 10 with cx -5 gives left and right both 10.
        const Rect next{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
        moved = next.left != w->rect.left || next.top != w->rect.top;
        sized = next.Width() != w->rect.Width() || next.Height() != w->rect.Height();
        const bool restacked = !(pos.flags & SWP_NOZORDER);
        // A child's old place in its parent is invalidated before rect changes, so the parent
        // repaints what the child leaves.
        if (w->parent && (moved || sized || restacked) && !(pos.flags & SWP_NOREDRAW)) InvalidateUnderLocked(ws, *w);
        w->rect = next;
        // The z-order follows insertAfter and flags as the handler left them.
        if (restacked) ReorderLocked(ws, *w, pos.insertAfter);
    }
    Rect clientBefore;
    {
        std::lock_guard lock(ws.Mutex());
        // The client area from before WM_NCCALCSIZE, used to see whether the frame changed it.
        if (auto w = ws.Windows().Find(hwnd)) clientBefore = w->client;
    }
    // RecalcClientRect asks the window itself, so no lock is held here.
    if (sized || moved || (pos.flags & SWP_FRAMECHANGED)) RecalcClientRect(hwnd);
    {
        // A child that moved is painted afresh in its new place; a top-level window that only
        // moved keeps its pixels. A new frame alone repaints the frame, and the client area
        // only when the frame changed its size.
        std::lock_guard lock(ws.Mutex());
        auto w = ws.Windows().Find(hwnd);
        if (!w) return false;
        // Example: a top-level window moved 10 pixels, with the same size and client area, gets no
        // repaint; the same move of a child exposes it.
        const bool repaint = w->parent ? (moved || sized || !(pos.flags & SWP_NOZORDER)) : sized;
        if (!(pos.flags & SWP_NOREDRAW)) {
            if (repaint || w->client != clientBefore) {
                ExposeLocked(ws, *w);
            } else if ((pos.flags & SWP_FRAMECHANGED) && ws.IsVisibleLocked(*w)) {
                w->frameNeeded = true;
                // Waking the owning thread's queue lets that thread see the frame waiting to be
                // painted.
                if (auto queue = ws.QueueOf(w->thread)) queue->Wake();
            }
        }
    }
    TellBackend(hwnd);
    // Showing or hiding comes after the new geometry is in place; SW_SHOWNA shows without
    // activating.
    if (pos.flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (pos.flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    // WM_WINDOWPOSCHANGED marks what did not change, even when the caller did not say so.
    if (!moved) pos.flags |= SWP_NOMOVE;
    if (!sized) pos.flags |= SWP_NOSIZE;
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LParam>(&pos));
    return true;
}

bool MoveWindow(Hwnd hwnd, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                bool repaint) {
    // With repaint false, SWP_NOREDRAW keeps both the old and the new place from being
    // invalidated.
    return SetWindowPos(hwnd, 0, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// State is read once under the lock and the decisions below rest on it. The answer is whether the
// window was visible before; message-only and unknown windows answer false.
bool ShowWindow(Hwnd hwnd, int command) {
    auto& ws = WindowSystem::Instance();
    std::uint32_t style;
    bool child;
    Rect rect;
    Rect restore;
    {
        std::lock_guard lock(ws.Mutex());
        auto w = ws.Windows().Find(hwnd);
        if (!w || w->messageOnly) return false;
        style = w->style;
        child = w->parent != 0;
        rect = w->rect;
        restore = w->restoreRect;
    }
    const bool wasVisible = (style & WS_VISIBLE) != 0;
    const bool minimized = (style & WS_MINIMIZE) != 0;
    const bool maximized = (style & WS_MAXIMIZE) != 0;
    // Activation applies to every command but these four, and only on the paths that reach the
    // end.
    const bool activates = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                           command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE;

    if (command == SW_HIDE) {
        if (!wasVisible) return false;
        // This is read before hiding, since DropInputOf forgets the activation.
        const bool wasActive = !child && GetActiveWindow() == hwnd;
        SendMessage(hwnd, WM_SHOWWINDOW, 0, 0);
        {
            std::lock_guard lock(ws.Mutex());
            if (auto w = ws.Windows().Find(hwnd)) {
                // The area the window covered is invalidated before its visible flag is cleared.
                InvalidateUnderLocked(ws, *w);
                w->style &= ~WS_VISIBLE;
            }
        }
        DropInputOf(hwnd, true);
        TellBackend(hwnd);
        if (wasActive) ActivateNextAfter(hwnd);
        return true;
    }
    if (!wasVisible) {
        // WM_SHOWWINDOW goes out before the window is marked visible and exposed.
        SendMessage(hwnd, WM_SHOWWINDOW, 1, 0);
        std::lock_guard lock(ws.Mutex());
        if (auto w = ws.Windows().Find(hwnd)) {
            // A window shown to be active appears on top, not first where it lay while hidden
            // and raised a moment later: the display would be asked for that passing order.
            if (!child && activates) {
                ReorderLocked(ws, *w, HWND_TOP);
                w->shownBelowOwner = false;
            }
            w->style |= WS_VISIBLE;
            ExposeLocked(ws, *w);
        }
    }
    switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        // An already minimised window changes nothing here, but it still reaches the backend
        // notice and, for SW_SHOWMINIMIZED, the activation below.
        if (minimized) break;
        // A maximised window keeps the rectangle from before maximising, so a later restore goes
        // back to that rectangle.
        if (!maximized) {
            std::lock_guard lock(ws.Mutex());
            if (auto w = ws.Windows().Find(hwnd)) w->restoreRect = rect;
        }
        SetStyleBits(hwnd, WS_MINIMIZE, 0);
        DropInputOf(hwnd, true);
        if (!child) NotifyOwned(hwnd, false);
        // Minimising keeps the window rectangle and WM_SIZE carries lParam 0; the early return
        // skips the activation below.
        SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        return wasVisible;
    case SW_MAXIMIZE: {
        // A window that is both minimised and maximised is not skipped here: it comes back
        // maximised.
        if (maximized && !minimized) break;
        if (!minimized) {
            std::lock_guard lock(ws.Mutex());
            if (auto w = ws.Windows().Find(hwnd)) w->restoreRect = rect;
        }
        SetStyleBits(hwnd, WS_MAXIMIZE, WS_MINIMIZE);
        if (minimized && !child) NotifyOwned(hwnd, true);
        // The target is the whole screen, or the parent's client area for a child.
        Rect area{0, 0, ws.ScreenSize().cx, ws.ScreenSize().cy};
        if (child) {
            Rect parentClient;
            GetClientRect(GetParent(hwnd), &parentClient);
            area = parentClient;
        }
        SetWindowPos(hwnd, 0, area.left, area.top, area.Width(), area.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        break;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        // The rectangle did not change while minimised, so WM_SIZE reports the current client
        // size.
        if (minimized) {
            // Back from the task bar: a window that was maximised stays so.
            SetStyleBits(hwnd, 0, WS_MINIMIZE);
            if (!child) NotifyOwned(hwnd, true);
            Rect client;
            GetClientRect(hwnd, &client);
            SendMessage(hwnd, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                        MakeLParam(client.Width(), client.Height()));
        } else if (maximized) {
            // From maximised, the window goes back to the restoreRect read at the start.
            SetStyleBits(hwnd, 0, WS_MAXIMIZE);
            SetWindowPos(hwnd, 0, restore.left, restore.top, restore.Width(), restore.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        break;
    default: break;
    }
    TellBackend(hwnd);
    if (!child && activates) {
        // Shown again while it shows: it comes to the top even when it is the active window already
        // (activation alone raises only a window that was not active).
        if (wasVisible) BringToTop(hwnd);
        SetActiveWindow(hwnd);
    }
    return wasVisible;
}

bool IsWindowVisible(Hwnd hwnd) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    auto w = ws.Windows().Find(hwnd);
    return w && ws.IsVisibleLocked(*w);
}

bool IsIconic(Hwnd hwnd) { return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MINIMIZE) != 0; }

bool IsWindowUncovered(Hwnd hwnd) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    auto w = ws.Windows().Find(hwnd);
    if (!w) return false;
    // A minimised window or minimised ancestor shows nothing of its client area.
    for (auto a = w; a; a = a->parent ? ws.Windows().Find(a->parent) : nullptr)
        if (a->style & WS_MINIMIZE) return false;
    // Within its top-level window (surface coordinates), then on the screen.
    gdi::Region visible = ws.VisibleRegionLocked(*w, true);
    if (visible.IsEmpty()) return false;
    const Hwnd top = ws.TopLevelOfLocked(hwnd);
    auto topWindow = ws.Windows().Find(top);
    if (!topWindow) return false;
    // Moved by the top-level window's screen position, the region is now in screen coordinates.
    visible = visible.Offset(topWindow->rect.left, topWindow->rect.top);
    const std::vector<Hwnd> order = ws.StackingOrderLocked(); // bottom first
    const auto self = std::find(order.begin(), order.end(), top);
    // Each shown, non-minimised window stacked above the top-level window takes away its
    // rectangle, cut to its shape. The walk stops once nothing is left. A top-level window missing
    // from the order has nothing above it.
    for (auto it = self == order.end() ? self : self + 1; it != order.end() && !visible.IsEmpty(); ++it) {
        auto other = ws.Windows().Find(*it);
        if (!other || !ws.IsVisibleLocked(*other) || (other->style & WS_MINIMIZE)) continue;
        gdi::Region covered(other->rect);
        if (other->shape) covered = covered.Intersect(other->shape->Offset(other->rect.left, other->rect.top));
        visible = visible.Subtract(covered);
    }
    return !visible.IsEmpty();
}
bool IsZoomed(Hwnd hwnd) { return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MAXIMIZE) != 0; }

bool EnableWindow(Hwnd hwnd, bool enable) {
    auto& ws = WindowSystem::Instance();
    bool wasDisabled;
    {
        std::lock_guard lock(ws.Mutex());
        auto w = ws.Windows().Find(hwnd);
        if (!w) return false;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // No change sends no WM_ENABLE. Example: enabling an enabled window answers false at once.
        if (wasDisabled == !enable) return wasDisabled;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
    }
    // Focus and capture are dropped before the window learns it is disabled.
    if (!enable) DropInputOf(hwnd, true);
    SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(Hwnd hwnd) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    auto w = ws.Windows().Find(hwnd);
    return w && ws.IsEnabledLocked(*w);
}

bool GetWindowRect(Hwnd hwnd, Rect* rect) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    auto w = ws.Windows().Find(hwnd);
    if (!w || !rect) return false;
    *rect = ws.ScreenRectLocked(*w);
    return true;
}

bool GetClientRect(Hwnd hwnd, Rect* rect) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    auto w = ws.Windows().Find(hwnd);
    if (!w || !rect) return false;
    *rect = {0, 0, w->client.Width(), w->client.Height()};
    return true;
}

namespace {

// Moves a point by the window's client origin on the screen, forwards (+1) or back (-1).
bool ShiftByClientOrigin(Hwnd hwnd, Point* point, int direction) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    auto w = ws.Windows().Find(hwnd);
    if (!w || !point) return false;
    // Example: with client origin (110, 230) and direction -1, screen point (150, 250) becomes
    // client point (40, 20).
    const Point origin = ws.ClientOriginLocked(*w);
    point->x += direction * origin.x;
    point->y += direction * origin.y;
    return true;
}

} // namespace

bool ClientToScreen(Hwnd hwnd, Point* point) { return ShiftByClientOrigin(hwnd, point, 1); }

bool ScreenToClient(Hwnd hwnd, Point* point) { return ShiftByClientOrigin(hwnd, point, -1); }

void MapWindowPoints(Hwnd from, Hwnd to, Point* points, std::size_t count) {
    // A 0 on either side stands for the screen and leaves that side unshifted; an unknown window
    // also leaves its side unshifted.
    for (std::size_t i = 0; i < count; ++i) {
        if (from) ClientToScreen(from, &points[i]);
        if (to) ScreenToClient(to, &points[i]);
    }
}

int GetSystemMetrics(int index) {
    // The screen size is read on every call; the other metrics are fixed, and an unknown index
    // answers 0.
    const Size screen = WindowSystem::Instance().ScreenSize();
    switch (index) {
    case SM_CXSCREEN: return screen.cx;
    case SM_CYSCREEN: return screen.cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    default: return 0;
    }
}

std::uint32_t GetDoubleClickTime() { return 500; }

bool GetWorkArea(Rect* rect) {
    // The work area is always the whole screen; a null rect answers false.
    if (!rect) return false;
    const Size screen = WindowSystem::Instance().ScreenSize();
    *rect = {0, 0, screen.cx, screen.cy};
    return true;
}

} // namespace plat::win
