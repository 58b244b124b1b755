/*
 * Keeps the single window system of the process. Each thread's message queue is made on first use,
 * and a thread-local holder tears it down when the thread exits. The file also has the tree walks
 * that callers run while holding the recursive Mutex(), hit testing from screen points, and the
 * cleanup when a thread ends. There are three locks: mutex_ for the tree and input state,
 * queuesMutex_ for the queue map, and backendMutex_ for the back end. ThreadEnded releases mutex_
 * before it calls the back end and before it closes the queue.
 */
#include "platform/win/WindowSystem.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "platform/win/HeadlessBackend.h"
#include "platform/win/MessageApi.h"
#include "platform/win/Styles.h"

namespace plat::win {
namespace {

// Holds the calling thread's queue; its destructor runs when the thread ends.
struct ThreadQueueHolder {
    // The map in WindowSystem holds only weak references, so this holder, and any shared_ptr a
    // caller took, is what keeps the queue alive.
    std::shared_ptr<MessageQueue> queue;
    ~ThreadQueueHolder() {
        // Runs only for a thread that made a queue; a thread that never touched CurrentQueuePtr
        // never reaches ThreadEnded this way.
        if (queue) WindowSystem::Instance().ThreadEnded(queue->ThreadId());
    }
};

thread_local ThreadQueueHolder t_queue;

} // namespace

std::uint32_t GetCurrentThreadId() {
    // The kernel thread id is fetched once per thread and cached for later calls.
    thread_local const std::uint32_t id = static_cast<std::uint32_t>(syscall(SYS_gettid));
    return id;
}

WindowSystem& WindowSystem::Instance() {
    // Never destroyed: threads and libraries may still reach it while the process shuts down.
    static WindowSystem* instance = new WindowSystem();
    return *instance;
}

// The headless back end serves until SetBackend installs another one.
WindowSystem::WindowSystem() : backend_(std::make_unique<HeadlessBackend>()) {}

std::shared_ptr<Window> WindowSystem::Find(Hwnd hwnd) {
    std::lock_guard lock(mutex_);
    return windows_.Find(hwnd);
}

MessageQueue& WindowSystem::CurrentQueue() { return *CurrentQueuePtr(); }

std::shared_ptr<MessageQueue> WindowSystem::CurrentQueuePtr() {
    // t_queue is per thread, so only the shared map needs the lock.
    if (!t_queue.queue) {
        auto queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
        std::lock_guard lock(queuesMutex_);
        // A later thread that gets the same id replaces any entry still present.
        queues_[queue->ThreadId()] = queue;
        t_queue.queue = std::move(queue);
    }
    return t_queue.queue;
}

std::shared_ptr<MessageQueue> WindowSystem::QueueOf(std::uint32_t threadId) {
    std::lock_guard lock(queuesMutex_);
    auto it = queues_.find(threadId);
    // An entry whose queue has already been destroyed also yields null.
    return it == queues_.end() ? nullptr : it->second.lock();
}

Backend& WindowSystem::GetBackend() {
    std::lock_guard lock(backendMutex_);
    return *backend_;
}

void WindowSystem::SetBackend(std::unique_ptr<Backend> backend) {
    std::lock_guard lock(backendMutex_);
    // The previous back end is destroyed here, while the lock is held.
    backend_ = std::move(backend);
}

// Adds the window's rectangle and its client offset, then the parent's client origin, up the tree.
// For example, a top-level window at left 100 with client.left 8 gives 108; a child at left 10
// with client.left 2 then gives 120. A missing parent ends the walk as if the window were top
// level.
Point WindowSystem::ClientOriginLocked(const Window& w) {
    Point origin{w.rect.left + w.client.left, w.rect.top + w.client.top};
    if (w.parent) {
        if (auto parent = windows_.Find(w.parent)) {
            const Point p = ClientOriginLocked(*parent);
            origin.x += p.x;
            origin.y += p.y;
        }
    }
    return origin;
}

Rect WindowSystem::ScreenRectLocked(const Window& w) {
    // A top-level rectangle is already in screen coordinates; a child's is relative to its
    // parent's client area.
    if (!w.parent) return w.rect;
    auto parent = windows_.Find(w.parent);
    if (!parent) return w.rect;
    const Point p = ClientOriginLocked(*parent);
    return w.rect.Offset(p.x, p.y);
}

bool WindowSystem::IsVisibleLocked(const Window& w) {
    // Every ancestor must carry WS_VISIBLE as well, and a message-only window never shows.
    if (w.messageOnly || !(w.style & WS_VISIBLE)) return false;
    if (!w.parent) return true;
    auto parent = windows_.Find(w.parent);
    return parent && IsVisibleLocked(*parent);
}

// Only the window's own flag counts; a disabled parent does not disable its children here.
bool WindowSystem::IsEnabledLocked(const Window& w) { return (w.style & WS_DISABLED) == 0; }

bool WindowSystem::IsDescendantLocked(Hwnd ancestor, Hwnd hwnd) {
    // Walks the parent links upward; a window is never its own descendant.
    for (auto w = windows_.Find(hwnd); w && w->parent; w = windows_.Find(w->parent))
        if (w->parent == ancestor) return true;
    return false;
}

Hwnd WindowSystem::TopLevelOfLocked(Hwnd hwnd) {
    auto w = windows_.Find(hwnd);
    while (w && w->parent) {
        hwnd = w->parent;
        w = windows_.Find(hwnd);
    }
    // Returns 0 if the handle, or any link of its parent chain, is missing.
    return w ? hwnd : 0;
}

// A top-level window starts at 0,0 on its own surface. A child's offset is its parent's offset
// plus the parent's client offset plus the child's rectangle: with parent client.left 8 and child
// left 10, x is 18.
Point WindowSystem::SurfaceOffsetLocked(const Window& w) {
    if (!w.parent) return {0, 0};
    auto parent = windows_.Find(w.parent);
    if (!parent) return {0, 0};
    const Point p = SurfaceOffsetLocked(*parent);
    return {p.x + parent->client.left + w.rect.left, p.y + parent->client.top + w.rect.top};
}

namespace {

// The area a window covers in its parent's client coordinates offset to `origin`: its rectangle,
// cut to its shape when it has one.
gdi::Region CoveredArea(const Window& w, Point origin) {
    // The shape is relative to the window's top-left corner, so it moves with the rectangle and is
    // then cut to it.
    const Rect r = w.rect.Offset(origin.x, origin.y);
    if (!w.shape) return gdi::Region(r);
    return w.shape->Offset(r.left, r.top).Intersect(r);
}

} // namespace

gdi::Region WindowSystem::VisibleRegionLocked(const Window& w, bool clientOnly) {
    if (!IsVisibleLocked(w)) return {};
    const Point off = SurfaceOffsetLocked(w);
    const Rect whole{off.x, off.y, off.x + w.rect.Width(), off.y + w.rect.Height()};
    // In whole-window mode the children's area is kept.
    gdi::Region visible(clientOnly ? w.client.Offset(off.x, off.y) : whole);
    if (w.shape) visible = visible.Intersect(w.shape->Offset(off.x, off.y));
    if (clientOnly) {
        const Point clientOrigin{off.x + w.client.left, off.y + w.client.top};
        for (Hwnd c : w.children) {
            auto child = windows_.Find(c);
            // The child's own WS_VISIBLE is enough here because w itself passed IsVisibleLocked.
            if (child && (child->style & WS_VISIBLE))
                visible = visible.Subtract(CoveredArea(*child, clientOrigin));
        }
    }
    const Window* current = &w;
    // Stops once nothing is left to clip.
    while (current->parent && !visible.IsEmpty()) {
        auto parent = windows_.Find(current->parent);
        if (!parent) break;
        const Point parentOff = SurfaceOffsetLocked(*parent);
        const Point clientOrigin{parentOff.x + parent->client.left, parentOff.y + parent->client.top};
        visible = visible.Intersect(parent->client.Offset(parentOff.x, parentOff.y));
        if (parent->shape) visible = visible.Intersect(parent->shape->Offset(parentOff.x, parentOff.y));
        auto self = std::find(parent->children.begin(), parent->children.end(), current->handle);
        // Children run bottom to top, so only the siblings after this window cover it. If it is
        // not found in the list, no sibling is subtracted.
        for (auto it = self == parent->children.end() ? self : self + 1; it != parent->children.end(); ++it) {
            auto sibling = windows_.Find(*it);
            if (sibling && (sibling->style & WS_VISIBLE))
                visible = visible.Subtract(CoveredArea(*sibling, clientOrigin));
        }
        current = parent.get();
    }
    return visible;
}

Hwnd WindowSystem::WindowFromPointLocked(Point screen) {
    // Walked from the end, so the top-most window is tested first.
    const std::vector<Hwnd> order = StackingOrderLocked();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (const Hwnd hit = WindowFromPointInLocked(*it, screen)) return hit;
    return 0;
}

Hwnd WindowSystem::WindowFromPointInLocked(Hwnd topLevel, Point screen) {
    auto top = windows_.Find(topLevel);
    // Only shown top-level windows take hits; a handle of a child window gives 0.
    if (!top || top->parent || !IsVisibleLocked(*top)) return 0;
    if (top->style & WS_MINIMIZE) return 0; // minimised windows are not on the screen
    if (!top->rect.Contains(screen) ||
        (top->shape && !top->shape->Contains(Point{screen.x - top->rect.left, screen.y - top->rect.top})))
        return 0;
    Hwnd hit = topLevel;
    for (;;) {
        auto w = windows_.Find(hit);
        const Point origin = ClientOriginLocked(*w);
        const Rect client = Rect{0, 0, w->client.Width(), w->client.Height()}.Offset(origin.x, origin.y);
        // A point on the frame, outside the client area, belongs to this window itself.
        if (!client.Contains(screen)) return hit;
        Hwnd inner = 0;
        // The top-most child is tried first. Hidden or disabled children are skipped, so the point
        // falls to a sibling below or stays with this window.
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
            auto c = windows_.Find(*it);
            if (!c || !(c->style & WS_VISIBLE) || !IsEnabledLocked(*c)) continue;
            const Rect r = c->rect.Offset(origin.x, origin.y);
            if (r.Contains(screen) && (!c->shape || c->shape->Contains(Point{screen.x - r.left, screen.y - r.top}))) {
                inner = *it;
                break;
            }
        }
        if (!inner) return hit;
        hit = inner;
    }
}

// The handles are collected first and removed afterwards, so the table is not changed while
// ForEach walks it.
void WindowSystem::ThreadEnded(std::uint32_t threadId) {
    std::vector<Hwnd> goneTopLevels;
    {
        std::lock_guard lock(mutex_);
        std::vector<Hwnd> gone;
        windows_.ForEach([&](std::uint32_t handle, const std::shared_ptr<Window>& w) {
            if (w->thread == threadId) gone.push_back(handle);
        });
        for (Hwnd h : gone) {
            auto w = windows_.Find(h);
            // A child is unlinked from its parent. A top-level window that is not message-only
            // loses its surface, and the back end hears of it later.
            if (w->parent) {
                if (auto parent = windows_.Find(w->parent)) std::erase(parent->children, h);
            } else if (!w->messageOnly) {
                surfaces_.Drop(h);
                goneTopLevels.push_back(h);
            }
            std::erase(topLevels_, h);
            windows_.Remove(h);
            // Nothing may keep pointing at a window that is gone.
            for (Hwnd* held : {&input_.capture, &input_.focus, &input_.active, &input_.lastPressWindow,
                               &input_.mouseOver, &input_.leaveTracked})
                if (*held == h) *held = 0;
        }
    }
    // The back end is called only after mutex_ has been released.
    for (Hwnd h : goneTopLevels) GetBackend().TopLevelDestroyed(h);
    std::shared_ptr<MessageQueue> queue;
    {
        std::lock_guard lock(queuesMutex_);
        auto it = queues_.find(threadId);
        if (it != queues_.end()) {
            queue = it->second.lock();
            queues_.erase(it);
        }
    }
    // The queue leaves the map before it is closed, so QueueOf no longer hands it out.
    if (queue) queue->Close();
}

} // namespace plat::win
