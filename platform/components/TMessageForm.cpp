/*
 * Builds a modal message box from the MB_ flags and runs it. The constructor lays everything out
 * once: the text label, capped in width and wrapped when longer, sits right of the icon space when
 * the icon bits (0xF0) are set. The button row, picked by the low four bits, is centred below. The
 * constructor also marks the default button and the button that Escape and closing press. Paint
 * draws the icon from shapes and a letter, since the box carries no images. MessageBox makes a
 * form, optionally puts it under a given window and returns Execute's answer.
 */
#include "platform/components/TMessageForm.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/components/TApplication.h"
#include "platform/components/TButton.h"
#include "platform/components/TLabel.h"
#include "platform/win/WindowApi.h"

namespace plat::comp {
namespace {

constexpr int kMargin = 12;
constexpr int kIcon = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kMaxTextWidth = 400;

struct ButtonSpec {
    const char* caption;
    int id;
};

std::vector<ButtonSpec> ButtonsFor(std::uint32_t flags) {
    switch (flags & 0xF) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}};
    case MB_YESNOCANCEL: return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO: return {{"&Yes", IDYES}, {"&No", IDNO}};
    case MB_RETRYCANCEL: return {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    default: return {{"OK", IDOK}};
    }
}

} // namespace

TMessageForm::TMessageForm(TComponent* owner, const std::string& text, const std::string& caption,
                           std::uint32_t flags)
    : TForm(owner), flags_(flags) {
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    if (flags & MB_TOPMOST) SetFormStyle(TFormStyle::fsStayOnTop);
    SetCaption(caption);

    const bool icon = (flags & 0xF0) != 0;
    auto* label = new TLabel(this);
    label->SetWordWrap(false);
    label->SetCaption(text);
    label->SetParent(this);
    // The label now has its single-line width; text wider than the cap is given the cap as its
    // width and wraps, so it grows downward instead.
    if (label->Width() > kMaxTextWidth) {
        label->SetWidth(kMaxTextWidth);
        label->SetWordWrap(true);
    }
    const int textLeft = kMargin + (icon ? kIcon + kMargin : 0);
    // Text shorter than the icon is centred beside it: a 16-pixel label with an icon gets top 12 +
    // (32 - 16) / 2 = 20.
    label->SetBounds(textLeft, kMargin + (icon && label->Height() < kIcon ? (kIcon - label->Height()) / 2 : 0),
                     label->Width(), label->Height());

    const auto specs = ButtonsFor(flags);
    // The row's width without a trailing gap: three buttons give 3 * 81 - 6 = 237.
    const int buttonsWidth = static_cast<int>(specs.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    const int width = std::max(textLeft + label->Width() + kMargin, buttonsWidth + 2 * kMargin);
    const int top = kMargin + std::max(label->Height(), icon ? kIcon : 0) + kMargin;
    // DEFBUTTON3 is tested first, so it wins when both bits are set.
    const int defaultIndex = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    int x = (width - buttonsWidth) / 2;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto* b = new TButton(this);
        b->SetCaption(specs[i].caption);
        b->SetModalResult(specs[i].id);
        b->SetBounds(x, top, kButtonWidth, kButtonHeight);
        b->SetParent(this);
        // The index is clamped to the last button: DEFBUTTON3 on an OK-only box gives min(2, 0) =
        // 0.
        b->SetDefault(static_cast<int>(i) == std::min<int>(defaultIndex, static_cast<int>(specs.size()) - 1));
        if (b->Default()) SetActiveControl(b);
        x += kButtonWidth + kButtonGap;
    }
    // Escape and closing take the cancel button; a box with only OK closes with OK.
    const bool hasCancel = std::any_of(specs.begin(), specs.end(), [](const ButtonSpec& s) { return s.id == IDCANCEL; });
    // With no Cancel button and more than one button (Yes/No, Abort/Retry/Ignore), no button
    // matches, so none is marked as the cancel button below.
    closeAnswer_ = hasCancel ? IDCANCEL : specs.size() == 1 ? IDOK : IDCANCEL;
    // Only buttons pass the cast; the label is skipped.
    for (int i = 0; i < ControlCount(); ++i) {
        auto* b = dynamic_cast<TButton*>(Controls(i));
        if (b && b->ModalResult() == closeAnswer_) b->SetCancel(true);
    }
    SetClientSize(width, top + kButtonHeight + kMargin);
}

int TMessageForm::Execute() {
    const TModalResult r = ShowModal();
    // A box with only OK answers OK however it is closed.
    if (r == mrCancel && closeAnswer_ == IDOK) return IDOK;
    return r;
}

// The icon sits in the top-left margin square. A warning is a yellow triangle with "!"; the others
// are circles: red with "X" for an error, blue with "?" or "i" otherwise.
void TMessageForm::Paint() {
    TForm::Paint();
    const std::uint32_t icon = flags_ & 0xF0;
    if (icon == 0) return;
    TCanvas& c = Canvas();
    const int l = kMargin, t = kMargin;
    c.Pen().SetColor(clBlack);
    const char* mark = "!";
    if (icon == MB_ICONWARNING) {
        const TPoint triangle[] = {{l + kIcon / 2, t}, {l + kIcon - 1, t + kIcon - 2}, {l, t + kIcon - 2}};
        c.Brush().SetColor(clYellow);
        c.Polygon(triangle);
    } else {
        c.Brush().SetColor(icon == MB_ICONERROR ? clRed : clBlue);
        c.Ellipse(l, t, l + kIcon, t + kIcon);
        mark = icon == MB_ICONERROR ? "X" : icon == MB_ICONQUESTION ? "?" : "i";
    }
    // A clear brush keeps the letter from painting a box over the shape.
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.Font().SetStyle(fs::Bold);
    c.Font().SetHeight(-18);
    c.Font().SetColor(icon == MB_ICONWARNING ? clBlack : clWhite);
    TRect r{l, t + 4, l + kIcon, t + kIcon};
    c.DrawText(mark, r, gdi::dt::Center | gdi::dt::VCenter | gdi::dt::SingleLine);
}

int MessageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
               std::uint32_t ownerWindow) {
    auto form = std::make_unique<TMessageForm>(nullptr, text, caption, flags);
    // The handle must exist before its owner link can be set, hence HandleNeeded first.
    if (ownerWindow != 0 && win::IsWindow(ownerWindow)) {
        form->HandleNeeded();
        win::SetWindowLongPtr(form->Handle(), win::GWLP_HWNDPARENT, static_cast<win::LParam>(ownerWindow));
    }
    return form->Execute();
}

void ShowMessage(const std::string& text) { MessageBox(text, Application().Title(), MB_OK); }

} // namespace plat::comp
