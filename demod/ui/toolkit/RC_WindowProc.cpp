// The window procedure of the toolkit's class and the message handling of a window with its own
// system window.

#include "demod/ui/toolkit/RC_Window.h"
#include "platform/win/Win.h"

namespace win = plat::win;

win::LResult RC_WindowProc(win::Hwnd hwnd, std::uint32_t msg, win::WParam wParam, win::LParam lParam) {
    // The object pointer is read from the window's user data. Until it is stored, and for
    // WM_CREATE, every message goes to the default procedure.
    auto* window = reinterpret_cast<RC_Window*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (msg == win::WM_CREATE || window == nullptr) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == win::WM_CLOSE) {
        // WM_CLOSE never reaches DefWindowProc. The object is deleted only if AcceptClose agrees,
        // and 0 is answered either way.
        if (window->AcceptClose()) delete window;
        return 0;
    }
    return window->HandleMessage(msg, wParam, lParam);
}

win::LResult RC_Window::DefaultAnswer(std::uint32_t msg, win::WParam wParam, win::LParam lParam) {
    return win::DefWindowProc(hwnd_, msg, wParam, lParam);
}

win::LResult RC_Window::HandleMessage(std::uint32_t msg, win::WParam wParam, win::LParam lParam) {
    switch (msg) {
    case win::WM_MOVE:
        x_ = win::GetXParam(lParam);
        y_ = win::GetYParam(lParam);
        return DefaultAnswer(msg, wParam, lParam);
    case win::WM_SIZE:
        // The minimised bit is set or cleared atomically. The new client size is in the low and
        // high words of lParam, and the position is kept.
        if (wParam == win::SIZE_MINIMIZED) {
            OrState(kMinimised);
        } else {
            AndState(~kMinimised);
        }
        Move(x_, y_, win::LoWord(static_cast<std::uintptr_t>(lParam)), win::HiWord(static_cast<std::uintptr_t>(lParam)), true);
        return 0;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS: {
        // Keyboard focus of the system window is passed to the windowless control that holds
        // focus, or to this window if none does.
        RC_Window* target = focusWindow_ != nullptr ? focusWindow_ : this;
        target->SetFocused(msg == win::WM_SETFOCUS ? 1 : 0);
        return 0;
    }
    // These messages are answered with 0 and kept from the default procedure.
    case win::WM_ACTIVATE:
    case win::WM_ENABLE:
    case win::WM_ACTIVATEAPP:
    case win::WM_CHILDACTIVATE:
    case win::WM_GETMINMAXINFO:
    case win::WM_WINDOWPOSCHANGING:
    case win::WM_STYLECHANGING:
    case win::WM_STYLECHANGED:
    case win::WM_NCCALCSIZE:
    case win::WM_NCPAINT:
    case win::WM_NCMOUSEMOVE:
    case win::WM_ENTERSIZEMOVE:
    case win::WM_EXITSIZEMOVE:
        return 0;
    case win::WM_PAINT: {
        win::PaintStruct ps;
        plat::gdi::DC* dc = win::BeginPaint(hwnd_, &ps);
        // BeginPaint and EndPaint always come as a pair, so the update region is validated even
        // when a closing or hidden window paints nothing.
        if (dc != nullptr && (State() & kClosing) == 0 && ShownChain()) Paint(*dc);
        win::EndPaint(hwnd_, &ps);
        return 0;
    }
    // Answering 1 tells the system, for example, that the background is already erased
    // (WM_ERASEBKGND) or that the cursor is already set (WM_SETCURSOR).
    case win::WM_QUERYOPEN:
    case win::WM_ERASEBKGND:
    case win::WM_SETCURSOR:
    case win::WM_MOUSEACTIVATE:
    case win::WM_NCACTIVATE:
    case win::WM_MOVING:
        return 1;
    case win::WM_SHOWWINDOW:
        if (lParam == win::SW_PARENTCLOSING || lParam == win::SW_PARENTOPENING) {
            // The window system hides the window with its minimised owner and shows it again,
            // in its old place among the others, when the owner comes back: the toolkit's own
            // state follows, so that the window counts as open exactly while it shows.
            const win::LResult answer = DefaultAnswer(msg, wParam, lParam);
            // The default answer runs first, so FollowOwner reads the window after the system has
            // shown or hidden it.
            FollowOwner();
            return answer;
        }
        return DefaultAnswer(msg, wParam, lParam);
    case win::WM_CANCELMODE:
        // Both the control holding the mouse and this window lose the capture flag.
        if (capture_ != nullptr) capture_->ClearStateFlags(kCapture);
        ClearStateFlags(kCapture);
        return 0;
    case win::WM_NCHITTEST:
        return HitTest(lParam);
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_CHAR: {
        const int kind = msg == win::WM_KEYDOWN ? kKeyDown : msg == win::WM_KEYUP ? kKeyUp : kChar;
        const auto key = static_cast<std::uint32_t>(wParam);
        // The focused control sees the key first, then this window. A nonzero answer from KeyEvent
        // means the key was handled.
        if (focusWindow_ != nullptr && focusWindow_ != this && focusWindow_->KeyEvent(kind, key) != 0) return 0;
        if (KeyEvent(kind, key) != 0) return 0;
        return DefaultAnswer(msg, wParam, lParam);
    }
    case win::WM_SYSCOMMAND:
        // The system uses the low four bits of a system-command code, so they are masked off
        // before comparing.
        switch (wParam & 0xFFF0u) {
        case win::SC_MINIMIZE: Show(win::SW_MINIMIZE); return 0;
        case win::SC_MAXIMIZE: Show(win::SW_MAXIMIZE); return 0;
        case win::SC_RESTORE: Show(win::SW_RESTORE); return 0;
        default: return DefaultAnswer(msg, wParam, lParam);
        }
    case win::WM_MOUSEMOVE:
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONUP:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_MBUTTONDOWN:
    case win::WM_MBUTTONUP:
    case win::WM_MBUTTONDBLCLK:
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONUP:
    case win::WM_RBUTTONDBLCLK: {
        if (msg == win::WM_LBUTTONDBLCLK && (State() & kMinimised) != 0) {
            Show(win::SW_RESTORE);
            return 0;
        }
        // Messages come in left, right, middle order, while the kinds are left, middle, right. For
        // example, WM_RBUTTONDOWN is index 4 from WM_MOUSEMOVE and maps to kRightDown, which is 7.
        static constexpr int kKinds[] = {kMouseMove, kLeftDown, kLeftUp, kLeftDouble, kRightDown, kRightUp,
                                         kRightDouble, kMiddleDown, kMiddleUp, kMiddleDouble};
        RouteMouse(kKinds[msg - win::WM_MOUSEMOVE], static_cast<std::uint32_t>(wParam), win::GetXParam(lParam),
                   win::GetYParam(lParam));
        return 0;
    }
    case win::WM_SIZING: {
        // lParam points to the proposed drag rectangle. ClampSizing changes it in place, so the
        // system uses the clamped size, and the window is resized to match.
        auto* rect = reinterpret_cast<plat::gdi::Rect*>(lParam);
        if (rect != nullptr) {
            ClampSizing(wParam, *rect);
            Move(x_, y_, rect->right - rect->left, rect->bottom - rect->top, true);
        }
        return DefaultAnswer(msg, wParam, lParam);
    }
    case win::WM_CAPTURECHANGED:
        // Another system window took the mouse: whoever held it here holds it no more.
        if (static_cast<win::Hwnd>(lParam) == hwnd_) return 0;
        if (capture_ != nullptr && capture_ != this) capture_->AndState(~kCapture);
        capture_ = nullptr;
        AndState(~kCapture);
        return 0;
    case kMsgEnable:
        // A nonzero wParam enables the window. The whole tree is then repainted so the controls
        // show the new state.
        win::EnableWindow(hwnd_, wParam != 0);
        InvalidateTree();
        return 0;
    default:
        return DefaultAnswer(msg, wParam, lParam);
    }
}
