/*
 * Shows the memory channels of a list the main form passes in through SetMemoryList. Each row is
 * drawn by hand into an off-screen bitmap, with seven fixed columns and a strip of 16 group marks.
 * A left click on a row tunes the receiver to that channel, and header clicks change the sort key
 * the main form keeps. Edit hands the selected record to the memory form, and Delete erases it
 * after a yes/no box. Until a list is set, drawing, recall, edit and delete all return without
 * doing anything.
 */
#include "app/forms/TRecallForm.h"

#include <filesystem>

#include "app/controls/FloatText.h"
#include "app/controls/TmyIntEdit.h"
#include "app/controls/TmyLabel.h"
#include "app/controls/TstListBox.h"
#include "app/controls/TstPanel.h"
#include "app/controls/TstSpeedButton.h"
#include "app/forms/ModeNames.h"
#include "app/forms/PlaceControl.h"
#include "app/forms/SquelchTexts.h"
#include "app/forms/TMemoryForm.h"
#include "app/forms/TQ7form.h"
#include "app/receiver/SquelchSettings.h"
#include "app/receiver/TmyQ745.h"
#include "platform/components/TApplication.h"
#include "platform/components/TBitmap.h"
#include "platform/components/TButton.h"
#include "platform/components/TMessageForm.h"
#include "platform/gdi/TextMetrics.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WindowApi.h"

namespace lxq {

using namespace plat::comp;

namespace {

// The left edge of each column in pixels, shared by the header labels and the row cells. The last
// column runs to the client width in the header and to the row width minus 2 in rows.
constexpr std::array<int, TRecallForm::kColumns> kColumnLeft = {0, 30, 150, 200, 250, 350, 420};
constexpr std::array<const char*, TRecallForm::kColumns> kColumnTitle = {
    "No.", "Frequency", "Mode", "Groups", "Callsign", "Squelch", "Comments"};
// The sort key each column's header sets.
constexpr std::array<int, TRecallForm::kColumns> kColumnKey = {0, 1, 2, 3, 5, 4, 6};
// This column shows no text; its cell between 200 and 250 holds the group marks drawn at x 201 to
// 248.
constexpr int kGroupsColumn = 3;
constexpr TColor kSelectedBack = 0x636363; // RGB 99,99,99
constexpr int kHeaderHeight = 20;
constexpr int kButtonPanelHeight = 34;

template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    // Copies up to the first NUL, or all N chars when there is none, so a field that fills its
    // array still stops at its end. For example, char[8] holding "ABC" gives "ABC".
    return std::string(field, std::find(field, field + N, '\0'));
}

// Group marks by quarter: set, clear.
constexpr std::array<std::pair<TColor, TColor>, 4> kGroupColours = {{
    {clRed, clMaroon}, {clBlue, clNavy}, {clLime, clGreen}, {clYellow, clOlive}}};

} // namespace

// The row bitmap starts at 1 pixel wide and is resized to each row's size the first time a row is
// drawn.
TRecallForm::TRecallForm(TComponent* owner, TQ7form& main)
    : TForm(owner), main_(main), rowBitmap_(std::make_unique<TBitmap>(1, kRowHeight)) {
    BuildControls();
    // These are application-wide hint settings, so they also apply to hints on every other form.
    Application().SetHintHidePause(10000);
    Application().SetHintPause(10);
    main_.RebuildSortedMemories();
}

TRecallForm::~TRecallForm() = default;

// After the base placement, the form only moves vertically, and only when it covers one of the
// main form's two visible buttons. It goes 6 px below them, or above them when below would pass
// the screen bottom and above still fits. For example, buttons spanning 600 to 700, a form 400
// tall and a 1080 screen give 706 + 400 > 1080, so top = 600 - 6 - 400 = 194.
void TRecallForm::PositionForShow() {
    TForm::PositionForShow();
    // The buttons that store a channel and open this list stay in reach beside it.
    TRect buttons{};
    for (TControl* b : {static_cast<TControl*>(main_.stSpeedButton12), static_cast<TControl*>(main_.stSpeedButton15)}) {
        // Screen positions of hidden buttons mean nothing, so they add nothing; with neither
        // shown, the rectangle stays empty and the placement stands.
        if (!b || !b->Visible() || !main_.Visible()) continue;
        const TPoint at = b->ClientToScreen({0, 0});
        const TRect r{at.x, at.y, at.x + b->Width(), at.y + b->Height()};
        buttons = buttons.IsEmpty() ? r : buttons.Union(r);
    }
    if (buttons.IsEmpty() || BoundsRect().Intersect(buttons).IsEmpty()) return;
    constexpr int kGap = 6;
    int top = buttons.bottom + kGap;
    if (top + Height() > plat::win::GetSystemMetrics(plat::win::SM_CYSCREEN) && buttons.top - kGap - Height() >= 0)
        top = buttons.top - kGap - Height();
    SetBounds(Left(), top, Width(), Height());
}

void TRecallForm::BuildControls() {
    SetCaption("Recall frequency");
    SetPosition(TPosition::poMainFormCenter);
    SetClientSize(640, 360);
    // Key preview lets FormKeyDown take Escape and Return whichever control has focus.
    SetKeyPreview(true);
    OnKeyDown = [this](TObject* s, std::uint16_t& k, TShiftState st) { FormKeyDown(s, k, st); };
    OnResize = [this](TObject* s) { FormResize(s); };

    HeaderPanel = Place<TstPanel>(this, this, 0, 0, ClientWidth(), kHeaderHeight);
    HeaderPanel->SetAlign(TAlign::alTop);
    HeaderPanel->SetColor(0x303030);
    HeaderPanel->SetDoubleBuffered(true);
    ButtonPanel = Place<TstPanel>(this, this, 0, ClientHeight() - kButtonPanelHeight, ClientWidth(),
                                         kButtonPanelHeight);
    ButtonPanel->SetAlign(TAlign::alBottom);
    ButtonPanel->SetColor(0x303030);
    ButtonPanel->SetDoubleBuffered(true);
    ListBox1 = Place<TstListBox>(this, this, 0, kHeaderHeight, ClientWidth(),
                                        ClientHeight() - kHeaderHeight - kButtonPanelHeight);
    ListBox1->SetAlign(TAlign::alClient);
    // A virtual list keeps no item strings: SetLength sets the row count and OnDrawItem paints
    // each row from the memory list.
    ListBox1->SetStyle(TListBoxStyle::lbVirtualOwnerDraw);
    ListBox1->SetItemHeight(kRowHeight);
    ListBox1->SetColor(clBlack);
    ListBox1->SetShowHint(true);
    ListBox1->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState st) { ListBox1DrawItem(c, i, r, st); };
    ListBox1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState st, int x, int y) {
        ListBox1MouseDown(s, b, st, x, y);
    };
    ListBox1->OnMouseMove = [this](TObject* s, TShiftState st, int x, int y) { ListBox1MouseMove(s, st, x, y); };
    ListBox1->OnDblClick = [this](TObject* s) { ListBox1DblClick(s); };

    for (int c = 0; c < kColumns; ++c) {
        const int right = c + 1 < kColumns ? kColumnLeft[static_cast<std::size_t>(c + 1)] : ClientWidth();
        auto* l = Place<TmyLabel>(this, HeaderPanel, kColumnLeft[static_cast<std::size_t>(c)], 2,
                                         right - kColumnLeft[static_cast<std::size_t>(c)], 16);
        l->SetAutoSize(false);
        l->SetAlignment(TAlignment::taCenter);
        l->SetCaption(kColumnTitle[static_cast<std::size_t>(c)]);
        l->Font().SetColor(clWhite);
        // The tag carries the column's sort key, which HeaderLabelClick stores and SetSortColumn
        // compares against.
        l->SetTag(kColumnKey[static_cast<std::size_t>(c)]);
        l->OnClick = [this](TObject* s) { HeaderLabelClick(s); };
        HeaderLabels[static_cast<std::size_t>(c)] = l;
    }

    auto button = [this](int x, const char* caption) {
        auto* b = Place<TButton>(this, ButtonPanel, x, 4, 80, 26);
        b->SetCaption(caption);
        return b;
    };
    CloseButton = button(10, "Close");
    CloseButton->OnClick = [this](TObject* s) { CloseButtonClick(s); };
    EditButton = button(100, "Edit");
    EditButton->OnClick = [this](TObject* s) { EditButtonClick(s); };
    DeleteButton = button(190, "Delete");
    DeleteButton->OnClick = [this](TObject* s) { DeleteButtonClick(s); };
    // Run once here so the Comments label stretches to the list's width before the first show.
    FormResize(this);
}

// Keeps a pointer to the list, so the list must outlive its use here. The row count is only reset
// when it changes, but the list is always repainted, since records may have changed in place.
void TRecallForm::SetMemoryList(MemoryList& list) {
    list_ = &list;
    const int count = static_cast<int>(list.size());
    if (count != shownCount_) {
        ListBox1->SetLength(count);
        shownCount_ = count;
    }
    ListBox1->Invalidate();
    SetCaption("Recall frequency      [" + std::filesystem::path(main_.MemoryFileName()).filename().string() + "]");
}

int TRecallForm::SelectedRow() const {
    const int row = ListBox1->ItemIndex();
    // Gives -1 when no row is selected or the list has shrunk below the selected index.
    return list_ && row >= 0 && row < static_cast<int>(list_->size()) ? row : -1;
}

std::array<std::string, TRecallForm::kColumns> TRecallForm::RowTexts(const TMemoryRecord& r) {
    // A locked-out channel gets an "x" before its number and any other a space, so number 12
    // locked out reads "x12". A record that keeps the receiver's mode shows "-".
    return {(r.flags & kMemLockout ? "x" : " ") + std::to_string(r.number),
            Freq2str(r.frequency),
            r.flags & kMemKeepMode ? std::string("-") : std::string(ModeName(r.mode)),
            std::string(),
            FieldText(r.callsign),
            SquelchSummary(r),
            FieldText(r.comments)};
}

// --- drawing -----------------------------------------------------------------------------------

void TRecallForm::ListBox1DrawItem(TWinControl*, int index, TRect rect, std::uint32_t state) {
    // The row count can briefly differ from the list's size between an erase and SetMemoryList, so
    // indexes are checked against the list itself.
    if (!list_ || index < 0 || index >= static_cast<int>(list_->size())) return;
    const TMemoryRecord& r = *(*list_)[static_cast<std::size_t>(index)];
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return;
    TBitmap& bmp = *rowBitmap_;
    // The bitmap is reused and only resized when the row size changes. The whole row is painted
    // there first and copied to the list canvas in one draw.
    if (bmp.Width() != width || bmp.Height() != height) bmp.SetSize(width, height);
    TCanvas& c = bmp.Canvas();
    const bool selected = (state & od::Selected) != 0;
    c.Font().Assign(ListBox1->Font());
    c.Font().SetColor(selected ? clYellow : clLime);
    c.Brush().SetColor(selected ? kSelectedBack : clBlack);
    c.FillRect({0, 0, width, height});
    // A clear brush lets the text go over the filled background without painting a box behind each
    // string.
    c.Brush().SetStyle(TBrushStyle::bsClear);

    const auto texts = RowTexts(r);
    for (int col = 0; col < kColumns; ++col) {
        if (col == kGroupsColumn) continue;
        const int left = kColumnLeft[static_cast<std::size_t>(col)];
        const int right = col + 1 < kColumns ? kColumnLeft[static_cast<std::size_t>(col + 1)] : width - 2;
        TRect cell{left, 0, right, height};
        c.DrawText(texts[static_cast<std::size_t>(col)], cell,
                   plat::gdi::dt::Center | plat::gdi::dt::VCenter | plat::gdi::dt::SingleLine |
                       plat::gdi::dt::EndEllipsis | plat::gdi::dt::NoPrefix);
    }
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    // Group 1 is bit 15 and group 16 is bit 0. Each group is a mark 2 px wide with a 1 px gap, 10
    // px tall when set and 2 px when clear, centred vertically. For example, group 5 is bit 11,
    // drawn at x = 201 + 12 = 213 in blue, or navy when clear.
    for (int n = 1; n <= 16; ++n) {
        const bool set = (r.groups & (1u << (16 - n))) != 0;
        const auto& colours = kGroupColours[static_cast<std::size_t>((n - 1) / 4)];
        const int markHeight = set ? 10 : 2;
        const int x = 201 + 3 * (n - 1);
        const int top = (height - markHeight) / 2;
        c.Brush().SetColor(set ? colours.first : colours.second);
        c.FillRect({x, top, x + 2, top + markHeight});
    }
    ListBox1->Canvas().Draw(rect.left, rect.top, bmp);
}

// --- tuning to a channel -----------------------------------------------------------------------

void TRecallForm::RecallEntry(int index) {
    // Tunes in this order: frequency, then mode unless the record keeps the receiver's mode, then
    // squelch unless it keeps the squelch, and bandwidth last.
    if (!list_ || index < 0 || index >= static_cast<int>(list_->size())) return;
    const TMemoryRecord& r = *(*list_)[static_cast<std::size_t>(index)];
    TmyQ745& rx = *main_.Q7;
    rx.SetFreq(r.frequency);
    if (!(r.flags & kMemKeepMode)) rx.SetMode(r.mode);
    if (!(r.flags & kMemKeepSquelch)) {
        // Starts from the receiver's current squelch so fields the record does not carry stay as
        // they are. The types mask tells SetSquelchSettings which kinds to apply, and a level of 0
        // means no level squelch. With level 0 and an unknown squelch type, the mask stays 0.
        SQUELCH_SETTINGS s = rx.SquelchSettings();
        std::uint32_t types = 0;
        if (r.levelSquelch != 0) {
            types |= kSquelchLevel;
            s.level = rx.SQtoKVR(r.levelSquelch);
        }
        switch (static_cast<std::uint32_t>(r.squelchType)) {
        case kSquelchNoise:
            types |= kSquelchNoise;
            s.noise = r.squelchValue;
            break;
        case kSquelchVoice:
            types |= kSquelchVoice;
            s.voice = static_cast<std::uint32_t>(r.squelchValue);
            break;
        case kSquelchCtcss:
            types |= kSquelchCtcss;
            s.ctcss = static_cast<std::uint32_t>(r.squelchValue);
            break;
        case kSquelchDcs:
            types |= kSquelchDcs;
            s.dcs = r.squelchValue;
            break;
        default: break;
        }
        rx.SetSquelchSettings(s, types);
    }
    // Highlights the recalled row and shows its channel number in the main form's number box, when
    // that box exists.
    ListBox1->SetItemIndex(index);
    if (main_.myIntEdit1) main_.myIntEdit1->SetValue(r.number);
    rx.SetBandwidth(static_cast<std::int32_t>(r.bandwidth));
}

void TRecallForm::ListBox1MouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button != TMouseButton::mbLeft) return;
    // ItemAtPos gives a negative row below the last item, so a click there recalls nothing.
    const int row = ListBox1->ItemAtPos({x, y});
    if (row >= 0) RecallEntry(row);
}

// --- hint, sorting, buttons --------------------------------------------------------------------

void TRecallForm::ListBox1MouseMove(TObject*, TShiftState, int x, int y) {
    // The row comes from y and the top index, so a point below the last item gives an out-of-range
    // row and an empty hint.
    const int row = y / kRowHeight + ListBox1->TopIndex();
    // The hint is only rebuilt when the pointer crosses into another row, so moving within a row
    // does not restart it.
    if (row == hintRow_) return;
    Application().CancelHint();
    hintRow_ = row;
    std::string hint;
    if (list_ && row >= 0 && row < static_cast<int>(list_->size()))
        hint = GroupsHint((*list_)[static_cast<std::size_t>(row)]->groups);
    ListBox1->SetHint(hint);
    // Still over the list: the new row's hint shows after its pause, as the first one did when the
    // pointer came in.
    Application().ActivateHint(ListBox1->ClientToScreen({x, y}));
}

void TRecallForm::SetSortColumn(int key) {
    // The header of the active sort key is shown disabled and every other header enabled, marking
    // the current sort.
    for (TmyLabel* l : HeaderLabels) l->SetEnabled(l->Tag() != key);
    main_.RebuildSortedMemories();
    ListBox1->Invalidate();
}

void TRecallForm::HeaderLabelClick(TObject* sender) {
    auto* label = dynamic_cast<TmyLabel*>(sender);
    if (!label) return;
    // The key goes into the main form's settings before the rebuild, so the chosen sort persists
    // with them.
    main_.Settings().memSort = static_cast<std::int32_t>(label->Tag());
    SetSortColumn(static_cast<int>(label->Tag()));
}

// Hiding keeps the form and its list pointer for the next time it shows.
void TRecallForm::CloseButtonClick(TObject*) { Hide(); }

void TRecallForm::EditButtonClick(TObject*) {
    const int row = SelectedRow();
    if (row < 0) return;
    // The memory form gets the same list and the hotkey state before it shows the record and its
    // row.
    main_.MemoryForm->SetMemoryList(*list_, main_.HotkeyUsed());
    main_.MemoryForm->ShowEntry(*(*list_)[static_cast<std::size_t>(row)], row);
    main_.RebuildSortedMemories();
    // A number taken over from another channel removed that one: the row count follows.
    SetMemoryList(*list_);
}

// The first click of a double click has already recalled the row; the list is refreshed again
// after the edit.
void TRecallForm::ListBox1DblClick(TObject* sender) {
    EditButtonClick(sender);
    if (list_) SetMemoryList(*list_);
}

void TRecallForm::DeleteButtonClick(TObject*) {
    const int row = SelectedRow();
    // The sorted memories are rebuilt even when nothing was removed, whether from no selection or
    // a "no" answer.
    if (row >= 0 && main_.ShowMessageBox("Remove frequency ?", TQ7form::kCaption,
                                         MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES) {
        list_->erase(list_->begin() + row);
        SetMemoryList(*list_);
    }
    main_.RebuildSortedMemories();
}

void TRecallForm::FormKeyDown(TObject*, std::uint16_t& key, TShiftState) {
    if (key == plat::win::VK_ESCAPE) {
        // Setting the key to 0 keeps Escape and Return from reaching the focused control as well.
        key = 0;
        CloseButtonClick(CloseButton);
    } else if (key == plat::win::VK_RETURN) {
        key = 0;
        EditButtonClick(EditButton);
    }
}

void TRecallForm::FormResize(TObject*) {
    // OnResize is hooked up before ListBox1 is created, so a resize during construction returns
    // here.
    if (!ListBox1) return;
    TmyLabel* comments = HeaderLabels[kColumns - 1];
    // The Comments header stretches to the list's client width less 5 px, never below 0. For
    // example, a width of 636 gives 636 - 420 - 5 = 211.
    comments->SetWidth(std::max(ListBox1->ClientWidth() - comments->Left() - 5, 0));
    ListBox1->Invalidate();
}

} // namespace lxq
