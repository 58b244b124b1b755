/*
 * Shows a menu item's children as a popup window and runs it in a nested modal loop until a row is
 * chosen or the level is left. Track makes each level; choosing an item that has children calls
 * Track again, so open levels nest on the call stack. t_current names the innermost level on this
 * thread, each level keeps the one below it, and the destructor hands t_current back to that
 * level. MeasureSize, ItemRect, RowAt and Paint all walk the visible items in the same order with
 * the same row heights, so they agree on where each row lies.
 */
#include "platform/components/TMenuPopup.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/components/Frames.h"
#include "platform/components/TApplication.h"
#include "platform/win/InputApi.h"
#include "platform/win/Styles.h"
#include "platform/win/WindowApi.h"

namespace plat::comp {
namespace {

constexpr int kRowHeight = 19;
constexpr int kLineHeight = 8;
constexpr int kCheckColumn = 20;
constexpr int kFrame = 3;

thread_local TMenuPopup* t_current = nullptr;

std::string ShortCutText(TShortCut s) {
    // A zero shortcut shows no text. For 0x7B the key part is "F" + (0x7B - 0x6F) = "F12"; any
    // other key byte is appended as one character.
    if (s == 0) return {};
    std::string text;
    if (s & scCtrl) text += "Ctrl+";
    if (s & scAlt) text += "Alt+";
    if (s & scShift) text += "Shift+";
    const unsigned key = s & 0xFFu;
    if (key >= 0x70 && key <= 0x7B) text += "F" + std::to_string(key - 0x6F);
    else text += static_cast<char>(key);
    return text;
}

} // namespace

TMenuPopup* TMenuPopup::Current() { return t_current; }

TMenuPopup::TMenuPopup(TMenuItem& items, TMenuPopup* parentPopup)
    : TCustomControl(nullptr), items_(items), parentPopup_(parentPopup) {
    SetVisible(false);
    SetColor(clMenu);
    SetControlStyle(ControlStyle() | cs::Opaque);
    // The size is measured once, from the items as they are now.
    const TSize size = MeasureSize();
    SetBounds(0, 0, size.cx, size.cy);
}

TMenuPopup::~TMenuPopup() {
    BeginDestroy();
    // Only the innermost level moves t_current back, to the level below it (null for the last).
    if (t_current == this) t_current = parentPopup_;
}

void TMenuPopup::CreateParams(TCreateParams& p) {
    TCustomControl::CreateParams(p);
    p.style = (p.style & ~(win::WS_CHILD | win::WS_VISIBLE)) | win::WS_POPUP;
    p.exStyle |= win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST;
    p.parent = 0;
}

TSize TMenuPopup::MeasureSize() const {
    // Width starts at 80 and grows to fit the widest visible item. For example, a 50-pixel caption
    // with a 40-pixel shortcut gives 50 + 40 + 2*20 + 2*3 + 16 = 152.
    int width = 80, height = 2 * kFrame;
    for (int i = 0; i < items_.Count(); ++i) {
        const TMenuItem* item = items_.Items(i);
        if (!item->Visible()) continue;
        height += item->IsLine() ? kLineHeight : kRowHeight;
        const int shortcut = Font().TextExtent(ShortCutText(item->ShortCut())).cx;
        width = std::max(width, Font().TextExtent(StripAccelerator(item->Caption())).cx + shortcut +
                                    2 * kCheckColumn + 2 * kFrame + (shortcut ? 16 : 0));
    }
    return {width, height};
}

TRect TMenuPopup::ItemRect(int index) const {
    // Hidden items take no space. For a line followed by a row, the line spans y 3..11 and the row
    // 11..30. A hidden or out-of-range index gives an empty rectangle.
    int y = kFrame;
    for (int i = 0; i < items_.Count(); ++i) {
        const TMenuItem* item = items_.Items(i);
        if (!item->Visible()) continue;
        const int h = item->IsLine() ? kLineHeight : kRowHeight;
        if (i == index) return {kFrame, y, Width() - kFrame, y + h};
        y += h;
    }
    return {};
}

int TMenuPopup::RowAt(TPoint p) const {
    for (int i = 0; i < items_.Count(); ++i)
        if (items_.Items(i)->Visible() && ItemRect(i).Contains(p)) return i;
    // -1 for a point on the frame or outside every visible row.
    return -1;
}

TMenuItem* TMenuPopup::Track(TMenuItem& parent, TPoint screen) {
    // The new level takes the current innermost one as its parent before t_current moves to it.
    auto popup = std::make_unique<TMenuPopup>(parent, t_current);
    t_current = popup.get();
    popup->SetBounds(screen.x, screen.y, popup->Width(), popup->Height());
    popup->SetVisible(true);
    popup->HandleNeeded();
    // The focus is read before the popup takes it, so the last level can return it.
    const win::Hwnd previousFocus = win::GetFocus();
    if (popup->HandleAllocated()) {
        win::ShowWindow(popup->Handle(), win::SW_SHOWNA);
        // The capture sends clicks outside the popup here, where WndProc turns them into Leave.
        win::SetCapture(popup->Handle());
        win::SetFocus(popup->Handle());
    }
    TMenuPopup* self = popup.get();
    Application().RunModal([self] { return self->finished_; });
    TMenuItem* chosen = popup->chosen_;
    if (popup->HandleAllocated() && win::GetCapture() == popup->Handle()) win::ReleaseCapture();
    // Destroying the popup resets t_current to the level below.
    popup.reset();
    // The level below takes the mouse and keys again; the last level gives them back.
    if (t_current && t_current->HandleAllocated()) {
        win::SetCapture(t_current->Handle());
        win::SetFocus(t_current->Handle());
    } else if (previousFocus != 0) {
        win::SetFocus(previousFocus);
    }
    return chosen;
}

void TMenuPopup::Choose(int index) {
    if (index < 0 || index >= items_.Count()) return;
    TMenuItem* item = items_.Items(index);
    if (!item->Visible() || !item->Enabled() || item->IsLine()) return;
    highlighted_ = index;
    if (item->Count() > 0) {
        const TRect r = ItemRect(index);
        // The submenu opens at this popup's right edge, overlapping the frame, level with the row.
        TMenuItem* sub = Track(*item, {Left() + Width() - kFrame, Top() + r.top - kFrame});
        // Nothing chosen below means this level stays open; otherwise the chosen leaf also ends
        // this level.
        if (!sub) return; // back in this level
        item = sub;
    }
    chosen_ = item;
    finished_ = true;
}

void TMenuPopup::Leave() {
    finished_ = true;
    // Leaving by a click elsewhere leaves every level.
    if (parentPopup_) parentPopup_->Leave();
}

void TMenuPopup::Move(int step) {
    const int n = items_.Count();
    if (n == 0) return;
    int i = highlighted_;
    for (int tries = 0; tries < n; ++tries) {
        // With nothing highlighted, going up starts from n, so the first try is the last row;
        // going down starts at row 0. For example, with n = 4, a highlight on 3 and step 1, the
        // next row is 0.
        i = ((i < 0 && step < 0) ? n : i) + step;
        i = (i % n + n) % n;
        const TMenuItem* item = items_.Items(i);
        // Hidden items and lines are skipped but disabled ones are not. After n tries the last
        // index is kept whatever it is.
        if (item->Visible() && !item->IsLine()) break;
    }
    highlighted_ = i;
    Invalidate();
}

void TMenuPopup::KeyDown(std::uint16_t& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    switch (key) {
    case vk::Up: Move(-1); break;
    case vk::Down: Move(1); break;
    case vk::Return:
    case vk::Right: Choose(highlighted_); break;
    // Escape ends only this level; the level below stays open.
    case vk::Escape: finished_ = true; break;
    case vk::Left:
        // Left closes a submenu but is ignored on the first level.
        if (parentPopup_) finished_ = true;
        break;
    default: {
        // A letter chooses the item whose caption marks it with '&', as a click on it would.
        const int row = RowOfMarkedLetter(key);
        // A key that matches no row is left unchanged for others to handle.
        if (row < 0) return;
        Choose(row);
        break;
    }
    }
    // Every handled key is consumed.
    key = 0;
}

int TMenuPopup::RowOfMarkedLetter(std::uint16_t key) const {
    // Only the keys 'A' to 'Z' are matched. The first visible, enabled item whose character after
    // its first '&' matches, ignoring case, wins.
    if (key < 'A' || key > 'Z') return -1;
    for (int i = 0; i < items_.Count(); ++i) {
        const TMenuItem* item = items_.Items(i);
        const std::string& c = item->Caption();
        const auto amp = c.find('&');
        if (!item->Visible() || !item->Enabled() || amp == std::string::npos || amp + 1 >= c.size()) continue;
        if (std::toupper(static_cast<unsigned char>(c[amp + 1])) == key) return i;
    }
    return -1;
}

void TMenuPopup::WndProc(TMessage& m) {
    const TPoint p{win::GetXParam(m.LParam), win::GetYParam(m.LParam)};
    switch (m.Msg) {
    case win::WM_MOUSEMOVE:
        // Moves outside the client area keep the last highlight.
        if (RowAt(p) != highlighted_ && ClientRect().Contains(p)) {
            highlighted_ = RowAt(p);
            Invalidate();
        }
        return;
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
        // A press outside the popup closes all levels. A press inside does nothing; the release
        // chooses.
        if (!ClientRect().Contains(p)) Leave();
        return;
    case win::WM_LBUTTONUP:
        // A release on the frame gives -1, which Choose ignores.
        if (ClientRect().Contains(p)) Choose(RowAt(p));
        return;
    case win::WM_CAPTURECHANGED:
        // A lost capture is swallowed, so the popup stays open until something sets finished_.
        return;
    default:
        TCustomControl::WndProc(m);
    }
}

void TMenuPopup::Paint() {
    TCanvas& c = Canvas();
    TRect r = ClientRect();
    Frame3D(c, r, cl3DLight, cl3DDkShadow, 1);
    Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
    c.Brush().SetColor(clMenu);
    c.FillRect(r);
    for (int i = 0; i < items_.Count(); ++i) {
        const TMenuItem* item = items_.Items(i);
        if (!item->Visible()) continue;
        const TRect row = ItemRect(i);
        if (item->IsLine()) {
            // A separator is a shadow line with a highlight line under it, near the middle of its
            // row.
            const int y = (row.top + row.bottom) / 2 - 1;
            c.Pen().SetColor(clBtnShadow);
            c.MoveTo(row.left + 1, y);
            c.LineTo(row.right - 1, y);
            c.Pen().SetColor(clBtnHighlight);
            c.MoveTo(row.left + 1, y + 1);
            c.LineTo(row.right - 1, y + 1);
            continue;
        }
        // A disabled row never shows as highlighted.
        const bool lit = i == highlighted_ && item->Enabled();
        c.Brush().SetColor(lit ? clHighlight : clMenu);
        c.FillRect(row);
        const TColor text = !item->Enabled() ? clGrayText : lit ? clHighlightText : clMenuText;
        if (item->Checked()) {
            // A dot for radio items, a tick for the others.
            c.Pen().SetColor(text);
            c.Brush().SetColor(text);
            const int cx = row.left + kCheckColumn / 2, cy = (row.top + row.bottom) / 2;
            if (item->RadioItem()) {
                c.Ellipse(cx - 3, cy - 3, cx + 3, cy + 3);
            } else {
                // The tick is drawn twice, one pixel apart, to make it two pixels thick.
                for (int k = 0; k < 2; ++k) {
                    c.MoveTo(cx - 3, cy - 1 + k);
                    c.LineTo(cx - 1, cy + 1 + k);
                    c.LineTo(cx + 4, cy - 4 + k);
                }
            }
        }
        c.Brush().SetStyle(TBrushStyle::bsClear);
        c.Font().SetColor(text);
        TRect caption{row.left + kCheckColumn, row.top, row.right - kCheckColumn, row.bottom};
        // The caption keeps '&' prefix handling for its marked letter. The shortcut shares the
        // same rectangle, aligned right, without prefix handling.
        c.DrawText(item->Caption(), caption, gdi::dt::VCenter | gdi::dt::SingleLine);
        c.DrawText(ShortCutText(item->ShortCut()), caption,
                   gdi::dt::VCenter | gdi::dt::SingleLine | gdi::dt::Right | gdi::dt::NoPrefix);
        if (item->Count() > 0) {
            // The arrow of a submenu.
            const int ax = row.right - 10, ay = (row.top + row.bottom) / 2;
            const TPoint arrow[] = {{ax, ay - 4}, {ax, ay + 4}, {ax + 4, ay}};
            c.Pen().SetColor(text);
            c.Brush().SetColor(text);
            c.Polygon(arrow);
        }
    }
}

} // namespace plat::comp
