// Parents, owners, children and re-parenting.

#include <algorithm>
#include <functional>

#include "platform/win/InputApi.h"
#include "platform/win/MessageApi.h"
#include "platform/win/WindowApi.h"
#include "platform/win/WindowInternals.h"
#include "platform/win/WindowSystem.h"

namespace plat::win {

Hwnd GetParent(Hwnd hwnd) {
    auto w = WindowSystem::Instance().Find(hwnd);
    if (!w) return 0;
    // A child window reports its parent; a top-level window reports its owner, or 0 if it has
    // none.
    return w->parent ? w->parent : w->owner;
}

Hwnd GetAncestor(Hwnd hwnd, unsigned flags) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    auto w = ws.Windows().Find(hwnd);
    if (!w) return 0;
    switch (flags) {
    case GA_PARENT: return w->parent;
    case GA_ROOT: return ws.TopLevelOfLocked(hwnd);
    case GA_ROOTOWNER: {
        Hwnd root = ws.TopLevelOfLocked(hwnd);
        // From the top-level window, follows owner links to the last window that has no owner.
        for (auto r = ws.Windows().Find(root); r && r->owner; r = ws.Windows().Find(root)) root = r->owner;
        return root;
    }
    default: return 0;
    }
}

// Returns the previous parent, which is 0 both for a former top-level window and on failure.
Hwnd SetParent(Hwnd hwnd, Hwnd newParent) {
    auto& ws = WindowSystem::Instance();
    Hwnd old;
    {
        std::lock_guard lock(ws.Mutex());
        auto w = ws.Windows().Find(hwnd);
        if (!w || w->messageOnly) return 0;
        if (newParent != 0) {
            auto p = ws.Windows().Find(newParent);
            // A window cannot become its own child or the child of one of its descendants, since
            // that would close a loop in the tree.
            if (!p || p->messageOnly || newParent == hwnd || ws.IsDescendantLocked(hwnd, newParent)) return 0;
        }
        old = w->parent;
        if (old) {
            // A former child repaints the area it leaves; a former top-level window drops its
            // surface instead.
            InvalidateUnderLocked(ws, *w);
        } else {
            ws.Surfaces().Drop(hwnd);
        }
        UnlinkLocked(ws, *w);
        if (newParent != 0) {
            // Embedded: the window now lives in the new parent's client area, on top of its
            // siblings, and no longer has an owner of its own.
            w->parent = newParent;
            w->owner = 0;
            w->style = (w->style | WS_CHILD) & ~WS_POPUP;
            w->exStyle &= ~WS_EX_TOPMOST;
            ws.Windows().Find(newParent)->children.push_back(hwnd);
        } else {
            w->parent = 0;
            w->style = (w->style & ~WS_CHILD) | WS_POPUP;
            ws.TopLevels().push_back(hwnd);
        }
    }
    // Focus and activation belonged to the old top-level window; the new tree decides afresh.
    bool wasActive;
    {
        std::lock_guard lock(ws.Mutex());
        // Activation is dropped only when the window is embedded; one that becomes top level keeps
        // it.
        wasActive = ws.Input().active == hwnd && newParent != 0;
    }
    if (wasActive) DropInputOf(hwnd, true);
    // Runs with the lock released, like the other steps that may reach window procedures.
    RecalcClientRect(hwnd);
    {
        std::lock_guard lock(ws.Mutex());
        if (auto w = ws.Windows().Find(hwnd)) {
            // A new top-level window gets a surface the size of its rectangle.
            if (!w->parent) ws.Surfaces().Ensure(hwnd, {w->rect.Width(), w->rect.Height()});
            InvalidateTreeLocked(ws, *w);
        }
    }
    // The back end forgets the old top-level window and learns of the new one; a top-level window
    // passed 0 gets both calls.
    if (old == 0) ws.GetBackend().TopLevelDestroyed(hwnd);
    if (newParent == 0) ws.GetBackend().TopLevelChanged(hwnd);
    return old;
}

bool IsChild(Hwnd parent, Hwnd hwnd) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    return ws.IsDescendantLocked(parent, hwnd);
}

Hwnd GetWindow(Hwnd hwnd, unsigned relation) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    auto w = ws.Windows().Find(hwnd);
    if (!w) return 0;
    if (relation == GW_OWNER) return w->owner;
    // The last child in the list is the top-most one.
    if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.back();
    // Top-level windows in the order the screen stacks them, children in their parent's list.
    std::vector<Hwnd> stacking;
    const std::vector<Hwnd>* siblings = &stacking;
    if (w->parent) siblings = &ws.Windows().Find(w->parent)->children;
    else stacking = ws.StackingOrderLocked();
    if (siblings->empty()) return 0;
    // The sibling lists run bottom to top; "first" and "next" count from the top.
    auto at = std::find(siblings->begin(), siblings->end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST: return siblings->back();
    case GW_HWNDLAST: return siblings->front();
    // With siblings A, B, C listed bottom to top and hwnd B, NEXT gives A and PREV gives C. A
    // handle that is not in the list gives 0 for both, though FIRST and LAST still answer.
    case GW_HWNDNEXT: return (at == siblings->end() || at == siblings->begin()) ? 0 : *(at - 1);
    case GW_HWNDPREV: return (at == siblings->end() || at + 1 == siblings->end()) ? 0 : *(at + 1);
    default: return 0;
    }
}

std::vector<Hwnd> GetChildWindows(Hwnd parent) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    std::vector<Hwnd> out;
    // Depth first from the top-most child: each child is followed by its own descendants, and the
    // parent itself is not included.
    std::function<void(Hwnd)> walk = [&](Hwnd h) {
        auto w = ws.Windows().Find(h);
        if (!w) return;
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
            out.push_back(*it);
            walk(*it);
        }
    };
    walk(parent);
    return out;
}

std::vector<Hwnd> GetTopLevelWindows() {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    std::vector<Hwnd> order = ws.StackingOrderLocked();
    // StackingOrderLocked runs bottom first; callers get the top-most first.
    std::reverse(order.begin(), order.end());
    return order;
}

std::vector<Hwnd> GetModalWindows() {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    std::vector<Hwnd> order = ws.StackingOrderLocked();
    std::reverse(order.begin(), order.end());
    std::vector<Hwnd> modal;
    for (Hwnd h : order) {
        auto w = ws.Windows().Find(h);
        // Only shown, enabled windows of the calling thread count. One of them is modal when any
        // of its owners, at any depth, is disabled.
        if (!w || w->thread != GetCurrentThreadId() || !ws.IsVisibleLocked(*w) || !ws.IsEnabledLocked(*w)) continue;
        for (Hwnd owner : ws.OwnersLocked(*w)) {
            auto o = ws.Windows().Find(owner);
            if (o && !ws.IsEnabledLocked(*o)) {
                modal.push_back(h);
                break;
            }
        }
    }
    return modal;
}

Hwnd WindowFromPoint(Point screen) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    return ws.WindowFromPointLocked(screen);
}

Hwnd ChildWindowFromPoint(Hwnd parent, Point client) {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    auto w = ws.Windows().Find(parent);
    if (!w) return 0;
    // The point is in the parent's client coordinates, and a point outside the client area gives
    // 0.
    if (!Rect{0, 0, w->client.Width(), w->client.Height()}.Contains(client)) return 0;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        auto c = ws.Windows().Find(*it);
        // Only the direct children's rectangles are tested, top-most first; visibility, enabled
        // state and shape are not checked. When no child holds the point, the parent itself is
        // returned.
        if (c && c->rect.Contains(client)) return *it;
    }
    return parent;
}

} // namespace plat::win
