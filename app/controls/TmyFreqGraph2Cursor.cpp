// The spectrum graph's cursor, which follows the mouse over the plot and snaps to the strongest
// step under it, and the read-out above the plot.

#include <algorithm>
#include <cmath>

#include "app/controls/FloatText.h"
#include "app/controls/TmyFreqGraph2.h"

namespace lxq {

using namespace plat::comp;
namespace gdi = plat::gdi;

// Draws with an XOR pen, so drawing the same line a second time removes it and restores what was
// under it; HandleMouse and LeaveImage depend on this to erase the old cursor. The pen mode goes
// back to CopyPen so later drawing is not XORed.
void TmyFreqGraph2::DrawCursorLine(int x) {
    ImageCanvas& c = image_->GetCanvas();
    c.Pen().SetStyle(gdi::PenStyle::Solid);
    c.Pen().SetMode(gdi::Rop2::XorPen);
    c.Pen().SetColor(colorCursor_);
    c.MoveTo(x, top_);
    c.LineTo(x, top_ + plotH_);
    c.Pen().SetMode(gdi::Rop2::CopyPen);
}

void TmyFreqGraph2::HandleMouse(int imageX, TShiftState shift) {
    // Turns the image x into a plot column. Columns outside the plot are ignored, so the cursor
    // and OnVisiTune stay as they were.
    const int x = imageX - leftMargin_;
    if (x < 0 || x >= plotW_) return;
    // i0 and i1 are the steps at this column and at the next one, so the column covers steps i0 to
    // i1-1. For example, i0=40 and i1=43 gives steps 40, 41 and 42.
    const std::int64_t i0 = StepOf(Pix2Freq(x, true));
    const std::int64_t i1 = StepOf(Pix2Freq(x + 1, true));
    // The reference line: the last one of the kind the graph type shows, or a normal line.
    int ref = -1;
    // Searches from the last line down and stops at the first match. A normal line always
    // qualifies. A bar line qualifies only in the bar graph, and a hits line only in the two
    // histogram types.
    for (int i = GetLinesCount() - 1; i >= 0 && ref < 0; --i) {
        const TmyGraphLineType t = Line(i).lineType;
        if (t == TmyGraphLineType::normal ||
            (graphType_ == TmyGraphType::myGraphBar && t == TmyGraphLineType::bar) ||
            (graphType_ != TmyGraphType::myGraphNormal && graphType_ != TmyGraphType::myGraphBar &&
             t == TmyGraphLineType::hits)) {
            ref = i;
        }
    }
    std::int64_t step = i0;
    if (ref >= 0) {
        const TmyGraphLine2& line = Line(ref);
        // Starts below any sample the search should meet, so the first filled step in the column
        // becomes the first candidate. When no step in the column is filled, the cursor stays on
        // i0.
        int best = -30'000;
        // Negative steps and steps past the reference line's filled count are skipped. With
        // filled=42 in the example above, only steps 40 and 41 are compared.
        for (std::int64_t n = std::max<std::int64_t>(i0, 0); n < i1 && n < line.filled; ++n) {
            const int v = line.samples[static_cast<std::size_t>(n)];
            if (v > best) best = v, step = n;
        }
    }
    cursorFreq_ = GetFreq(step);
    cursorIndex_ = step;
    if (visiTune_) {
        // Removes the old cursor line by XORing it again before drawing the new one at the centre
        // of the chosen step.
        if (cursorX_ != -1) DrawCursorLine(cursorX_);
        cursorX_ = leftMargin_ + Index2Pix(step, true);
        DrawCursorLine(cursorX_);
        DrawTopLabel(cursorFreq_);
    }
    // Fires even when visiTune_ is off, so the owner gets the snapped frequency without any cursor
    // being drawn.
    if (OnVisiTune) OnVisiTune(this, cursorFreq_, shift);
}

void TmyFreqGraph2::LeaveImage() {
    // Does nothing unless a cursor is on screen. The XOR redraw erases the line, and -1 in all
    // three fields marks that no cursor is shown.
    if (!visiTune_ || cursorX_ == -1) return;
    DrawCursorLine(cursorX_);
    DrawTopLabel(-1);
    cursorX_ = -1;
    cursorFreq_ = -1;
    cursorIndex_ = -1;
}

void TmyFreqGraph2::DrawTopLabel(std::int64_t freq) {
    if (!image_ || plotW_ < 1 || plotH_ < 1) return;
    ImageCanvas& c = image_->GetCanvas();
    // The band over the plot only: the left margin holds the Y legend and the top value label,
    // and the alternate scale's top label reaches up into the band on the right.
    c.Brush().SetColor(colorBackground_);
    const int width = image_->Width();
    // When the alternate scale is shown, only the band over the plot is cleared. Right of the
    // plot, only the part above the highest alternate label (altLabelsTop_) is cleared, so labels
    // that reach up into the band survive.
    const bool altScale = graphType_ == TmyGraphType::myGraphNormal && showAlterScale_;
    const int plotRight = altScale ? std::min(width, leftMargin_ + plotW_ + 1) : width;
    c.FillRect({leftMargin_, 0, plotRight, top_});
    if (plotRight < width) c.FillRect({plotRight, 0, width, std::max(0, std::min(top_, altLabelsTop_))});
    if (!showTopLabel_) return;
    // freq -1 means there is no cursor, for example after LeaveImage or a full redraw. Only the
    // marker row can then show, and only when not in delta mode, because a delta needs a cursor.
    const bool given = freq != -1;
    const bool markerRow = showMarker_ && (given || !deltaMode_);
    int x = leftMargin_ + topLabelSpace_;
    // Splits the width after topLabelSpace_ into one column for the frequency and one per line.
    // Lines skipped below do not advance x, so the columns that remain shift left.
    const int columnW = (image_->Width() - x) / (GetLinesCount() + 1);
    const TColor textColour = c.Font().Color();
    c.Brush().SetStyle(TBrushStyle::bsClear);
    auto text = [&](int y, TColor colour, const std::string& s) {
        c.Font().SetColor(colour);
        c.TextOut(x, y, s);
    };
    if (given) text(0, colorFreq_, freqLabel_ + "=" + Freq2str(freq));
    if (markerRow) {
        text(row_, markerColor_,
             freqLabel_ + "=" + Freq2str(deltaMode_ ? freq - markerFreq_ : markerFreq_));
    }
    x += columnW;
    const std::int64_t i = given ? StepOf(freq) : -1;
    const std::int64_t m = StepOf(markerFreq_);
    for (int li = 0; li < GetLinesCount(); ++li) {
        const TmyGraphLine2& line = Line(li);
        const bool hits = line.lineType == TmyGraphLineType::hits;
        if (line.lineType == TmyGraphLineType::rounds) continue;
        if (hits && graphType_ == TmyGraphType::myGraphBar) continue;
        auto filled = [&](std::int64_t n) { return n >= 0 && n < line.filled; };
        auto value = [&](std::int64_t n) -> double {
            // Hits lines show their hit fraction as a whole percent, rounded half up.
            if (hits) return std::floor(GetHitsVal(li, static_cast<int>(n)) * 100 + 0.5);
            return line.samples[static_cast<std::size_t>(n)];
        };
        const std::string unit = std::string(" ") + line.unit;
        if (given) {
            std::string s = std::string(line.name) + "=";
            if (!filled(i)) {
                s += "?";
            } else {
                s += (hits ? FormatFloat(value(i), 0, 0) : FormatFloat(value(i), 1, 1)) + unit;
            }
            text(0, line.colour, s);
        }
        if (markerRow) {
            std::string s = std::string(line.name) + "=";
            // The marker value needs the marker step filled. In delta mode the cursor step must be
            // filled too, because the text shows the cursor value minus the marker value.
            const bool known = filled(m) && (filled(i) || (!given && !deltaMode_));
            if (!known) {
                s += "?";
            } else {
                s += FormatFloat(deltaMode_ ? value(i) - value(m) : value(m), 0, 0) + unit;
            }
            text(row_, markerColor_, s);
        }
        x += columnW;
    }
    // Puts back the font colour and brush colour that the read-out changed.
    c.Font().SetColor(textColour);
    c.Brush().SetColor(colorBackground_);
}

} // namespace lxq
