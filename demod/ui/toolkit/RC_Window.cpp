/*
 * Keeps a tree of windows, each either backed by a system window or windowless and drawn on its
 * parent, plus a process-wide list of every window whose mutex also guards whether the window
 * class is registered. The constructor links the window into that list and into its parent's child
 * or popup chain, then creates a system window unless it is windowless. The destructor deletes
 * popups and children first, clears the top window's pointers to it, destroys the system window
 * and unlinks. Selected-object and capture state flags are kept in step with the device context
 * and with the top window's capture pointer. Invalidation climbs through windowless ancestors,
 * offsetting the area, until it reaches a window with a system handle.
 */
#include "demod/ui/toolkit/RC_Window.h"

#include "platform/win/Win.h"

#include <algorithm>
#include <mutex>

namespace win = plat::win;
namespace gdi = plat::gdi;

const char* const RC_WindowClassName = "RC_Window_Q745DemodPro";

namespace {

// Every window of the process, newest first, and whether the class is registered.
struct WindowList {
    // Guards head, count and classRegistered; Link, Unlink, ReleaseClass and LiveWindowCount all
    // take it.
    std::mutex mutex;
    RC_Window* head = nullptr;
    // Number of linked windows; ReleaseClass unregisters the class only when this is zero.
    std::size_t count = 0;
    bool classRegistered = false;
};

// A function-local static, so the list is built on first use, whichever window comes first.
WindowList& List() {
    static WindowList list;
    return list;
}

// Change callbacks of the pen, brush and font: a change clears the matching selected flag, and
// ClearStateFlags then puts a stock object into the context in place of the changed one.
void ClearStateBit(void* user, void*, std::uint32_t bit) { static_cast<RC_Window*>(user)->ClearStateFlags(bit); }
void PenChanged(void* user, void* record) { ClearStateBit(user, record, RC_Window::kPenSelected); }
void BrushChanged(void* user, void* record) { ClearStateBit(user, record, RC_Window::kBrushSelected); }
void FontChanged(void* user, void* record) { ClearStateBit(user, record, RC_Window::kFontSelected); }

} // namespace

std::size_t RC_Window::LiveWindowCount() {
    std::lock_guard<std::mutex> hold(List().mutex);
    return List().count;
}

RC_Window::RC_Window(RC_Window* parent, int x, int y, int width, int height, std::uint32_t creationFlags)
    : creationFlags_(creationFlags), parent_(parent), x_(x), y_(y), width_(width), height_(height),
      threadId_(win::GetCurrentThreadId()) {
    // Only a child with a parent and no popup flag can be windowless. For example,
    // kWindowless|kOwnedPopup with a parent loses kWindowless, so an owned popup always gets a
    // system window.
    if (parent_ == nullptr || (creationFlags_ & kOwnedPopup) != 0) creationFlags_ &= ~kWindowless;
    // Without a parent there is no owner, so the popup flag is dropped as well.
    if (parent_ == nullptr) creationFlags_ &= ~kOwnedPopup;
    win::Rect work;
    win::GetWorkArea(&work);
    // The limits start at the work area; Show(SW_MAXIMIZE) uses the smaller of these and the work
    // area at that time.
    maxWidth_ = work.Width();
    maxHeight_ = work.Height();
    caption_.Assign("Untitled");
    pen_.SetChangeCallback({&PenChanged, this});
    brush_.SetChangeCallback({&BrushChanged, this});
    font_.SetChangeCallback({&FontChanged, this});
    // A child starts from its parent's font; the char set is then set to 0 in either case.
    if (parent_ != nullptr) font_.Assign(parent_->font_);
    font_.SetCharSet(0);
    content_ = {0, 0, width_, height_};
    // Linked before CreateWindowEx, so the class it names is registered by then.
    Link();

    if (IsWindowless()) {
        // A windowless window shares its parent's top window, which holds the system handle, the
        // capture and the focus for the whole tree.
        top_ = parent_->top_;
    } else {
        const bool child = parent_ != nullptr && (creationFlags_ & kOwnedPopup) == 0;
        std::uint32_t style = win::WS_CLIPCHILDREN | win::WS_CLIPSIBLINGS | (child ? win::WS_CHILD : win::WS_POPUP);
        std::uint32_t exStyle = win::WS_EX_NOPARENTNOTIFY | (child ? 0u : win::WS_EX_TOOLWINDOW);
        const win::Hwnd owner = parent_ != nullptr && parent_->top_ != nullptr ? parent_->top_->hwnd_ : 0;
        hwnd_ = win::CreateWindowEx(exStyle, RC_WindowClassName, caption_.Text(), style, x, y, width, height, owner, 0, 0);
        // The object pointer is kept with the handle; the destructor sets it back to 0 before
        // DestroyWindow.
        if (hwnd_ != 0) win::SetWindowLongPtr(hwnd_, win::GWLP_USERDATA, reinterpret_cast<win::LParam>(this));
        top_ = this;
    }
    // kConstructing is cleared only after linking and after any system window has been created.
    AndState(~kConstructing);
}

void RC_Window::ReleaseClass() {
    WindowList& list = List();
    std::lock_guard<std::mutex> hold(list.mutex);
    // A later window registers the class again through Link.
    if (!list.classRegistered || list.count != 0) return;
    win::UnregisterClass(RC_WindowClassName);
    list.classRegistered = false;
}

void RC_Window::Link() {
    {
        WindowList& list = List();
        std::lock_guard<std::mutex> hold(list.mutex);
        if (!list.classRegistered) {
            win::WindowClass cls;
            cls.name = RC_WindowClassName;
            cls.style = win::CS_VREDRAW | win::CS_HREDRAW | win::CS_DBLCLKS | win::CS_OWNDC;
            cls.proc = &RC_WindowProc;
            // Taken back by ReleaseClass when the plug-in unloads: the procedure lives in this library.
            win::RegisterClass(cls);
            list.classRegistered = true;
        }
        // Pushed at the head, so the process list runs newest first.
        nextInList_ = list.head;
        if (list.head != nullptr) list.head->prevInList_ = this;
        list.head = this;
        ++list.count;
    }
    if (parent_ == nullptr) return;
    std::lock_guard<RC_Lock> hold(parent_->childLock_);
    // An owned popup goes to the front of the parent's popup chain; a child is appended at the end
    // of the child chain, so children keep their creation order.
    if ((creationFlags_ & kOwnedPopup) != 0) {
        nextSibling_ = parent_->firstPopup_;
        parent_->firstPopup_ = this;
        return;
    }
    RC_Window** link = &parent_->firstChild_;
    while (*link != nullptr) link = &(*link)->nextSibling_;
    *link = this;
}

void RC_Window::Unlink() {
    if (parent_ != nullptr) {
        {
            std::lock_guard<RC_Lock> hold(parent_->childLock_);
            // The chain is chosen by the same flag that Link used.
            RC_Window** link = (creationFlags_ & kOwnedPopup) != 0 ? &parent_->firstPopup_ : &parent_->firstChild_;
            for (; *link != nullptr; link = &(*link)->nextSibling_) {
                if (*link == this) {
                    *link = nextSibling_;
                    break;
                }
            }
        }
        // A windowless window drew on its parent, so the parent repaints the place it leaves.
        if (IsWindowless()) parent_->Invalidate();
    } else if ((creationFlags_ & kKeepsLoop) == 0) {
        // A top-level window without kKeepsLoop ends the thread's message loop when it goes;
        // PumpMessage then returns false.
        win::PostQuitMessage(0);
    }
    WindowList& list = List();
    std::lock_guard<std::mutex> hold(list.mutex);
    if (prevInList_ != nullptr) prevInList_->nextInList_ = nextInList_;
    if (nextInList_ != nullptr) nextInList_->prevInList_ = prevInList_;
    if (list.head == this) list.head = nextInList_;
    --list.count;
}

RC_Window::~RC_Window() {
    // The capture is cleared while the window is still whole, so top_->capture_ and the system
    // capture are released first.
    ClearStateFlags(kCapture);
    // With kClosing set, InvalidateArea stops at this window while the tree is torn down.
    OrState(kClosing);
    // Owned popups and children go first, on this thread, so none outlives its parent. They are
    // deleted directly: every window of a tree lives on this thread.
    while (firstPopup_ != nullptr) delete firstPopup_;
    while (firstChild_ != nullptr) delete firstChild_;
    bitmap_.reset();
    // Nobody may keep pointing at a window that is gone.
    if (top_ != nullptr && top_ != this) {
        if (top_->capture_ == this) top_->capture_ = nullptr;
        if (top_->focusWindow_ == this) top_->focusWindow_ = nullptr;
    }
    if (hwnd_ != 0) {
        // The user data is cleared before DestroyWindow, so the handle no longer points at the
        // object being destroyed.
        win::SetWindowLongPtr(hwnd_, win::GWLP_USERDATA, 0);
        win::DestroyWindow(hwnd_);
        hwnd_ = 0;
    }
    // Last, after every child and popup has removed itself from this window's chains.
    Unlink();
}

// Climbs while windows are windowless: kShown is checked on this window and its windowless
// ancestors, up to and including the first popup or the first window with its own system handle.
bool RC_Window::ShownChain() const {
    for (const RC_Window* w = this; w != nullptr; w = w->parent_) {
        if ((w->State() & kShown) == 0) return false;
        if (w->IsPopup() || !w->IsWindowless()) break;
    }
    return true;
}

// Any disabled ancestor up to and including the first popup disables this window; owners above a
// popup do not count.
bool RC_Window::EnabledChain() const {
    for (const RC_Window* w = this; w != nullptr; w = w->parent_) {
        if (!w->enabled_) return false;
        if (w->IsPopup()) break;
    }
    return true;
}

void RC_Window::OnFlagsChanged(std::uint32_t a, std::uint32_t b) {
    // `a` is the new first flag word; a windowless window cannot be topmost, so that bit is
    // dropped before the base class stores it.
    if (IsWindowless()) a &= ~kTopmost;
    const std::uint32_t old = FlagsA();
    RC_Object::OnFlagsChanged(a, b);
    const std::uint32_t changed = old ^ a;
    // Turning kRetainBitmap off drops the kept picture; Move toggles the flag off and on for this
    // reason after a resize.
    if ((changed & kRetainBitmap) != 0 && (a & kRetainBitmap) == 0) bitmap_.reset();
    // Only the topmost flag and the sizable frame are passed on to a system window.
    if (hwnd_ == 0) return;
    if ((changed & kTopmost) != 0) {
        win::SetWindowPos(hwnd_, (a & kTopmost) != 0 ? win::HWND_TOPMOST : win::HWND_NOTOPMOST, 0, 0, 0, 0,
                          win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    }
    if ((changed & kSizable) != 0) {
        auto style = static_cast<std::uint32_t>(win::GetWindowLongPtr(hwnd_, win::GWL_STYLE));
        style = (a & kSizable) != 0 ? (style | win::WS_THICKFRAME) : (style & ~win::WS_THICKFRAME);
        win::SetWindowLongPtr(hwnd_, win::GWL_STYLE, static_cast<win::LParam>(style));
    }
}

void RC_Window::SetX(int x) { Move(x, y_, width_, height_, true); }
void RC_Window::SetY(int y) { Move(x_, y, width_, height_, true); }
void RC_Window::SetWidth(int width) { Move(x_, y_, width, height_, true); }
void RC_Window::SetHeight(int height) { Move(x_, y_, width_, height, true); }

void RC_Window::Move(int x, int y, int width, int height, bool relayout) {
    // An unchanged rectangle neither relayouts children nor repaints.
    if (x == x_ && y == y_ && width == width_ && height == height_) return;
    x_ = x;
    y_ = y;
    if (width != width_ || height != height_) {
        const int dw = width - width_;
        const int dh = height - height_;
        // A size change that Show counted (minimise, or restore from minimised) uses up one count
        // and skips the child relayout, so children keep their sizes across a minimise.
        if (pendingResize_ > 0) {
            --pendingResize_;
        } else if (relayout) {
            // If the parent widens by 20, a child with kAnchorWidth grows by 20 and one with only
            // kAnchorRight moves 20 to the right; the width anchor wins when both are set. Each
            // child's Move relayouts its own children in turn.
            for (RC_Window* c = firstChild_; c != nullptr; c = c->nextSibling_) {
                const std::uint32_t s = c->Style();
                if ((s & (kAnchorWidth | kAnchorHeight | kAnchorRight | kAnchorBottom)) == 0) continue;
                int cx = c->x_, cy = c->y_, cw = c->width_, ch = c->height_;
                if (dw != 0) {
                    if ((s & kAnchorWidth) != 0) cw += dw;
                    else if ((s & kAnchorRight) != 0) cx += dw;
                }
                if (dh != 0) {
                    if ((s & kAnchorHeight) != 0) ch += dh;
                    else if ((s & kAnchorBottom) != 0) cy += dh;
                }
                c->Move(cx, cy, cw, ch, true);
            }
        }
        width_ = width;
        height_ = height;
        // Clearing and setting kRetainBitmap again drops the kept picture, which still has the old
        // size.
        if ((Style() & kRetainBitmap) != 0) {
            ClearFlags(kRetainBitmap, 0);
            SetFlags(kRetainBitmap, 0);
        }
    }
    if (IsWindowless()) {
        // A parent that keeps its picture paints again the place the window left as well.
        if (parent_ != nullptr && (parent_->Style() & kRetainBitmap) != 0) parent_->Invalidate();
        else Invalidate();
    } else if (hwnd_ != 0) {
        win::MoveWindow(hwnd_, x_, y_, width_, height_, true);
    }
}

// Only one bit is handled per call, under stateLock_, and only while a context exists.
void RC_Window::SelectOwn(std::uint32_t bit) {
    std::lock_guard<RC_Lock> hold(stateLock_);
    if (dc_ == nullptr) return;
    if (bit == kPenSelected) dc_->SelectPen(*pen_.GetHandle());
    if (bit == kBrushSelected) dc_->SelectBrush(*brush_.GetHandle());
    if (bit == kFontSelected) dc_->SelectFont(*font_.GetHandle());
}

// Puts a default pen, the null brush and a fixed Arial font into the context in place of the
// window's own objects.
void RC_Window::SelectStock(std::uint32_t bits) {
    std::lock_guard<RC_Lock> hold(stateLock_);
    if (dc_ == nullptr) return;
    if ((bits & kPenSelected) != 0) dc_->SelectPen(plat::gdi::Pen{});
    if ((bits & kBrushSelected) != 0) dc_->SelectBrush(plat::gdi::Brush::Null());
    if ((bits & kFontSelected) != 0) dc_->SelectFont(plat::gdi::Font(plat::gdi::FontDesc{0, 700, false, false, false, "Arial"}));
}

void RC_Window::SetStateFlags(std::uint32_t bits) {
    // Drawing objects are selected only into a live context; a flag without one would lie.
    if (dc_ == nullptr) bits &= ~(kPenSelected | kBrushSelected | kFontSelected);
    // The capture is taken only by a shown window whose enabled chain holds.
    if ((bits & kCapture) != 0 && !((State() & kShown) != 0 && EnabledChain())) bits &= ~kCapture;
    // OrState returns the flags as they were, so `newly` holds only bits not set before. For
    // example, with kPenSelected already set, asking for pen and font selects only the font.
    const std::uint32_t newly = bits & ~OrState(bits);
    for (std::uint32_t bit : {kPenSelected, kBrushSelected, kFontSelected}) {
        if ((newly & bit) != 0) SelectOwn(bit);
    }
    // The system capture goes to the top window's handle; top_->capture_ records which window of
    // the tree holds it.
    if ((newly & kCapture) != 0 && top_ != nullptr) {
        if (top_->hwnd_ != 0) win::SetCapture(top_->hwnd_);
        top_->capture_ = this;
    }
}

void RC_Window::ClearStateFlags(std::uint32_t bits) {
    // AndState returns the old state, so `cleared` holds only the asked bits that were actually
    // set.
    const std::uint32_t cleared = bits & AndState(~bits);
    if ((cleared & (kPenSelected | kBrushSelected | kFontSelected)) != 0) {
        SelectStock(cleared & (kPenSelected | kBrushSelected | kFontSelected));
    }
    if ((cleared & kCapture) != 0 && top_ != nullptr) {
        if (top_->capture_ == this) top_->capture_ = nullptr;
        // The system capture is released only if the top window still holds it.
        if (top_->hwnd_ != 0 && win::GetCapture() == top_->hwnd_) win::ReleaseCapture();
    }
}

void RC_Window::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) {
        // The capture goes when the holder or one of its ancestors is disabled.
        RC_Window* holder = top_ != nullptr ? top_->capture_ : nullptr;
        // Looks for this window on the path from the holder upward, so disabling an ancestor also
        // takes the capture from a descendant.
        for (RC_Window* w = holder; w != nullptr; w = w->parent_) {
            if (w == this) {
                holder->ClearStateFlags(kCapture);
                break;
            }
        }
        ClearStateFlags(kCapture);
    }
    if (hwnd_ != 0) {
        // From another thread the change is posted as kMsgEnable to the window's thread; on its
        // own thread EnableWindow is called directly.
        if (win::GetCurrentThreadId() != threadId_) {
            win::PostMessage(hwnd_, kMsgEnable, enabled ? 1 : 0, 0);
        } else {
            win::EnableWindow(hwnd_, enabled);
        }
    }
    // Every descendant repaints, since the enabled chain changes for all of them.
    InvalidateTree();
}

int RC_Window::Show(int command) {
    const std::uint32_t before = State();
    bool wasMaximised = false;
    switch (command) {
    case win::SW_HIDE:
        // AndState returns the old state: hiding a window that was neither shown nor minimised
        // ends here.
        if ((AndState(~(kShown | kMinimised)) & (kShown | kMinimised)) == 0) return 1;
        // Reset so the next Invalidate after showing again is not taken as a repaint already
        // waiting.
        dirty_.store(0, std::memory_order_release);
        break;
    case win::SW_MINIMIZE:
        OrState(kMinimised);
        AndState(~kShown);
        for (RC_Window* p = firstPopup_; p != nullptr; p = p->nextSibling_) {
            if ((p->State() & kShown) != 0) p->Show(win::SW_MINIMIZE);
        }
        // The next size change through Move skips the child relayout.
        ++pendingResize_;
        break;
    default: {
        if (command == win::SW_MAXIMIZE) {
            OrState(kMaximised);
            SavedRect(x_, y_, width_, height_);
            win::Rect work;
            win::GetWorkArea(&work);
            const int w = std::min(maxWidth_, work.Width());
            const int h = std::min(maxHeight_, work.Height());
            // Centred in the work area: with a 1920-wide area at 0 and maxWidth_ 1600, x is (1920
            // - 1600) / 2 = 160.
            Move(work.left + (work.Width() - w) / 2, work.top + (work.Height() - h) / 2, w, h, true);
        } else if (command == win::SW_RESTORE) {
            if ((before & kMaximised) != 0 && (before & kMinimised) == 0) {
                wasMaximised = true;
                AndState(~kMaximised);
                RestoreSavedRect();
            } else if ((before & kMinimised) != 0) {
                ++pendingResize_;
            }
        }
        OrState(kShown);
        AndState(~kMinimised);
        // Popups that are shown or minimised follow the owner's command.
        for (RC_Window* p = firstPopup_; p != nullptr; p = p->nextSibling_) {
            if ((p->State() & (kShown | kMinimised)) != 0) p->Show(command);
        }
        break;
    }
    }
    if ((State() & kShown) != 0) {
        Invalidate();
    } else {
        // A hidden window gives up any capture in its tree, and a windowless one has its parent
        // repaint the place.
        if (capture_ != nullptr) capture_->ClearStateFlags(kCapture);
        ClearStateFlags(kCapture);
        if (IsWindowless() && parent_ != nullptr) parent_->Invalidate();
    }
    if (IsWindowless() || hwnd_ == 0) return 1;
    if (command == win::SW_MINIMIZE && IsPopup()) {
        win::ShowWindow(hwnd_, win::SW_HIDE);
        return 1;
    }
    // Maximise and restore from maximised are carried out by Move alone; the system window is not
    // told to maximise or restore.
    if (command == win::SW_MAXIMIZE || wasMaximised) return 1;
    win::ShowWindow(hwnd_, command);
    return 1;
}

// Brings kShown in line with the system window's own visibility; a window that vanished is treated
// as minimised.
void RC_Window::FollowOwner() {
    const bool shows = win::IsWindowVisible(hwnd_);
    if (shows == ((State() & kShown) != 0)) return;
    if (shows) {
        OrState(kShown);
        AndState(~kMinimised);
        Invalidate();
        return;
    }
    // As a minimise of its own: gone from the screen until the owner comes back.
    OrState(kMinimised);
    AndState(~kShown);
    if (capture_ != nullptr) capture_->ClearStateFlags(kCapture);
    ClearStateFlags(kCapture);
}

void RC_Window::Invalidate() { InvalidateInternal(true); }

bool RC_Window::OnOwnThread() const { return win::GetCurrentThreadId() == threadId_; }

void RC_Window::InvalidateInternal(bool mark) {
    // The size is read on the window's own thread only; another thread's area is not used.
    InvalidateArea(mark, OnOwnThread() ? gdi::Rect{0, 0, width_, height_} : gdi::Rect{});
}

// On another thread the whole window is marked dirty. On its own thread only partDirty_ is set and
// dirty_ is left alone, so the already-dirty check in InvalidateArea cannot drop the part.
void RC_Window::InvalidatePart(const gdi::Rect& area) {
    if (!OnOwnThread()) {
        InvalidateInternal(true);
        return;
    }
    partDirty_.store(1, std::memory_order_release);
    InvalidateArea(false, area);
}

void RC_Window::InvalidateArea(bool mark, gdi::Rect area) {
    // On the window's own thread, which owns the geometry, the system window is asked to paint
    // only the area that changed; another thread asks for the whole client area.
    const bool ownThread = OnOwnThread();
    RC_Window* w = this;
    while (w != nullptr && (w->State() & kClosing) == 0) {
        if (mark) {
            // exchange returns the previous mark, so a second Invalidate before the paint stops
            // here.
            const bool was = w->dirty_.exchange(1, std::memory_order_acq_rel) != 0;
            // Already dirty since the last paint: its area is waiting to be painted.
            if (was && (w->hwnd_ != 0 || (w->parent_ != nullptr && (w->parent_->State() & kChildDirty) != 0))) return;
        }
        // The climb ends at the first window with its own system window; a hidden one is not asked
        // to paint.
        if (!w->IsWindowless()) {
            if (w->hwnd_ != 0 && (w->State() & kShown) != 0) win::InvalidateRect(w->hwnd_, ownThread ? &area : nullptr, false);
            return;
        }
        RC_Window* p = w->parent_;
        p->OrState(kChildDirty);
        // Moved into the parent's coordinates and clipped to its size: an area at 0,0 of a child
        // at 10,20 becomes an area at 10,20 in the parent.
        if (ownThread) area = area.Offset(w->x_, w->y_).Intersect(gdi::Rect{0, 0, p->width_, p->height_});
        w = p;
        // Only the starting window is marked dirty; its ancestors get kChildDirty instead.
        mark = false;
    }
}

void RC_Window::InvalidateTree() {
    Invalidate();
    // Recurses through children only; popups are not repainted.
    for (RC_Window* c = firstChild_; c != nullptr; c = c->nextSibling_) c->InvalidateTree();
}

void RC_Window::SetCaption(const char* text) {
    caption_.Assign(text != nullptr ? text : "");
    if (hwnd_ != 0) win::SetWindowText(hwnd_, caption_.Text());
    Invalidate();
}

void RC_Window::SetFrameWidth(int width) {
    // Clamped to half the smaller side and at least 0: a 100 by 40 window asked for 30 gets
    // min(30, 50, 20) = 20.
    width = std::max(0, std::min({width, width_ / 2, height_ / 2}));
    if (width == frameWidth_) return;
    frameWidth_ = width;
    Invalidate();
}

void RC_Window::SetBackgroundColour(RC_Colour colour) {
    if (colour == background_) return;
    background_ = colour;
    Invalidate();
}

void RC_Window::SetFrameColour(RC_Colour colour) {
    if (colour == frameColour_) return;
    frameColour_ = colour;
    Invalidate();
}

void RC_Window::SetFrameType(int type) {
    if (type == frameType_) return;
    frameType_ = type;
    Invalidate();
}

void RC_Window::SetTextColour(RC_Colour colour) {
    textColour_ = colour;
    // Applied to a live context at once; nothing is repainted.
    if (dc_ != nullptr) dc_->SetTextColor(colour);
}

void RC_Window::Close() {
    // OrState returns the old flags, so a second Close while closing does nothing. A system window
    // closes through a posted WM_CLOSE; a windowless one is deleted at once, so the caller must
    // not use it afterwards.
    if ((OrState(kClosing) & kClosing) != 0) return;
    if (hwnd_ != 0) {
        win::PostMessage(hwnd_, win::WM_CLOSE, 0, 0);
    } else {
        delete this;
    }
}

void RC_Window::ScreenPosition(int& x, int& y) const {
    x = 0;
    y = 0;
    const RC_Window* w = this;
    // Adds the offsets of windowless windows up to the first with a handle, then that window's
    // screen position: a windowless child at 5,7 of a window at 100,50 yields 105,57.
    for (; w != nullptr && w->hwnd_ == 0; w = w->parent_) {
        x += w->x_;
        y += w->y_;
    }
    if (w != nullptr) {
        win::Rect r;
        win::GetWindowRect(w->hwnd_, &r);
        x += r.left;
        y += r.top;
    }
}

void RC_Window::CreateCaret(int width, int height) {
    if (top_ == nullptr || top_->hwnd_ == 0) return;
    // The caret belongs to the top window's system handle, whatever window asks.
    win::CreateCaret(top_->hwnd_, width, height);
    win::ShowCaret(top_->hwnd_);
}

void RC_Window::SetCaretPos(int x, int y) {
    // Converted into the coordinates of the first ancestor with a system handle by adding each
    // windowless offset.
    for (const RC_Window* w = this; w != nullptr && w->hwnd_ == 0; w = w->parent_) {
        x += w->x_;
        y += w->y_;
    }
    win::SetCaretPos(x, y);
}

void RC_Window::SetCursorShape(std::uint32_t cursor) {
    // The cursor is set only when it differs, so repeated calls change nothing.
    if (win::GetCursor() != cursor) win::SetCursor(cursor);
}

bool RC_Window::PumpMessage(win::WParam* wParam) {
    win::Msg msg;
    // False once GetMessage returns false, as on the quit message that Unlink posts; wParam then
    // carries its code.
    const bool more = win::GetMessage(&msg, 0, 0, 0);
    if (more) {
        win::TranslateMessage(msg);
        win::DispatchMessage(msg);
    }
    if (wParam != nullptr) *wParam = msg.wParam;
    return more;
}

void RC_Window::SetStyle(std::uint32_t style) {
    // Only the difference is applied, additions first, each through SetFlags or ClearFlags so the
    // change handling runs on just those bits.
    const std::uint32_t add = style & ~FlagsA();
    if (add != 0) SetFlags(add, 0);
    const std::uint32_t drop = FlagsA() & ~style;
    if (drop != 0) ClearFlags(drop, 0);
}
