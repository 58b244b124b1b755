#include "platform/win/X11Backend.h"
#include "platform/win/BackendChoice.h"

// Our headers first: Xlib defines macros (None, Bool, Status, KeyPress...) that must not reach them.
#include "platform/win/CaretApi.h"
#include "platform/win/CursorApi.h"
#include "platform/win/InputApi.h"
#include "platform/win/MessageApi.h"
#include "platform/win/PollWait.h"
#include "platform/win/WindowApi.h"
#include "platform/win/WindowSystem.h"
#include "platform/sys/DebugOutput.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace plat::win {

struct X11Backend::Impl {
    Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    Atom deleteWindow = 0;
    Atom protocols = 0;
    Atom wmState = 0;
    Atom netWmState = 0;
    Atom netWmStateAbove = 0;
    Atom netActiveWindow = 0;
    Atom netRestackWindow = 0;
    Atom netSupportingWmCheck = 0;
    Atom netSupported = 0;
    Atom netClientListStacking = 0;
    std::recursive_mutex mutex;
    std::map<std::uint32_t, ::Window> windows; // top-level handle -> X window
    std::map<::Window, std::uint32_t> handles;
    std::map<std::uint32_t, Cursor> cursors;    // our cursor handle -> X cursor
    std::map<std::uint32_t, Rect> dirty;        // surface areas not shown yet, per top-level
    std::map<std::uint32_t, ::Window> transientFor; // the owner's X window each one was told of
    std::set<std::uint32_t> unmanaged;          // override-redirect: placed and stacked by us alone
    std::set<std::uint32_t> mapped;             // mapped by us, and not iconified
    std::set<std::uint32_t> iconic;             // iconified by us
    std::set<std::uint32_t> iconicAsLastRead;   // the manager's WM_STATE said Iconic when last read
    std::map<std::uint32_t, bool> above;        // whether _NET_WM_STATE_ABOVE was asked for
    std::set<std::uint32_t> awaitingFrame;      // mapped, not in the manager's frame yet, ours below it left
    // Taken by the manager since we last withdrew it, as the server told: framed, mapped
    // at its request, or given a state. Until then a restack or an activation about the window
    // would reach a manager that does not manage it (yet, or any more): none is asked.
    std::set<std::uint32_t> takenByManager;
    // The request that last withdrew each: what the server told before it was of the window's
    // older mapping, which the manager is letting go of.
    std::map<std::uint32_t, unsigned long> withdrawnAt;
    ::Window focused = 0;                       // ours that has the X input focus
    std::atomic<bool> applyingFocus{false};     // an activation that came from the desktop
    // What the window manager running now supports (EWMH); asked again when a manager may have
    // come or gone: the root's check window changed, or one of ours was reparented.
    bool managerKnown = false;
    std::set<Atom> managerSupports;
    Hcursor shownCursor = 0;
    std::atomic<bool> applyingConfigure{false}; // a move that came from the desktop, not to be echoed
    // The window whose minimise or restore the manager made, being applied (0: none): not to be
    // asked of the manager again.
    std::atomic<std::uint32_t> applyingWmStateOf{0};
    std::atomic<bool> lost{false};               // the connection is gone: no more X calls
    // The manager's order, followed (see FollowManagerOrder): the frame that holds each of ours
    // among the root's children, whose restacking we hear of, and the sibling each lay above.
    std::map<std::uint32_t, ::Window> frameOf;
    std::map<::Window, std::uint32_t> frames;
    std::map<::Window, ::Window> frameAbove;
    bool orderStale = false;                     // the manager may have restacked ours
    // The order (our mapped windows, top first) the last restack asked for, and whether the
    // manager was asked too: the same order is not asked again until the server told of a change,
    // so a request of the moment a window opened does not come again after the user restacked.
    std::vector<std::uint32_t> orderAsked;
    bool orderAskedOfManager = false;
    // The window system's order of all our top-level windows (top first) when the back end last
    // looked: a change that leaves it so (a move, a resize) asks no restack.
    std::vector<std::uint32_t> windowSystemOrder;
    // The screen may show another order than the one last asked for: followed at the end of the
    // batch of events, and the next restack asks again.
    void HeardOfRestacking() {
        orderStale = true;
        orderAsked.clear();
    }
    // Owned windows the manager iconified while their owner showed: shown again once the events
    // waiting are handled, unless the owner went too meanwhile.
    std::set<std::uint32_t> ownedIconified;
    // Owned windows hidden with their owner as the manager minimised it: left in the manager's
    // hands (see SettleOwnedWindowsLeftToTheManager), looked at again once the manager changed
    // the state of one of ours.
    std::set<std::uint32_t> leftToManager;
    bool leftToManagerStale = false;
    std::set<std::uint32_t> takenAlong; // of those, the ones the manager was seen to iconify
    // Our undecorated windows taken off the screen while the manager keeps the frame of the window
    // that owns them unmapped (another workspace): still shown for the window system, mapped
    // again with the frame.
    std::set<std::uint32_t> hiddenWithOwner;
    std::vector<std::uint32_t> orderRestackedFor; // the order seen when the rules last asked a restack
    unsigned rulesRestacks = 0;                  // restacks the rules asked of the manager, in all
};

namespace {

std::uint32_t KeysymToVk(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) return static_cast<std::uint32_t>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<std::uint32_t>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9) return static_cast<std::uint32_t>('0' + (sym - XK_0));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return VK_NUMPAD0 + static_cast<std::uint32_t>(sym - XK_KP_0);
    if (sym >= XK_F1 && sym <= XK_F12) return VK_F1 + static_cast<std::uint32_t>(sym - XK_F1);
    switch (sym) {
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
    case XK_Next: case XK_KP_Next: return VK_NEXT;
    case XK_Insert: case XK_KP_Insert: return VK_INSERT;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return VK_MENU;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Divide: return VK_DIVIDE;
    case XK_semicolon: return VK_OEM_1;
    case XK_equal: return VK_OEM_PLUS;
    case XK_comma: return VK_OEM_COMMA;
    case XK_minus: return VK_OEM_MINUS;
    case XK_period: return VK_OEM_PERIOD;
    case XK_slash: return VK_OEM_2;
    case XK_grave: return VK_OEM_3;
    case XK_bracketleft: return VK_OEM_4;
    case XK_backslash: return VK_OEM_5;
    case XK_bracketright: return VK_OEM_6;
    case XK_apostrophe: return VK_OEM_7;
    default: return 0;
    }
}

unsigned StandardCursorShape(std::uint32_t id) {
    switch (id) {
    case IDC_IBEAM: return XC_xterm;
    case IDC_WAIT: case IDC_APPSTARTING: return XC_watch;
    case IDC_CROSS: return XC_crosshair;
    case IDC_UPARROW: return XC_sb_up_arrow;
    case IDC_SIZENWSE: return XC_bottom_right_corner;
    case IDC_SIZENESW: return XC_bottom_left_corner;
    case IDC_SIZEWE: return XC_sb_h_double_arrow;
    case IDC_SIZENS: return XC_sb_v_double_arrow;
    case IDC_SIZEALL: return XC_fleur;
    case IDC_NO: return XC_X_cursor;
    case IDC_HAND: return XC_hand2;
    case IDC_HELP: return XC_question_arrow;
    default: return XC_left_ptr;
    }
}

// AND/XOR masks (rows of 16-bit words, most significant bit first) to X bitmaps (rows of bytes,
// least significant bit first): shown where AND is 0 or XOR is 1, white where only XOR is 1.
Cursor MakeMaskCursor(X11Backend::Impl& x, const CursorImage& shape) {
    const int srcStride = (shape.width + 15) / 16 * 2;
    const int dstStride = (shape.width + 7) / 8;
    std::vector<char> source(static_cast<std::size_t>(dstStride * shape.height), 0);
    std::vector<char> mask(source.size(), 0);
    for (int y = 0; y < shape.height; ++y) {
        for (int px = 0; px < shape.width; ++px) {
            const std::size_t si = static_cast<std::size_t>(y * srcStride + px / 8);
            const int bit = 7 - px % 8;
            const bool andBit = (shape.andMask[si] >> bit) & 1;
            const bool xorBit = (shape.xorMask[si] >> bit) & 1;
            const std::size_t di = static_cast<std::size_t>(y * dstStride + px / 8);
            if (!andBit || xorBit) mask[di] = static_cast<char>(mask[di] | (1 << (px % 8)));
            if (!andBit && xorBit) source[di] = static_cast<char>(source[di] | (1 << (px % 8)));
        }
    }
    Pixmap src = XCreateBitmapFromData(x.display, x.root, source.data(), static_cast<unsigned>(shape.width),
                                       static_cast<unsigned>(shape.height));
    Pixmap msk = XCreateBitmapFromData(x.display, x.root, mask.data(), static_cast<unsigned>(shape.width),
                                       static_cast<unsigned>(shape.height));
    XColor white{};
    XColor black{};
    white.red = white.green = white.blue = 0xFFFF;
    white.flags = black.flags = DoRed | DoGreen | DoBlue;
    Cursor cursor = XCreatePixmapCursor(x.display, src, msk, &white, &black, static_cast<unsigned>(shape.hotX),
                                        static_cast<unsigned>(shape.hotY));
    XFreePixmap(x.display, src);
    XFreePixmap(x.display, msk);
    return cursor;
}

Cursor XCursorFor(X11Backend::Impl& x, Hcursor handle) {
    auto it = x.cursors.find(handle);
    if (it != x.cursors.end()) return it->second;
    CursorImage shape;
    if (!GetCursorImage(handle, &shape)) return 0;
    const Cursor made = shape.standardId != 0 ? XCreateFontCursor(x.display, StandardCursorShape(shape.standardId))
                                              : MakeMaskCursor(x, shape);
    x.cursors[handle] = made;
    return made;
}

// The cursor the window system wants shown, on every X window of ours.
void FollowCursor(X11Backend::Impl& x) {
    const Hcursor wanted = GetCursor();
    if (wanted == x.shownCursor) return;
    x.shownCursor = wanted;
    const Cursor cursor = wanted ? XCursorFor(x, wanted) : 0;
    for (const auto& [handle, xw] : x.windows) XDefineCursor(x.display, xw, cursor);
}

// Shows an area of a top-level window's surface (empty: all of it) with the caret over it. The
// caret is inverted on the screen only, never in the surface, so an area that touches the caret
// is widened to hold all of it before the inversion.
void Present(X11Backend::Impl& x, std::uint32_t top, Rect area = {}) {
    auto surface = WindowSystem::Instance().Surfaces().Find(top);
    auto it = x.windows.find(top);
    if (!surface || it == x.windows.end() || surface->BitsPerPixel() != 32) return;
    if (area.IsEmpty()) area = surface->Bounds();

    const CaretState caret = GetCaretState();
    Rect caretArea;
    if (caret.visible && GetAncestor(caret.hwnd, GA_ROOT) == top) {
        Point origin;
        ClientToScreen(caret.hwnd, &origin);
        Rect topRect;
        GetWindowRect(top, &topRect);
        caretArea = caret.rect.Offset(origin.x - topRect.left, origin.y - topRect.top);
        if (!caretArea.Intersect(area).IsEmpty()) area = area.Union(caretArea);
        else caretArea = {};
    }
    area = area.Intersect(surface->Bounds());
    if (area.IsEmpty()) return;

    XImage* image = XCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(surface->Bits()), static_cast<unsigned>(surface->Width()),
                                 static_cast<unsigned>(surface->Height()), 32, surface->Pitch());
    if (!image) return;
    image->byte_order = LSBFirst; // the surface holds blue, green, red, unused in memory
    XPutImage(x.display, it->second, x.gc, image, area.left, area.top, area.left, area.top,
              static_cast<unsigned>(area.Width()), static_cast<unsigned>(area.Height()));
    image->data = nullptr; // the pixels belong to the surface
    XDestroyImage(image);
    if (caretArea.IsEmpty()) return;
    XGCValues values{};
    values.function = GXinvert;
    GC invert = XCreateGC(x.display, it->second, GCFunction, &values);
    XFillRectangle(x.display, it->second, invert, caretArea.left, caretArea.top,
                   static_cast<unsigned>(caretArea.Width()), static_cast<unsigned>(caretArea.Height()));
    XFreeGC(x.display, invert);
}

// Shows what was collected since the last flush.
void FlushDirty(X11Backend::Impl& x) {
    std::map<std::uint32_t, Rect> dirty;
    dirty.swap(x.dirty);
    for (const auto& [top, area] : dirty) Present(x, top, area);
    XFlush(x.display);
}

// --- errors ---------------------------------------------------------------------------------
// A protocol error (a window the manager destroyed under us, a request the server refused) is
// written to the debug output and the program goes on: Xlib's own handler would end it. Errors
// expected while asking about windows that are not ours are only counted.
std::atomic<int> quietErrors{0};
std::atomic<int> errorsWhileQuiet{0};

int OnProtocolError(Display* display, XErrorEvent* error) {
    if (quietErrors.load() > 0) {
        ++errorsWhileQuiet;
        return 0;
    }
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    char line[320];
    std::snprintf(line, sizeof line, "X protocol error: %s; request %u.%u, resource 0x%lx, serial %lu", text,
                  static_cast<unsigned>(error->request_code), static_cast<unsigned>(error->minor_code),
                  error->resourceid, error->serial);
    plat::sys::OutputDebugText(line);
    return 0;
}

// The connection is gone (the server ended or was killed). Xlib calls this and then the exit
// handler below; neither ends the program: Xlib answers every later call on the display at once,
// the back end stops making them, and the program is told so it can close in order. (Xlib 1.8
// unlocks the display's lock before these handlers and the call that found the loss unlocks it
// once more as it returns: harmless with the lock no longer used, and told to ThreadSanitizer.)
int OnConnectionLost(Display*) { return 0; }

std::mutex lostHandlerMutex;
std::function<void()> lostHandler;

void OnConnectionLostExit(Display*, void* data) {
    auto* x = static_cast<X11Backend::Impl*>(data);
    if (x->lost.exchange(true)) return;
    std::function<void()> handler;
    {
        std::lock_guard lock(lostHandlerMutex);
        handler = lostHandler;
    }
    if (handler) handler();
}

// Errors from the calls inside are expected and only counted; answers whether there were none.
template <typename Calls>
bool WithoutErrors(Display* display, Calls calls) {
    ++quietErrors;
    const int before = errorsWhileQuiet.load();
    calls();
    XSync(display, False);
    const bool clean = errorsWhileQuiet.load() == before;
    --quietErrors;
    return clean;
}

// --- the window manager ------------------------------------------------------------------------
std::vector<unsigned long> WindowProperty(Display* d, ::Window w, Atom property, Atom type, long length = 1024) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(d, w, property, 0, length, False, type, &actualType, &format, &count, &after, &data) ==
            Success &&
        data && actualType == type && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

// What an EWMH window manager running now supports; nothing without one (none at all, or one
// that does not follow EWMH). A manager that went away leaves its check window's name on the
// root: the window itself is gone then.
bool ManagerSupports(X11Backend::Impl& x, Atom feature) {
    if (!x.managerKnown) {
        x.managerSupports.clear();
        const auto check = WindowProperty(x.display, x.root, x.netSupportingWmCheck, XA_WINDOW);
        std::vector<unsigned long> own;
        if (!check.empty() && WithoutErrors(x.display, [&] {
                own = WindowProperty(x.display, check[0], x.netSupportingWmCheck, XA_WINDOW);
            }) && !own.empty() && own[0] == check[0]) {
            for (unsigned long atom : WindowProperty(x.display, x.root, x.netSupported, XA_ATOM))
                x.managerSupports.insert(atom);
        }
        x.managerKnown = true;
    }
    return x.managerSupports.count(feature) != 0;
}

// Whether any window manager runs, EWMH or not: it alone may redirect the root's children.
bool ManagerRedirects(X11Backend::Impl& x) {
    XWindowAttributes root{};
    return XGetWindowAttributes(x.display, x.root, &root) && (root.all_event_masks & SubstructureRedirectMask);
}

// The window that holds ours among the root's children: the manager's frame, or ours itself.
::Window RootLevelOf(X11Backend::Impl& x, ::Window w) {
    for (int depth = 0; depth < 16; ++depth) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x.display, w, &root, &parent, &children, &count)) return w;
        if (children) XFree(children);
        if (parent == 0 || parent == root) return w;
        w = parent;
    }
    return w;
}

void SendToManager(X11Backend::Impl& x, ::Window about, Atom message, long l0, long l1, long l2, long l3 = 0) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = about;
    ev.xclient.message_type = message;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    XSendEvent(x.display, x.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

// A manager that keeps the older layer hints besides EWMH's state pins the layer a window was
// mapped with: the state's removal alone leaves a window mapped "above" above for good. Its own
// message for the normal layer lets it go; a manager that does not list the hint never gets it.
void LeaveLayerAbove(X11Backend::Impl& x, ::Window xw) {
    constexpr long kNormalLayer = 4;
    const Atom layer = XInternAtom(x.display, "_WIN_LAYER", False);
    const auto protocols =
        WindowProperty(x.display, x.root, XInternAtom(x.display, "_WIN_PROTOCOLS", False), XA_ATOM);
    if (std::find(protocols.begin(), protocols.end(), layer) == protocols.end()) return;
    SendToManager(x, xw, layer, kNormalLayer, CurrentTime, 0);
}

// "Stay on top": the state a manager keeps a window in, above the normal ones. Before the window
// is mapped the property says it; while it is mapped under an EWMH manager only the manager may
// change it. Without one the property is ours, and tells a manager that starts later.
void TellAbove(X11Backend::Impl& x, std::uint32_t handle, ::Window xw, bool above) {
    auto told = x.above.find(handle);
    if (told != x.above.end() && told->second == above) return;
    x.above[handle] = above;
    // A window the manager has yet to take reads the property when it does.
    if ((x.mapped.count(handle) || x.iconic.count(handle)) && x.takenByManager.count(handle) &&
        ManagerSupports(x, x.netWmState)) {
        SendToManager(x, xw, x.netWmState, above ? 1 : 0, static_cast<long>(x.netWmStateAbove), 0, 1);
        if (!above) LeaveLayerAbove(x, xw);
        return;
    }
    if (above) {
        XChangeProperty(x.display, xw, x.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&x.netWmStateAbove), 1);
    } else {
        XDeleteProperty(x.display, xw, x.netWmState);
    }
}

// The window system's stacking of the top-level windows, top first. Taken before the back end's
// lock: the window system's lock comes first.
std::vector<std::uint32_t> StackingTopFirst() {
    auto& ws = WindowSystem::Instance();
    std::lock_guard lock(ws.Mutex());
    std::vector<std::uint32_t> order = ws.StackingOrderLocked();
    std::reverse(order.begin(), order.end());
    return order;
}

// Our windows the manager stacks (mapped, framed or not), bottom first, as the screen shows them:
// in the order of the root's children that hold them. An EWMH manager's stacking list tells when
// to look, not the order: fluxbox lists a window mapped later above one it keeps in its upper
// layer, below which the window lies on the screen.
std::vector<std::uint32_t> ShownOrderOfOurs(X11Backend::Impl& x) {
    std::vector<std::uint32_t> ours;
    auto counts = [&](std::uint32_t h) { return x.mapped.count(h) && !x.unmanaged.count(h); };
    std::map<::Window, std::uint32_t> byRootLevel;
    for (const auto& [h, xw] : x.windows) {
        if (!counts(h)) continue;
        auto frame = x.frameOf.find(h);
        byRootLevel[frame != x.frameOf.end() ? frame->second : xw] = h;
    }
    if (byRootLevel.empty()) return ours;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x.display, x.root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            if (auto it = byRootLevel.find(children[i]); it != byRootLevel.end()) ours.push_back(it->second);
    }
    if (children) XFree(children);
    return ours;
}

// Whether our managed windows from `from` on in an order (top first) lie so on the screen now.
bool ShownInOrder(X11Backend::Impl& x, const std::vector<std::uint32_t>& topFirst, std::size_t from) {
    std::vector<std::uint32_t> wanted;
    for (std::size_t at = from; at < topFirst.size(); ++at)
        if (x.mapped.count(topFirst[at]) && !x.unmanaged.count(topFirst[at])) wanted.push_back(topFirst[at]);
    if (wanted.size() < 2) return true;
    std::vector<std::uint32_t> shown;
    const std::vector<std::uint32_t> bottomFirst = ShownOrderOfOurs(x);
    for (auto it = bottomFirst.rbegin(); it != bottomFirst.rend(); ++it)
        if (std::find(wanted.begin(), wanted.end(), *it) != wanted.end()) shown.push_back(*it);
    return shown == wanted;
}

// The root's children bottom first, as the server shows them when first asked, then as one
// restacking asks them to be: whether a window already lies where the order wants it.
class RootStacking {
public:
    explicit RootStacking(X11Backend::Impl& x) : x_(x) {}
    // `lower` lies just below `upper` (on top with 0): nothing the manager stacks but windows of
    // ours lies between them. Undecorated windows of others (the manager's own tray, another
    // program's menu) may: the manager keeps its tray above every frame, and a request to raise
    // ours would only move our frame over our undecorated windows for a moment. So may what is
    // not on the screen (the manager's unmapped windows kept on top).
    bool JustBelow(::Window lower, ::Window upper) {
        const auto& c = Children();
        const auto lo = std::find(c.begin(), c.end(), lower);
        const auto up = upper ? std::find(c.begin(), c.end(), upper) : c.end();
        if (lo == c.end() || (upper && up == c.end()) || lo > up) return false;
        for (auto between = lo + 1; between != up; ++between) {
            if (x_.handles.count(*between) || x_.frames.count(*between)) continue;
            XWindowAttributes at{};
            if (WithoutErrors(x_.display, [&] { XGetWindowAttributes(x_.display, *between, &at); }) &&
                at.map_state == IsViewable && !at.override_redirect)
                return false;
        }
        return true;
    }
    // A request went out: `w` on top (`below` 0) or just below `below`.
    void Asked(::Window w, ::Window below) {
        auto& c = Children();
        if (auto at = std::find(c.begin(), c.end(), w); at != c.end()) c.erase(at);
        auto upper = below ? std::find(c.begin(), c.end(), below) : c.end();
        c.insert(upper, w);
    }

private:
    std::vector<::Window>& Children() {
        if (!children_) {
            children_.emplace();
            ::Window root = 0, parent = 0, *list = nullptr;
            unsigned count = 0;
            if (XQueryTree(x_.display, x_.root, &root, &parent, &list, &count)) children_->assign(list, list + count);
            if (list) XFree(list);
        }
        return *children_;
    }
    X11Backend::Impl& x_;
    std::optional<std::vector<::Window>> children_;
};

// Stacks our shown X windows as the window system has them (top first), above every other window.
// Only true siblings are restacked directly: our windows that lie among the root's children (all
// of them without a manager; the undecorated ones, which no manager handles, with one) are placed
// against the root's child that holds the window of ours just above. A window in a manager's
// frame is restacked through the manager: _NET_RESTACK_WINDOW where it follows EWMH, else as ICCCM
// says (the request goes to the manager when the window lies in its frame), against the nearest
// window above that the manager handles too.
// A manager without EWMH has no window of ours to stack against while the window above is not in
// its frame yet: the windows below are left where they are (the frame, made last, comes up above
// them) and the whole order is asked again once the frame holds that window, unless nothing is left
// to ask: no window of ours is wanted above the new one and those below already lie in the order
// wanted. Raised instead, they would go above it, and stay there. Asked again for nothing, the
// order of the moment the window was mapped would come after whatever the user did since (a pager
// raising the window below), and undo it.
// With `followingOnly` nothing is raised and the manager is not asked: the undecorated windows
// only are put back below the frames of ours that the manager has restacked since.
void Restack(X11Backend::Impl& x, const std::vector<std::uint32_t>& topFirst, bool followingOnly = false) {
    std::vector<std::uint32_t> asking;
    for (std::uint32_t h : topFirst)
        if (x.mapped.count(h)) asking.push_back(h);
    if (asking == x.orderAsked && (x.orderAskedOfManager || followingOnly)) return;
    x.orderAskedOfManager = !followingOnly;
    x.orderAsked = std::move(asking);
    const bool throughManager = ManagerSupports(x, x.netRestackWindow);
    const bool managerRuns = ManagerRedirects(x);
    ::Window managedAbove = 0;  // the nearest managed window of ours above, while going down
    ::Window rootLevelAbove = 0; // the root's child holding the window of ours just above
    bool frameAwaited = false;   // a managed window of ours above is not in the manager's frame yet
    bool askAgain = false;       // and the order is to be asked again once it is
    RootStacking screen(x);
    for (std::size_t at = 0; at < topFirst.size(); ++at) {
        const std::uint32_t h = topFirst[at];
        auto it = x.windows.find(h);
        if (it == x.windows.end() || !x.mapped.count(h)) continue;
        const ::Window xw = it->second;
        const bool managed = !x.unmanaged.count(h);
        const ::Window rootLevel = RootLevelOf(x, xw);
        const bool awaitsManager = managed && managerRuns && !followingOnly && !x.takenByManager.count(h);
        if (followingOnly && (managed || !rootLevelAbove)) {
            // Left where it is.
        } else if (!managed) {
            XWindowChanges changes{};
            changes.sibling = rootLevelAbove;
            changes.stack_mode = rootLevelAbove ? Below : Above;
            XConfigureWindow(x.display, xw, CWStackMode | (rootLevelAbove ? CWSibling : 0u), &changes);
            screen.Asked(rootLevel, rootLevelAbove);
        } else if (screen.JustBelow(rootLevel, rootLevelAbove)) {
            // Already there. A request would only reach the manager after whatever the user did
            // meanwhile (minimised the group as a window of it opened, or raised this window from a
            // pager), and undo it. Below undecorated windows of ours alone, the manager would raise
            // its frame over them (our own move of such a window asks the order again at every
            // step), they would be put back above it, and a press on them would land on the frame
            // meanwhile.
        } else if (throughManager) {
            // Source 2: an order the user asked for (a click in the program), not one the
            // manager's focus-stealing rules may refuse.
            // A window the manager has yet to take comes up where it puts what it takes; asked
            // once heard of it, the order could come after the user restacked meanwhile.
            if (!awaitsManager)
                SendToManager(x, xw, x.netRestackWindow, 2, static_cast<long>(managedAbove),
                              managedAbove ? Below : Above);
        } else if (frameAwaited || awaitsManager) {
            // Left below the window still to be framed; asked again once it is.
        } else {
            // Directly while the window lies among the root's children (no manager); in a frame the
            // server refuses the sibling and Xlib hands the request to the manager instead.
            XWindowChanges changes{};
            changes.sibling = rootLevelAbove;
            changes.stack_mode = rootLevelAbove ? Below : Above;
            XReconfigureWMWindow(x.display, xw, x.screen, CWStackMode | (rootLevelAbove ? CWSibling : 0u), &changes);
            screen.Asked(rootLevel, rootLevelAbove);
        }
        if (managed && managerRuns && !throughManager && (rootLevel == xw || awaitsManager) && !followingOnly) {
            if (!frameAwaited) askAgain = managedAbove || !ShownInOrder(x, topFirst, at + 1);
            frameAwaited = true;
            if (askAgain) x.awaitingFrame.insert(h);
        }
        if (managed && !awaitsManager) managedAbove = xw; // never a sibling the manager does not know
        // A window just mapped that the manager has yet to put in its frame leaves the root's
        // children at any moment: the server would refuse it as a sibling (BadMatch). The
        // undecorated ones below go against the window above it meanwhile; the whole order is
        // asked again once its frame holds it.
        if (!managed || !managerRuns || rootLevel != xw) rootLevelAbove = rootLevel;
    }
}

// Whether the window system's order (top first) is another than when the back end last looked,
// which it now does.
bool OrderChanged(X11Backend::Impl& x, const std::vector<std::uint32_t>& topFirst) {
    if (topFirst == x.windowSystemOrder) return false;
    x.windowSystemOrder = topFirst;
    return true;
}

// Activation the window system made (not one that came from the manager): the manager is asked to
// give the window the focus and raise it, as the user's click would.
void RequestActivation(X11Backend::Impl& x, std::uint32_t handle) {
    auto it = x.windows.find(handle);
    if (it == x.windows.end() || x.unmanaged.count(handle) || !x.mapped.count(handle)) return;
    if (x.focused == it->second || !ManagerSupports(x, x.netActiveWindow)) return;
    // Not asked of a manager that has yet to take the window (it activates what it takes if it
    // will): asked later, once heard of it, the activation could come after the user minimised the
    // window or activated another program's, and undo that.
    if (!x.takenByManager.count(handle) && ManagerRedirects(x)) return;
    SendToManager(x, it->second, x.netActiveWindow, 2, CurrentTime, 0);
}

// The manager iconified a window that has an owner: most managers iconify the windows a window
// owns with it, and some offer a minimise button on them too. An owned window goes and comes with
// its owner only (the owner's minimise hides it, its restore shows it again in its old order), so
// it is never minimised on its own: that would leave it minimised, or withdrawn for good, once the
// owner is back, and a modal box minimised behind the owner it disabled would leave the program
// dead. Answers whether the window was one with an owner, so handled here; one iconified is shown
// again by ShowOwnedWindowsIconifiedAlone unless its owner goes too.
bool KeepOwnedWindowWithItsOwner(X11Backend::Impl& x, ::Window xw, bool iconic) {
    std::lock_guard lock(x.mutex);
    const auto handle = x.handles.find(xw);
    if (handle == x.handles.end()) return false;
    const auto owner = x.transientFor.find(handle->second);
    if (owner == x.transientFor.end() || owner->second == 0) return false;
    if (iconic) x.ownedIconified.insert(handle->second);
    else x.ownedIconified.erase(handle->second);
    return true;
}

// The state the manager gives the window now (NormalState, IconicState, ...), asked of the server
// (its WM_STATE); -1 when it gave none.
long WmStateOnServer(X11Backend::Impl& x, ::Window w) {
    const auto state = WindowProperty(x.display, w, x.wmState, x.wmState, 2);
    return state.empty() ? -1 : static_cast<long>(state[0]);
}

// The server told that the manager has one of ours now (it framed it, mapped it at its request or
// gave it a state): the order left waiting for it is asked.
void ManagerTook(X11Backend::Impl& x, std::uint32_t hwnd, unsigned long serial, const std::vector<std::uint32_t>& order) {
    const auto withdrawn = x.withdrawnAt.find(hwnd);
    if (withdrawn != x.withdrawnAt.end() && serial < withdrawn->second) return;
    if (!x.takenByManager.insert(hwnd).second) return;
    if (x.awaitingFrame.erase(hwnd) && x.mapped.count(hwnd)) {
        x.HeardOfRestacking();
        Restack(x, order);
    }
    XFlush(x.display);
}

// Once the events waiting are handled (a manager that iconifies a group may tell of the owned
// windows before the owner), each owned window iconified while its owner still shows, on the
// server as in the window system, is asked back: a map request of an iconic window makes it normal.
void ShowOwnedWindowsIconifiedAlone(X11Backend::Impl& x) {
    std::lock_guard lock(x.mutex);
    if (x.ownedIconified.empty() || x.lost) return;
    XSync(x.display, False);
    if (XPending(x.display) > 0) return; // more to hear first: the next batch decides
    for (std::uint32_t handle : x.ownedIconified) {
        const auto window = x.windows.find(handle);
        const auto owner = x.transientFor.find(handle);
        if (window == x.windows.end() || owner == x.transientFor.end() || !x.mapped.count(handle)) continue;
        const auto ownerHandle = x.handles.find(owner->second);
        const bool ownerShows = ownerHandle != x.handles.end() && x.mapped.count(ownerHandle->second) &&
                                WmStateOnServer(x, owner->second) != IconicState;
        if (ownerShows && WmStateOnServer(x, window->second) == IconicState) XMapWindow(x.display, window->second);
    }
    x.ownedIconified.clear();
    XFlush(x.display);
}

// Taken from the screen and from the manager. ICCCM: a window withdrawn tells the root as well, so
// that a manager forgets it even when it had it iconified (and so unmapped already).
void Withdraw(X11Backend::Impl& x, ::Window xw) {
    // The manager lets it go at its own pace, and may frame it anew once it is mapped again.
    if (auto handle = x.handles.find(xw); handle != x.handles.end()) {
        x.takenByManager.erase(handle->second);
        x.withdrawnAt[handle->second] = NextRequest(x.display);
    }
    XUnmapWindow(x.display, xw);
    XEvent withdrawn{};
    withdrawn.xunmap.type = UnmapNotify;
    withdrawn.xunmap.event = x.root;
    withdrawn.xunmap.window = xw;
    XSendEvent(x.display, x.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &withdrawn);
}

// Once the events waiting are handled, each owned window left to the manager as it minimised the
// owner is withdrawn if the manager did not take it along (the owner iconic, the window not), or
// if the owner shows again without it (the window system no longer shows it). Otherwise it stays
// in the manager's hands and comes back with the owner's restore (by the manager's, or asked by
// TopLevelChanged when the manager kept it minimised).
void SettleOwnedWindowsLeftToTheManager(X11Backend::Impl& x) {
    std::lock_guard lock(x.mutex);
    if (x.leftToManager.empty() || !x.leftToManagerStale || x.lost) return;
    XSync(x.display, False);
    if (XPending(x.display) > 0) return; // more to hear first: the next batch decides
    x.leftToManagerStale = false;
    for (auto it = x.leftToManager.begin(); it != x.leftToManager.end();) {
        const auto window = x.windows.find(*it);
        const auto owner = x.transientFor.find(*it);
        if (window == x.windows.end() || owner == x.transientFor.end() || owner->second == 0 ||
            x.mapped.count(*it) || x.iconic.count(*it)) {
            x.takenAlong.erase(*it);
            it = x.leftToManager.erase(it);
            continue;
        }
        const auto ownerHandle = x.handles.find(owner->second);
        const bool ownerShows = ownerHandle != x.handles.end() && x.mapped.count(ownerHandle->second);
        // Once seen iconic, the manager took it along: normal again while the owner is still
        // iconic is the group's restore under way (some managers give the owned windows back
        // first), not a window left behind.
        const bool iconic = WmStateOnServer(x, window->second) == IconicState;
        if (iconic) x.takenAlong.insert(*it);
        const bool leftBehind = !iconic && !x.takenAlong.count(*it) && WmStateOnServer(x, owner->second) == IconicState;
        if (!ownerShows && !leftBehind) {
            ++it;
            continue;
        }
        Withdraw(x, window->second);
        x.takenAlong.erase(*it);
        it = x.leftToManager.erase(it);
    }
    XFlush(x.display);
}

// The manager iconified one of ours (its minimise button) or gave it back: the window system's
// minimise and restore, as the window's own system menu would ask for them. Sent, not posted: the
// state is compared with the window's at the moment it is applied, and the back end knows the
// minimise came from the manager.
void FollowWmState(X11Backend::Impl& x, std::uint32_t hwnd, ::Window xw) {
    std::vector<unsigned long> state;
    {
        std::lock_guard lock(x.mutex);
        state = WindowProperty(x.display, xw, x.wmState, x.wmState, 2);
        if (!state.empty() && state[0] == IconicState) x.iconicAsLastRead.insert(hwnd);
        else x.iconicAsLastRead.erase(hwnd);
    }
    if (state.empty() || !IsWindowVisible(hwnd)) return;
    const bool iconic = state[0] == IconicState;
    if (!IsIconic(hwnd) && KeepOwnedWindowWithItsOwner(x, xw, iconic)) return;
    if (iconic && !IsIconic(hwnd) && !IsWindowEnabled(hwnd)) {
        // A window disabled by a modal box of its own is not minimised: a manager that minimises
        // the whole group when the box is minimised (openbox) would leave the box out of reach,
        // and nothing to restore it with. The manager is asked to give the group back: a map
        // request of an iconic window makes it normal, and the box comes back with its owner.
        std::lock_guard lock(x.mutex);
        if (x.lost) return;
        XMapWindow(x.display, xw);
        XFlush(x.display);
        return;
    }
    if (iconic == IsIconic(hwnd)) return;
    x.applyingWmStateOf = hwnd;
    SendMessage(hwnd, WM_SYSCOMMAND, iconic ? SC_MINIMIZE : SC_RESTORE, 0);
    x.applyingWmStateOf = 0;
}

// The manager took the frame of one of ours off the screen, or put it back, without minimising
// the window (a workspace left or come back to: its WM_STATE stays, or says withdrawn). Our
// undecorated windows that it owns, directly or through another of them, have no frame for the
// manager to take along: they go and come with it, as they do with a minimise, and the window
// system still shows them.
void FollowOwnerOnScreen(X11Backend::Impl& x, std::uint32_t owner, bool onScreen) {
    const auto ownerWindow = x.windows.find(owner);
    if (ownerWindow == x.windows.end() || x.lost) return;
    std::set<::Window> owners{ownerWindow->second};
    for (bool more = true; more;) {
        more = false;
        for (const auto& [handle, ownedBy] : x.transientFor) {
            const auto w = x.windows.find(handle);
            if (w == x.windows.end() || !x.unmanaged.count(handle) || !owners.count(ownedBy)) continue;
            if (!owners.insert(w->second).second) continue;
            more = true;
            if (onScreen) {
                if (x.hiddenWithOwner.erase(handle) && x.mapped.count(handle)) XMapWindow(x.display, w->second);
            } else if (x.mapped.count(handle) && x.hiddenWithOwner.insert(handle).second) {
                XUnmapWindow(x.display, w->second);
            }
        }
    }
    // Mapped again on top of everything: back into their places among ours.
    if (onScreen) x.HeardOfRestacking();
    XFlush(x.display);
}

// The root and the manager's frames around ours: what they tell is noted, and the manager's order
// followed once the events waiting are handled. Answers whether the event was one of theirs.
bool HandleDesktopEvent(X11Backend::Impl& x, const XEvent& ev) {
    std::lock_guard lock(x.mutex);
    if (ev.xany.window == x.root) {
        if (ev.type == PropertyNotify) {
            // A manager came, went or changed what it supports.
            if (ev.xproperty.atom == x.netSupportingWmCheck || ev.xproperty.atom == x.netSupported) {
                x.managerKnown = false;
                x.HeardOfRestacking();
            }
            if (ev.xproperty.atom == x.netClientListStacking) x.HeardOfRestacking();
        }
        return true;
    }
    auto frame = x.frames.find(ev.xany.window);
    if (frame == x.frames.end()) return false;
    if (ev.type == ConfigureNotify) {
        // Restacked when the sibling it lies above changed; a move alone leaves the order.
        auto [above, fresh] = x.frameAbove.try_emplace(frame->first, ev.xconfigure.above);
        if (fresh || above->second != ev.xconfigure.above) x.HeardOfRestacking();
        above->second = ev.xconfigure.above;
    } else if (ev.type == UnmapNotify || ev.type == MapNotify) {
        FollowOwnerOnScreen(x, frame->second, ev.type == MapNotify);
    } else if (ev.type == DestroyNotify) {
        x.frameOf.erase(frame->second);
        x.frameAbove.erase(frame->first);
        x.frames.erase(frame);
    }
    return true;
}

// Hears of the restacking of the frame that holds one of ours (0: none, ours lies among the
// root's children itself).
void FollowFrame(X11Backend::Impl& x, std::uint32_t hwnd, ::Window frame) {
    if (auto old = x.frameOf.find(hwnd); old != x.frameOf.end()) {
        if (old->second == frame) return;
        x.frames.erase(old->second);
        x.frameAbove.erase(old->second);
        // The old frame may be gone already.
        WithoutErrors(x.display, [&] { XSelectInput(x.display, old->second, NoEventMask); });
        x.frameOf.erase(old);
    }
    if (frame == 0) return;
    if (!WithoutErrors(x.display, [&] { XSelectInput(x.display, frame, StructureNotifyMask); })) return;
    x.frameOf[hwnd] = frame;
    x.frames[frame] = hwnd;
}

// Our undecorated windows (menus, hints, the plug-in's own windows) go back where the window
// system's order has them among ours, each just above the window of ours below it: a frame the
// manager raised does not cover the box or popup above it (a modal box among them), and nothing
// is raised above another program's window the user brought forward.
void PlaceUnmanagedAmongFrames(X11Backend::Impl& x, const std::vector<std::uint32_t>& topFirst) {
    ::Window below = 0; // the root's child holding the window of ours just below, going up
    std::optional<bool> managerRuns;
    for (auto it = topFirst.rbegin(); it != topFirst.rend(); ++it) {
        auto w = x.windows.find(*it);
        if (w == x.windows.end() || !x.mapped.count(*it)) continue;
        if (!x.unmanaged.count(*it)) {
            // A window the manager is still to frame gives no place to stack against.
            auto frame = x.frameOf.find(*it);
            if (frame != x.frameOf.end()) below = frame->second;
            else if (!(managerRuns ? *managerRuns : *(managerRuns = ManagerRedirects(x)))) below = w->second;
            continue;
        }
        if (below) {
            XWindowChanges changes{};
            changes.sibling = below;
            changes.stack_mode = Above;
            XConfigureWindow(x.display, w->second, CWSibling | CWStackMode, &changes);
            // The frame below now lies under another sibling than its last configure said, and
            // the manager raising it again above this window tells the same sibling once more:
            // that raise must still count as a restack.
            x.frameAbove.clear();
        }
        below = w->second;
    }
}

// The manager (or the user through it: a title bar, a pager, "always on top") restacked our
// windows: the window system takes that order as its own, so hit testing and activation read what
// the user sees. Where the window system's rules want another order (a modal dialog below the
// window it disabled), the manager is asked once for each order it shows: a manager that keeps
// its own order is not asked again and again. Our undecorated windows follow the frames.
void FollowManagerOrder(X11Backend::Impl& x) {
    std::vector<std::uint32_t> shown;
    {
        std::lock_guard lock(x.mutex);
        if (x.lost) return;
        x.orderStale = false;
        shown = ShownOrderOfOurs(x);
    }
    {
        auto& ws = WindowSystem::Instance();
        std::lock_guard lock(ws.Mutex());
        ws.AdoptScreenOrderLocked(shown);
    }
    const std::vector<std::uint32_t> order = StackingTopFirst();
    std::lock_guard lock(x.mutex);
    if (x.lost) return;
    OrderChanged(x, order);
    std::vector<std::uint32_t> wanted;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (std::find(shown.begin(), shown.end(), *it) != shown.end()) wanted.push_back(*it);
    if (wanted != shown && shown != x.orderRestackedFor) {
        x.orderRestackedFor = shown;
        ++x.rulesRestacks;
        Restack(x, order);
    } else {
        PlaceUnmanagedAmongFrames(x, order);
    }
    XFlush(x.display);
}

// The server lost an area of one of ours (another window moved over it): that area is shown again
// with what was collected, at the end of the batch of events. A window dragged over the panel
// exposes strips of it many times a second; the whole surface each time cost the panel a tenth of
// a core.
void ShowAgain(X11Backend::Impl& x, std::uint32_t hwnd, const XExposeEvent& ev) {
    const Rect lost{ev.x, ev.y, ev.x + ev.width, ev.y + ev.height};
    std::lock_guard lock(x.mutex);
    auto [it, fresh] = x.dirty.try_emplace(hwnd, lost);
    // An empty area stands for the whole surface and stays so.
    if (!fresh && !it->second.IsEmpty()) it->second = it->second.Union(lost);
}

// Where the server has one of ours, when that is where the manager keeps it: the window system
// follows it (hit testing, the place saved and asked again at a restore). Not while the manager
// has it iconic, nor while the frame holding it is smaller than the window: a manager's minimise
// and restore animations (openbox's) shrink the frame towards the bottom of the screen and back,
// and a manager's notice sent meanwhile made the panel take a point of the way as its place, save
// it and ask it of the manager at the next restore. The place is asked of the server: a manager's
// own notice may tell another (icewm's counts its title bar twice).
std::optional<Rect> SettledPlace(X11Backend::Impl& x, std::uint32_t hwnd, const XConfigureEvent& ev) {
    if (x.iconicAsLastRead.count(hwnd)) return std::nullopt;
    int rootX = 0;
    int rootY = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(x.display, ev.window, x.root, 0, 0, &rootX, &rootY, &child)) return std::nullopt;
    const Rect place{rootX, rootY, rootX + ev.width, rootY + ev.height};
    const auto frame = x.frameOf.find(hwnd);
    if (frame == x.frameOf.end()) return place;
    ::Window frameRoot = 0;
    int frameX = 0;
    int frameY = 0;
    unsigned frameWidth = 0;
    unsigned frameHeight = 0;
    unsigned border = 0;
    unsigned depth = 0;
    // The frame may be gone already (the manager let the window go).
    ++quietErrors;
    const Status known =
        XGetGeometry(x.display, frame->second, &frameRoot, &frameX, &frameY, &frameWidth, &frameHeight, &border, &depth);
    --quietErrors;
    if (!known) return std::nullopt;
    const Rect held{frameX, frameY, frameX + static_cast<int>(frameWidth + 2 * border),
                    frameY + static_cast<int>(frameHeight + 2 * border)};
    if (held.Intersect(place) != place) return std::nullopt; // the frame does not hold the whole window
    return place;
}

// A menu of ours being tracked keeps the keys: a window without a frame gets no focus of its own
// from the server, so the focus on (or the pointer over) the window it opened from is what brings
// the keys to it; that focus arriving late (fluxbox's, for a click made before the menu opened) is
// no turn away from the menu.
bool AMenuKeepsTheKeys(X11Backend::Impl& x, std::uint32_t hwnd) {
    const Hwnd active = GetActiveWindow();
    if (active == hwnd || active == 0 || GetCapture() != active) return false;
    std::lock_guard lock(x.mutex);
    return x.unmanaged.count(active) != 0;
}

// The activation the desktop made, as the window system takes it: the manager stacked what it
// activated, if it raises at all.
void ActivateAsTheDesktopDid(X11Backend::Impl& x, std::uint32_t hwnd) {
    x.applyingFocus = true;
    SetActiveWindow(hwnd);
    x.applyingFocus = false;
}

// A key the server delivered to a window of ours that is not the active one. The server sends
// keys to the window the manager focused (or, with the focus set on no window, as under no manager
// or twm, to the one under the pointer): that is the one the user types to, and it becomes the
// active one, without raising it, as the desktop made it so. Another framed window the program
// activated itself has not got the focus yet (the manager has yet to hear of it, or declined):
// its keys are typed to it once the manager gives it the focus. Only an undecorated window keeps
// the keys while the focus is on a window: it gets no focus of its own and is typed to through
// the window that holds it. A window a modal dialog disabled stays passed over (its keys go to
// the dialog), and a tracked menu keeps them.
void FollowTheKeysWhereTheServerSentThem(X11Backend::Impl& x, std::uint32_t hwnd) {
    const Hwnd active = GetActiveWindow();
    if (active == hwnd || !IsWindowEnabled(hwnd) || AMenuKeepsTheKeys(x, hwnd)) return;
    bool activeUndecorated;
    {
        std::lock_guard lock(x.mutex);
        activeUndecorated = x.unmanaged.count(active) != 0;
    }
    if (activeUndecorated) {
        ::Window focus = None;
        int revertTo = 0;
        XGetInputFocus(x.display, &focus, &revertTo);
        if (focus != PointerRoot && focus != x.root) return;
    }
    ActivateAsTheDesktopDid(x, hwnd);
}

void HandleEvent(X11Backend::Impl& x, XEvent& ev) {
    if (HandleDesktopEvent(x, ev)) return;
    std::uint32_t hwnd = 0;
    {
        std::lock_guard lock(x.mutex);
        auto it = x.handles.find(ev.xany.window);
        if (it == x.handles.end()) return;
        hwnd = it->second;
    }
    switch (ev.type) {
    case MapNotify: {
        // Under a manager, mapped only once the manager took the map request.
        const std::vector<std::uint32_t> order = StackingTopFirst();
        std::lock_guard lock(x.mutex);
        x.HeardOfRestacking();
        if (!x.lost) ManagerTook(x, hwnd, ev.xany.serial, order);
        break;
    }
    case UnmapNotify: {
        std::lock_guard lock(x.mutex);
        x.HeardOfRestacking();
        break;
    }
    case ReparentNotify: {
        // Into a manager's frame or back to the root: a manager started or ended.
        const bool framed = ev.xreparent.parent != x.root;
        const std::vector<std::uint32_t> order = StackingTopFirst();
        std::lock_guard lock(x.mutex);
        x.managerKnown = false;
        x.HeardOfRestacking();
        FollowFrame(x, hwnd, framed ? RootLevelOf(x, ev.xreparent.window) : 0);
        // A frame that went (the manager ended) tells no more whether it shows.
        FollowOwnerOnScreen(x, hwnd, true);
        if (framed) ManagerTook(x, hwnd, ev.xany.serial, order);
        else x.takenByManager.erase(hwnd); // let go: a manager to come takes it anew
        // A manager that reads no state from the window it maps (fluxbox) hears "above" now that
        // it handles the window; to one that read it, the request changes nothing.
        if (auto above = x.above.find(hwnd); framed && x.takenByManager.count(hwnd) && above != x.above.end() &&
                                              above->second && ManagerSupports(x, x.netWmState)) {
            SendToManager(x, ev.xreparent.window, x.netWmState, 1, static_cast<long>(x.netWmStateAbove), 0, 1);
            XFlush(x.display);
        }
        // Let go while the program shows it: the manager took our withdrawal (a hide) after the
        // show that followed it at once, which it took as nothing, the window being still in its
        // frame then (icewm). The window is asked to be mapped again, now that the manager holds
        // it no more; a manager that ends leaves its windows mapped, and nothing is asked.
        if (!framed && x.mapped.count(hwnd) && !x.unmanaged.count(hwnd) && !x.lost) {
            XWindowAttributes at{};
            if (XGetWindowAttributes(x.display, ev.xreparent.window, &at) && at.map_state == IsUnmapped) {
                XMapWindow(x.display, ev.xreparent.window);
                XFlush(x.display);
            }
        }
        // The window the last restacking could not stack against is in its frame now.
        if (x.awaitingFrame.erase(hwnd) && framed && x.mapped.count(hwnd)) {
            Restack(x, order);
            XFlush(x.display);
        }
        break;
    }
    case PropertyNotify:
        if (ev.xproperty.atom != x.wmState) break;
        {
            // A manager that does not frame its windows tells it has one by its state only.
            const std::vector<std::uint32_t> order = StackingTopFirst();
            std::lock_guard lock(x.mutex);
            x.leftToManagerStale = true;
            const auto state = WindowProperty(x.display, ev.xproperty.window, x.wmState, x.wmState, 2);
            if (!state.empty() && (state[0] == NormalState || state[0] == IconicState))
                ManagerTook(x, hwnd, ev.xany.serial, order);
        }
        FollowWmState(x, hwnd, ev.xproperty.window);
        break;
    case FocusOut: {
        std::lock_guard lock(x.mutex);
        if (x.focused == ev.xfocus.window && ev.xfocus.mode == NotifyNormal) x.focused = 0;
        break;
    }
    case Expose:
        ShowAgain(x, hwnd, ev.xexpose);
        break;
    case ConfigureNotify: {
        std::optional<Rect> place;
        {
            std::lock_guard lock(x.mutex);
            // A restack asked of one of ours may reach its frame or only the window itself.
            x.HeardOfRestacking();
            place = SettledPlace(x, hwnd, ev.xconfigure);
        }
        if (!place) break;
        Rect now;
        GetWindowRect(hwnd, &now);
        if (now != *place) {
            // Not under the back end's lock: the window system calls back into the back end.
            x.applyingConfigure = true;
            SetWindowPos(hwnd, 0, place->left, place->top, place->Width(), place->Height(), SWP_NOZORDER | SWP_NOACTIVATE);
            x.applyingConfigure = false;
        }
        break;
    }
    case ButtonPress:
    case ButtonRelease: {
        const Point at{ev.xbutton.x_root, ev.xbutton.y_root};
        const bool down = ev.type == ButtonPress;
        // To the window the server delivered it to: the one the user sees there.
        switch (ev.xbutton.button) {
        case Button1: InjectMouseButton(at, MouseButton::Left, down, hwnd); break;
        case Button2: InjectMouseButton(at, MouseButton::Middle, down, hwnd); break;
        case Button3: InjectMouseButton(at, MouseButton::Right, down, hwnd); break;
        case Button4: if (down) InjectMouseWheel(at, WHEEL_DELTA, hwnd); break;
        case Button5: if (down) InjectMouseWheel(at, -WHEEL_DELTA, hwnd); break;
        default: break;
        }
        break;
    }
    case MotionNotify: {
        // The grab keeps the pointer in the window; within it, a pointer that left the clip
        // rectangle is put back at the nearest point inside.
        const Point at{ev.xmotion.x_root, ev.xmotion.y_root};
        Rect clip;
        if (GetClipCursor(&clip) && !clip.Contains(at)) {
            const int cx = std::clamp(at.x, clip.left, clip.right - 1);
            const int cy = std::clamp(at.y, clip.top, clip.bottom - 1);
            XWarpPointer(x.display, None, x.root, 0, 0, 0, 0, cx, cy);
        }
        InjectMouseMove(at, hwnd);
        break;
    }
    case EnterNotify:
    case LeaveNotify:
        // The pointer came in from, or went straight out to, the desktop or a window that is not
        // ours: no motion in our windows tells of that. Crossings made by a grab starting or ending
        // are no move.
        if (ev.xcrossing.mode != NotifyNormal || ev.xcrossing.detail == NotifyInferior) break;
        if (ev.type == EnterNotify) InjectMouseMove({ev.xcrossing.x_root, ev.xcrossing.y_root}, hwnd);
        else InjectMouseLeave();
        break;
    case KeyPress:
    case KeyRelease: {
        // Held keys repeat as presses only (detectable auto-repeat), which become WM_KEYDOWN
        // with the previous-state bit set.
        const std::uint32_t vk = KeysymToVk(XLookupKeysym(&ev.xkey, 0));
        if (vk && ev.type == KeyPress) FollowTheKeysWhereTheServerSentThem(x, hwnd);
        if (vk) InjectKey(vk, ev.type == KeyPress);
        break;
    }
    case FocusIn:
        // Also with the focus following the pointer (detail NotifyPointer: the server's focus is
        // the pointer's root, and the pointer came into this window), which is the only activation
        // such a desktop makes: a click there sends no focus. The focus a grab's end gives back
        // (our own move loop letting the keyboard go) is where it was before: no activation, or
        // the window the move left active would go below the one the focus came back to.
        if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab) break;
        {
            std::lock_guard lock(x.mutex);
            // The pointer crossing an undecorated window (a menu, a hint) activates nothing: the
            // desktop never activates those.
            if (ev.xfocus.detail == NotifyPointer && x.unmanaged.count(hwnd)) break;
            if (ev.xfocus.detail != NotifyPointer) x.focused = ev.xfocus.window;
            // A manager that raises what it focuses restacked it: the order is followed, and a
            // modal dialog below the window it disabled is put back (FollowManagerOrder), once.
            x.HeardOfRestacking();
        }
        // A window a modal dialog disabled takes the focus the manager gives it and nothing more:
        // its keys go to the program's focus, the dialog's, and asking the focus back would only
        // start a round with a manager whose focus follows the pointer.
        if (!IsWindowEnabled(hwnd) || AMenuKeepsTheKeys(x, hwnd)) break;
        ActivateAsTheDesktopDid(x, hwnd);
        break;
    case ClientMessage:
        // The manager's close button. A window a modal dialog disabled does not close under it,
        // as its own close box would not.
        if (ev.xclient.message_type == x.protocols && static_cast<Atom>(ev.xclient.data.l[0]) == x.deleteWindow &&
            IsWindowEnabled(hwnd))
            PostMessage(hwnd, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

} // namespace

std::unique_ptr<X11Backend> X11Backend::Open(const std::string& displayName, std::string* error) {
    XInitThreads();
    auto impl = std::make_unique<Impl>();
    impl->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!impl->display) {
        if (error) *error = "cannot open the X display \"" + displayName + "\"";
        return nullptr;
    }
    impl->screen = DefaultScreen(impl->display);
    impl->root = RootWindow(impl->display, impl->screen);
    impl->visual = DefaultVisual(impl->display, impl->screen);
    impl->depth = DefaultDepth(impl->display, impl->screen);
    if (impl->depth < 24 || impl->visual->red_mask != 0xFF0000 || impl->visual->blue_mask != 0xFF) {
        if (error) *error = "the X display is not a 24-bit true-colour display";
        XCloseDisplay(impl->display);
        return nullptr;
    }
    impl->gc = DefaultGC(impl->display, impl->screen);
    XkbSetDetectableAutoRepeat(impl->display, True, nullptr);
    Display* d = impl->display;
    impl->deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    impl->protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    impl->wmState = XInternAtom(d, "WM_STATE", False);
    impl->netWmState = XInternAtom(d, "_NET_WM_STATE", False);
    impl->netWmStateAbove = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    impl->netActiveWindow = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    impl->netRestackWindow = XInternAtom(d, "_NET_RESTACK_WINDOW", False);
    impl->netSupportingWmCheck = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    impl->netSupported = XInternAtom(d, "_NET_SUPPORTED", False);
    impl->netClientListStacking = XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False);
    XSetErrorHandler(OnProtocolError);
    XSetIOErrorHandler(OnConnectionLost);
    XSetIOErrorExitHandler(d, OnConnectionLostExit, impl.get());
    // A manager that comes or goes under the running program changes these, and an EWMH manager
    // lists its stacking there. Nothing else of the root is heard: the windows of other programs
    // moving or restacking cost the panel nothing; our frames' restacking is heard on the frames.
    XSelectInput(d, impl->root, PropertyChangeMask);
    WindowSystem::Instance().SetScreenSize(
        {DisplayWidth(impl->display, impl->screen), DisplayHeight(impl->display, impl->screen)});
    return std::unique_ptr<X11Backend>(new X11Backend(std::move(impl)));
}

X11Backend::X11Backend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

void OnDisplayLost(std::function<void()> handler) {
    std::lock_guard lock(lostHandlerMutex);
    lostHandler = std::move(handler);
}

X11Backend::~X11Backend() {
    std::lock_guard lock(impl_->mutex);
    // With the server gone there is nothing left to destroy; the connection's memory is freed all
    // the same (Xlib answers the closing requests at once).
    if (!impl_->lost) {
        for (const auto& [handle, xw] : impl_->windows) XDestroyWindow(impl_->display, xw);
        for (const auto& [handle, cursor] : impl_->cursors) XFreeCursor(impl_->display, cursor);
    }
    XCloseDisplay(impl_->display);
}

bool X11Backend::Wait(int wakeFd, sys::Nanoseconds timeout) {
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->lost) {
            FlushDirty(*impl_);
            if (XPending(impl_->display) > 0) return true;
        }
    }
    // A lost connection stays readable for good: only the program's own wake-ups count then.
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {ConnectionNumber(impl_->display), POLLIN, 0}};
    return PollWait(fds, impl_->lost ? 1 : 2, timeout);
}

void X11Backend::Pump() {
    // A bounded batch: however fast events come (a manager answering every request with events),
    // the thread returns to its messages, and the next Wait finds the rest at once.
    constexpr int kEventsPerPump = 256;
    for (int handled = 0;; ++handled) {
        XEvent ev;
        {
            std::lock_guard lock(impl_->mutex);
            if (impl_->lost) return;
            FollowCursor(*impl_);
            if (handled == kEventsPerPump || XPending(impl_->display) == 0) {
                FlushDirty(*impl_);
                break;
            }
            XNextEvent(impl_->display, &ev);
        }
        HandleEvent(*impl_, ev);
    }
    // Once per batch: the manager's restacking comes as many events.
    bool stale;
    {
        std::lock_guard lock(impl_->mutex);
        stale = impl_->orderStale && !impl_->lost;
    }
    if (stale) FollowManagerOrder(*impl_);
    ShowOwnedWindowsIconifiedAlone(*impl_);
    SettleOwnedWindowsLeftToTheManager(*impl_);
}

void X11Backend::SurfaceChanged(std::uint32_t topLevel, const gdi::Rect& area) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->lost) return;
    auto [it, fresh] = impl_->dirty.try_emplace(topLevel, area);
    // An empty area stands for the whole surface and stays so.
    if (!fresh && !it->second.IsEmpty()) it->second = area.IsEmpty() ? Rect{} : it->second.Union(area);
}

void X11Backend::TopLevelChanged(std::uint32_t topLevel) {
    Rect rect;
    std::uint32_t style = 0;
    Hwnd owner = 0;
    std::string title;
    bool above = false;
    const std::vector<std::uint32_t> order = StackingTopFirst();
    {
        auto& ws = WindowSystem::Instance();
        std::lock_guard lock(ws.Mutex());
        auto w = ws.Windows().Find(topLevel);
        if (!w || w->parent || w->messageOnly) return;
        rect = w->rect;
        style = w->style;
        above = ws.InTopmostLayerLocked(*w);
        // The owner's top-level window: an owner embedded in another window has no X window.
        owner = ws.OwnerTopLevelLocked(*w);
        title = w->text;
    }
    std::lock_guard lock(impl_->mutex);
    if (impl_->lost) return;
    Display* d = impl_->display;
    auto it = impl_->windows.find(topLevel);
    ::Window xw;
    if (it == impl_->windows.end()) {
        XSetWindowAttributes attrs{};
        // Popups without a caption (menus, hints, the plug-in's own framed windows) are placed
        // exactly where asked and left undecorated.
        attrs.override_redirect = ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION) ? True : False;
        attrs.background_pixel = WhitePixel(d, impl_->screen);
        attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                           KeyReleaseMask | StructureNotifyMask | FocusChangeMask | EnterWindowMask |
                           LeaveWindowMask | PropertyChangeMask;
        xw = XCreateWindow(d, impl_->root, rect.left, rect.top, static_cast<unsigned>(std::max(rect.Width(), 1)),
                           static_cast<unsigned>(std::max(rect.Height(), 1)), 0, impl_->depth, InputOutput,
                           impl_->visual, CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
        XSetWMProtocols(d, xw, &impl_->deleteWindow, 1);
        // The program places its windows itself, and means the window's own place, not its
        // frame's: a manager keeps the window where asked and puts its frame around it, so a
        // position saved at the end comes back the same at the next start.
        XSizeHints hints{};
        hints.flags = USPosition | PPosition | USSize | PSize | PWinGravity;
        hints.win_gravity = StaticGravity;
        XSetWMNormalHints(d, xw, &hints);
        if (attrs.override_redirect) impl_->unmanaged.insert(topLevel);
        if (impl_->shownCursor) XDefineCursor(d, xw, XCursorFor(*impl_, impl_->shownCursor));
        impl_->windows[topLevel] = xw;
        impl_->handles[xw] = topLevel;
    } else {
        xw = it->second;
    }
    // An owned window is transient for its owner: a window manager keeps it above the owner (and
    // without one, TopLevelRaised does). The hint follows an owner that changed or got its window.
    const auto ownerIt = owner ? impl_->windows.find(owner) : impl_->windows.end();
    const ::Window ownerWindow = ownerIt != impl_->windows.end() ? ownerIt->second : 0;
    if (auto told = impl_->transientFor.find(topLevel);
        told == impl_->transientFor.end() ? ownerWindow != 0 : told->second != ownerWindow) {
        if (ownerWindow) XSetTransientForHint(d, xw, ownerWindow);
        else XDeleteProperty(d, xw, XA_WM_TRANSIENT_FOR);
        impl_->transientFor[topLevel] = ownerWindow;
    }
    XStoreName(d, xw, title.c_str());
    if (!impl_->unmanaged.count(topLevel)) TellAbove(*impl_, topLevel, xw, above);
    if (!impl_->applyingConfigure)
        XMoveResizeWindow(d, xw, rect.left, rect.top, static_cast<unsigned>(std::max(rect.Width(), 1)),
                          static_cast<unsigned>(std::max(rect.Height(), 1)));
    if (!(style & WS_VISIBLE)) {
        impl_->hiddenWithOwner.erase(topLevel);
        const bool wasShown = impl_->mapped.erase(topLevel) + impl_->iconic.erase(topLevel) > 0;
        // Hidden with its owner as the manager minimised the owner: most managers iconify an owned
        // window along with its owner, and give it back with the owner's restore. Withdrawn now,
        // it would race that restore when it came first (a minimise followed late): the manager,
        // letting go a window it had just mapped again, leaves it withdrawn or unframed at the
        // root. Left to the manager instead; withdrawn once the events are handled only if the
        // manager did not take it along.
        if (wasShown && impl_->applyingWmStateOf != 0 && ownerWindow != 0 && !impl_->unmanaged.count(topLevel)) {
            impl_->leftToManager.insert(topLevel);
            impl_->takenAlong.erase(topLevel);
            impl_->leftToManagerStale = true;
        } else if (wasShown) {
            Withdraw(*impl_, xw);
        }
    } else if (style & WS_MINIMIZE) {
        impl_->mapped.erase(topLevel);
        // Asked of the manager only when the program minimises: a request to minimise what the
        // manager minimised itself could arrive after the user restored it and minimise it again.
        if (impl_->iconic.insert(topLevel).second && impl_->applyingWmStateOf == 0) XIconifyWindow(d, xw, impl_->screen);
    } else {
        impl_->iconic.erase(topLevel);
        const bool leftToManager = impl_->leftToManager.erase(topLevel) > 0;
        impl_->takenAlong.erase(topLevel);
        const bool shownNow = impl_->mapped.insert(topLevel).second;
        // What the manager gives back itself is not asked of it: its restore mapped the window
        // already, and with it the owned windows it took along (their state tells). Asked again,
        // the request could reach the manager after the user minimised the window once more, and
        // restore it.
        const bool givenBack =
            impl_->applyingWmStateOf == topLevel || (leftToManager && WmStateOnServer(*impl_, xw) == NormalState);
        if (shownNow && !givenBack) XMapWindow(d, xw);
        // Mapped on top of everything, or placed elsewhere in the window system's order (made
        // top-most or not, put after another): back into that order. A move or a resize changes
        // no order: asked again at each step of a drag, the manager would raise the frame below
        // the window dragged over it each time (a manager restacks on its own meanwhile, so the
        // order is asked of it again after that), and a press there would land on the frame.
        const bool reordered = OrderChanged(*impl_, order);
        if (!impl_->applyingConfigure && (shownNow || reordered)) Restack(*impl_, order);
        Present(*impl_, topLevel);
    }
    XFlush(d);
}

void X11Backend::TopLevelRaised(std::uint32_t topLevel) {
    const std::vector<std::uint32_t> order = StackingTopFirst();
    std::lock_guard lock(impl_->mutex);
    if (impl_->lost) return;
    OrderChanged(*impl_, order);
    // An activation the manager made is stacked as the manager stacked it (a manager whose focus
    // follows the pointer raises nothing): only our undecorated windows follow it.
    Restack(*impl_, order, impl_->applyingFocus);
    // Nor is the manager asked to activate a window it restored itself (the window system
    // activates what comes back from the task bar): it does so if it will, and a request of ours
    // could reach it after the user minimised the window again, and restore it once more.
    if (!impl_->applyingFocus && impl_->applyingWmStateOf == 0) RequestActivation(*impl_, topLevel);
    XFlush(impl_->display);
}

void X11Backend::ConfinePointer(const Rect* screen) {
    if (impl_->lost) return;
    if (!screen) {
        std::lock_guard lock(impl_->mutex);
        XUngrabPointer(impl_->display, CurrentTime);
        XFlush(impl_->display);
        return;
    }
    // X confines a grabbed pointer to a whole window: the top-level that holds the rectangle.
    // The window system is asked for the places first, without this back end's lock.
    std::map<std::uint32_t, ::Window> windows;
    {
        std::lock_guard lock(impl_->mutex);
        windows = impl_->windows;
    }
    ::Window confineTo = 0;
    for (const auto& [handle, xw] : windows) {
        Rect window;
        if (GetWindowRect(handle, &window) && window.Contains({screen->left, screen->top})) confineTo = xw;
    }
    if (confineTo == 0) return;
    std::lock_guard lock(impl_->mutex);
    XGrabPointer(impl_->display, confineTo, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, confineTo, None, CurrentTime);
    XFlush(impl_->display);
}

void X11Backend::HoldInputForMove(std::uint32_t topLevel, bool hold) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->lost) return;
    auto it = impl_->windows.find(topLevel);
    if (!hold) {
        XUngrabKeyboard(impl_->display, CurrentTime);
        XUngrabPointer(impl_->display, CurrentTime);
    } else if (it != impl_->windows.end()) {
        // Beyond the press's own grab: the motion wherever the pointer goes, and Escape wherever
        // the keyboard's focus was (the manager never focuses a window it does not know), come to
        // the window moved.
        XGrabPointer(impl_->display, it->second, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        XGrabKeyboard(impl_->display, it->second, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    }
    XFlush(impl_->display);
}

void X11Backend::TopLevelDestroyed(std::uint32_t topLevel) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->windows.find(topLevel);
    if (it == impl_->windows.end()) return;
    impl_->handles.erase(it->second);
    impl_->dirty.erase(topLevel);
    impl_->transientFor.erase(topLevel);
    impl_->unmanaged.erase(topLevel);
    impl_->iconicAsLastRead.erase(topLevel);
    impl_->mapped.erase(topLevel);
    impl_->iconic.erase(topLevel);
    impl_->above.erase(topLevel);
    impl_->awaitingFrame.erase(topLevel);
    impl_->takenByManager.erase(topLevel);
    impl_->withdrawnAt.erase(topLevel);
    impl_->ownedIconified.erase(topLevel);
    impl_->leftToManager.erase(topLevel);
    impl_->takenAlong.erase(topLevel);
    impl_->hiddenWithOwner.erase(topLevel);
    if (auto frame = impl_->frameOf.find(topLevel); frame != impl_->frameOf.end()) {
        impl_->frames.erase(frame->second);
        impl_->frameAbove.erase(frame->second);
        impl_->frameOf.erase(frame);
    }
    if (impl_->focused == it->second) impl_->focused = 0;
    if (impl_->lost) {
        impl_->windows.erase(it);
        return;
    }
    XDestroyWindow(impl_->display, it->second);
    impl_->windows.erase(it);
    XFlush(impl_->display);
}

} // namespace plat::win
