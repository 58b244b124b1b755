// Layout, mapping between frequencies and pixels, zoom, scrolling and drawing of the spectrum
// graph. The plot is drawn on an off-screen bitmap cleared to black and ORed onto the image, so
// the grid and the scales show through it.

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/controls/FloatText.h"
#include "app/controls/TmyFreqGraph2.h"

namespace lxq {

using namespace plat::comp;
namespace gdi = plat::gdi;

namespace {

// Marks a cache entry that has not been computed; it is the largest 16-bit value.
constexpr std::int16_t kEmpty = 0x7FFF;
constexpr TColor kHitColour = 0x0000FF;

// Clamps to half the int range, so adding a margin or a width to the resulting pixel still fits in
// int.
int ClampToInt(__int128 v) {
    constexpr __int128 lo = std::numeric_limits<int>::min() / 2;
    constexpr __int128 hi = std::numeric_limits<int>::max() / 2;
    return static_cast<int>(std::clamp(v, lo, hi));
}

// Callers pass exponents up to 18; 10^18 is the largest power of ten that fits in 64 signed bits.
std::int64_t Pow10(int e) {
    std::int64_t g = 1;
    for (int i = 0; i < e; ++i) g *= 10;
    return g;
}

// Floor of a / b for b > 0, also for negative a.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // C++ division truncates toward zero, so a negative quotient that has a remainder is moved
    // down by one. For example, -7 / 2 gives -3, which becomes -4.
    std::int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

std::string Whole(double v) { return FormatFloat(v, 0, 0); }

// The number of grid labels from lo to hi in steps of grid, none when the numbers make no scale.
int ScaleLabels(double lo, double hi, double grid, int plotH) {
    // The 1e-9 keeps a bound that lies exactly on the grid. For example, lo=-130, hi=-30 and
    // grid=10 give 11 labels. The result is capped at one label per pixel row plus one.
    const double n = std::floor((hi - lo + 1e-9) / grid) + 1;
    if (!std::isfinite(n) || !(grid > 0) || n < 1) return 0;
    return static_cast<int>(std::min(n, static_cast<double>(plotH) + 1));
}

} // namespace

// --- mapping ---

std::int64_t TmyFreqGraph2::FreqToVirtual(std::int64_t freq) const {
    // Maps start to 0 and stop to plotW_ x zoom_ in the virtual plot. The product is taken in 128
    // bits because freq offset x width can overflow 64 bits. For example, range 0..1000, plotW_
    // 500 and zoom 2 put freq 250 at 250.
    if (stop_ <= start_) return 0;
    const __int128 v = (static_cast<__int128>(freq) - start_) * plotW_ * zoom_ / Span();
    return static_cast<std::int64_t>(v);
}

std::int64_t TmyFreqGraph2::IndexToVirtual(std::int64_t n, bool centre) const {
    if (stop_ <= start_) return 0;
    __int128 v = static_cast<__int128>(n) * step_ * plotW_ * zoom_;
    // Adding half the span before dividing rounds to the nearest pixel rather than down.
    if (centre) v += Span() / 2;
    return static_cast<std::int64_t>(v / Span());
}

int TmyFreqGraph2::Freq2Pix(std::int64_t freq) const {
    return ClampToInt(static_cast<__int128>(FreqToVirtual(freq)) - scrollPos_);
}

int TmyFreqGraph2::Index2Pix(std::int64_t n, bool centre) const {
    return ClampToInt(static_cast<__int128>(IndexToVirtual(n, centre)) - scrollPos_);
}

// The reverse of FreqToVirtual, snapped down to a whole step from start. With centre set, half a
// step is added first, so it rounds to the nearest step. For example, span 1000, width 1000, step
// 10 and virtual pixel 123 give start+120 either way, while 127 gives start+120 plain and
// start+130 centred.
std::int64_t TmyFreqGraph2::Pix2Freq(int x, bool centre) const {
    const __int128 width = static_cast<__int128>(plotW_) * zoom_;
    if (width <= 0 || step_ < 1) return start_;
    __int128 v = (static_cast<__int128>(x) + scrollPos_) * Span() / width;
    if (centre) v += step_ / 2;
    return static_cast<std::int64_t>(start_ + v - v % step_);
}

int TmyFreqGraph2::GetY(double value, bool alternate) const {
    const double lo = alternate ? altMin_ : min_;
    const double hi = alternate ? altMax_ : max_;
    // Maps lo to the bottom edge of the plot and hi to the top. For example, min -130, max -30 and
    // plotH_ 100 place -80 at top_+50.
    return top_ + plotH_ - static_cast<int>(std::lround((value - lo) / (hi - lo) * plotH_));
}

int TmyFreqGraph2::GetYbar(double value) const {
    return top_ + plotH_ -
           static_cast<int>(std::lround((value - barMin_) / (barMax_ - barMin_) * plotH_));
}

// fraction 0 is the bottom edge and 1 is the top edge.
int TmyFreqGraph2::GetYHits(double fraction) const {
    return top_ + plotH_ - static_cast<int>(std::lround(plotH_ * fraction));
}

// --- layout ---

void TmyFreqGraph2::StandUp() {
    if (!image_ || !scrollBar_) return;
    // GetFontSizes resets the scroll range and takes the position back from the bar. The previous
    // position is kept so the view can return to it afterwards.
    const std::int64_t previous = scrollPos_;
    const int barHeight = scrollBar_->Height();
    // The scroll bar takes its own height across the bottom of the control, and the image fills
    // the height above it.
    scrollBar_->SetBounds(0, Height() - barHeight, Width(), barHeight);
    image_->SetBounds(0, 0, Width(), std::max(0, Height() - barHeight));
    GetFontSizes();
    ScrollTo(previous);
}

void TmyFreqGraph2::GetFontSizes() {
    if (!image_ || !scrollBar_) return;
    ImageCanvas& c = image_->GetCanvas();
    const int imageW = image_->Width();
    const int imageH = image_->Height();
    // Tick length is half a text height and the gap is half a tick. The left margin fits the wider
    // of the min and max labels, plus the Y legend when shown.
    tick_ = c.TextHeight(Whole(max_)) / 2;
    gap_ = tick_ / 2;
    leftMargin_ = std::max(c.TextWidth(Whole(min_)), c.TextWidth(Whole(max_))) + tick_ + gap_;
    if (showYlegend_) leftMargin_ = std::max(leftMargin_, c.TextWidth(legendY_));
    leftMargin_ += leftExtra_;
    rightMargin_ = std::max(c.TextWidth(Whole(altMin_)), c.TextWidth(Whole(altMax_))) + tick_ +
                   gap_ + rightExtra_;
    const int textH = c.TextHeight("01234.56789");
    row_ = textH + tick_;
    // Reserves 1.5 text rows above the plot for the read-out, or 2.5 when the marker row is also
    // shown.
    top_ = showMarker_ ? textH * 5 / 2 : textH * 3 / 2;
    legendXWidth_ = legendX_.empty() ? 0 : c.TextWidth(legendX_);
    plotW_ = imageW - leftMargin_ - legendXWidth_;
    plotH_ = imageH - row_ - top_;
    if (graphType_ == TmyGraphType::myGraphNormal && showAlterScale_) plotW_ -= rightMargin_;
    plotW_ = std::max(plotW_, 0);
    // With nothing to lay out, the grids, caches and laid-out range stay as they were.
    if (plotH_ < 1 || plotW_ == 0 || step_ == 0 || Pix2Freq(0, true) == Pix2Freq(plotW_, true))
        return;

    // Frequency grid: as fine as the labels allow, on a 1-2-5 sequence.
    // The view spans up to 2^63 Hz, one more than 64 signed bits hold: held to their largest.
    const std::int64_t span = static_cast<std::int64_t>(
        std::min<__int128>(static_cast<__int128>(Pix2Freq(plotW_, true)) - Pix2Freq(0, true), INT64_MAX));
    auto spacingFor = [&](int decimals) {
        // Labels show frequency in millions, with decimals down to whole units. Spacing is 5/3 of
        // the width of the stop frequency's label.
        const int w = c.TextWidth(FormatFloat(static_cast<double>(stop_) * 1e-6, decimals, decimals));
        return std::max(1, w * 5 / 3);
    };
    std::int64_t g = Pow10(static_cast<int>(std::floor(std::log10(static_cast<double>(span)))));
    // Starts at the largest power of ten within the span and steps down by tens until the grid
    // gives at least as many labels as fit (plotW_ / labelSpacing_). Decimals are recomputed each
    // time because they change the label width. For example, a 1,000,000 span with room for 10
    // labels stops at 100,000.
    while (g >= 10) {
        labelDecimals_ = 6 - std::min(6, static_cast<int>(std::floor(std::log10(static_cast<double>(g)))));
        labelSpacing_ = spacingFor(labelDecimals_);
        if (span / g >= plotW_ / labelSpacing_) break;
        g /= 10;
    }
    labelSpacing_ = std::max(labelSpacing_, 1);
    // In 128 bits: from 10^18 the 1-2-5 steps leave 64 bits; one label across the view will do.
    __int128 grid = std::max<std::int64_t>(g, 1);
    // Then coarsens by 1-2-5 while too many labels remain. For example, with room for 12, 10,000
    // gives 100 labels, so the grid goes 20,000, then 50,000, then 100,000, which gives 10 labels.
    if (span / grid > plotW_ / labelSpacing_) grid *= 2;
    if (span / grid > plotW_ / labelSpacing_) grid = grid * 5 / 2;
    if (span / grid > plotW_ / labelSpacing_) grid *= 2;
    g = static_cast<std::int64_t>(std::min<__int128>(grid, __int128{5} * Pow10(18)));
    int zeros = 0;
    // Trailing zeros of the grid, up to six, set the decimals. For example, 50,000 has 4 zeros and
    // so 2 decimals, giving labels 0.05 apart.
    for (std::int64_t v = g; zeros < 6 && v % 10 == 0; v /= 10) ++zeros;
    labelDecimals_ = 6 - zeros;
    labelSpacing_ = spacingFor(labelDecimals_);
    freqGrid_ = g;
    // Records the range and zoom this layout was made for. DrawGrid redoes the layout whenever
    // they differ.
    laidOutStart_ = start_;
    laidOutStop_ = stop_;
    laidOutStep_ = step_;
    laidOutZoom_ = zoom_;

    // Value grids: one line per text height at most, on a 1-2-5 sequence, 10 at the least.
    auto gridFor = [&](double range) {
        const int t = std::max(1, c.TextHeight("0"));
        // Starts from the power of ten of the value covered by one text height. The factors 2, 2.5
        // and 2 give 2, 5, 10, 20, 50 and 100 times that, applied while there are more grid lines
        // than text rows. For example, range 100, plotH_ 200 and a text height of 16 go 1, 2, 5,
        // 10, ending at 10 lines.
        double s = std::pow(10.0, std::floor(std::log10(t * range / plotH_)));
        for (double f : {2.0, 2.5, 2.0, 2.0, 2.5, 2.0}) {
            if (plotH_ / t < std::lround((range + s) / s)) s *= f;
        }
        return std::max(s, 10.0);
    };
    const double range = graphType_ == TmyGraphType::myGraphNormal ? max_ - min_
                         : graphType_ == TmyGraphType::myGraphBar  ? barMax_ - barMin_
                                                                   : 100.0;
    valueGrid_ = gridFor(range);
    altGrid_ = gridFor(altMax_ - altMin_);

    // The plot bitmap is as tall as the whole image, so data is drawn in image y and pasted at x =
    // leftMargin_.
    plot_->SetSize(plotW_, std::max(1, imageH));
    const int lines = GetLinesCount();
    if (lines != cacheLines_ || plotW_ != cacheW_) {
        // Two entries per line and column, holding the min and max sample. The caches are
        // reallocated only when their shape changes, but always cleared, because a new layout
        // changes which steps each column covers.
        columnCache_.assign(static_cast<std::size_t>(plotW_) * lines * 2, kEmpty);
        hitsCache_.assign(static_cast<std::size_t>(plotW_), kEmpty);
        cacheLines_ = lines;
        cacheW_ = plotW_;
    }
    std::fill(columnCache_.begin(), columnCache_.end(), kEmpty);
    std::fill(hitsCache_.begin(), hitsCache_.end(), kEmpty);
    points_.resize(static_cast<std::size_t>(plotW_) * 2);

    // The range and length calls can move the bar. layingOut_ stops ScrollBarMoved from redrawing
    // a half-made layout; DrawGrid runs once at the end instead.
    layingOut_ = true;
    scrollBar_->SetRange(0, static_cast<std::int64_t>(zoom_) * plotW_);
    scrollBar_->SetLength(plotW_);
    scrollPos_ = scrollBar_->Position();
    layingOut_ = false;
    lastDenseScroll_ = -1;
    DrawGrid();
}

// --- zoom and scrolling ---

void TmyFreqGraph2::SetZoom(int z) {
    // Caps the zoom so at least 10 steps stay in view. For example, a range of 100 steps asked for
    // zoom 20 gets zoom 10.
    z = std::max(z, 1);
    const std::int64_t steps = StepCount();
    if (steps / z < 10) z = static_cast<int>(std::max<std::int64_t>(steps / 10, 1));
    // The centre is read before the new zoom is applied, because Pix2Freq uses the current zoom
    // and scroll.
    std::int64_t centre = Pix2Freq(plotW_ / 2, true);
    if (z == zoom_) return;
    zoom_ = z;
    GetFontSizes();
    if (markerZoom_) centre = markerFreq_;
    lastDenseScroll_ = -1;
    SetPos(centre);
}

void TmyFreqGraph2::SetPos(std::int64_t freq) {
    // Puts freq half a thumb length from the left edge, which is the middle of the view.
    ScrollTo(FreqToVirtual(freq) - scrollBar_->Length() / 2);
}

void TmyFreqGraph2::SetMarkerZoom(bool v) {
    markerZoom_ = v;
    if (v && showMarker_) SetPos(markerFreq_);
}

void TmyFreqGraph2::ScrollTo(std::int64_t position) { scrollBar_->SetPosX(position); }

void TmyFreqGraph2::ScrollBarMoved(TObject*) {
    // Takes the bar's position as the view's offset into the virtual plot, and redraws unless a
    // layout is in progress.
    scrollPos_ = scrollBar_->Position();
    if (!layingOut_) DrawGrid();
}

void TmyFreqGraph2::FollowStep(std::int64_t n) {
    const std::int64_t highest = scrollBar_->Max() - scrollBar_->Length();
    // Aims to put step n mid-view, held between the bar's minimum and its largest start.
    const std::int64_t target = std::clamp<std::int64_t>(IndexToVirtual(n, false) - plotW_ / 2,
                                                         scrollBar_->Min(),
                                                         std::max(highest, scrollBar_->Min()));
    // Leaves the view alone while the user drags the bar, and only redraws.
    if (target == scrollPos_ || scrollBar_->Dragging()) {
        DrawGrid();
    } else {
        ScrollTo(target);
    }
    const bool visiTune = visiTune_;
    const bool topLabel = showTopLabel_;
    // Forces the cursor to be drawn for step n with the read-out off, then restores both settings.
    visiTune_ = true;
    showTopLabel_ = false;
    HandleMouse(leftMargin_ + Index2Pix(n, false), 0);
    visiTune_ = visiTune;
    showTopLabel_ = topLabel;
}

// --- full redraw ---

void TmyFreqGraph2::DrawGrid() {
    if (!image_ || !scrollBar_ || scrollBar_->Length() <= 0 || plotW_ < 1 || plotH_ < 1) return;
    // A grid laid out for another range or zoom would not fit this one. GetFontSizes lays it out
    // again and ends in a redraw.
    if (start_ != laidOutStart_ || stop_ != laidOutStop_ || step_ != laidOutStep_ ||
        zoom_ != laidOutZoom_) {
        GetFontSizes(); // the grid of another range would not fit this one; ends in a redraw
        return;
    }
    // Keeps the marker inside the range.
    markerFreq_ = std::clamp(markerFreq_, start_, stop_);
    ImageCanvas& c = image_->GetCanvas();
    const int imageW = image_->Width();
    const int imageH = image_->Height();
    const int left = leftMargin_;
    c.SetCopyMode(gdi::rop3::SrcCopy);
    c.Pen().SetMode(gdi::Rop2::CopyPen);
    c.Pen().SetWidth(1);
    c.Brush().SetColor(colorBackground_);
    c.FillRect({0, 0, imageW, imageH});
    c.Pen().SetStyle(gdi::PenStyle::Solid);
    c.Pen().SetColor(colorAxes_);
    c.MoveTo(left, top_);
    c.LineTo(left, top_ + plotH_);
    c.MoveTo(left, top_ + plotH_);
    c.LineTo(left + plotW_, top_ + plotH_);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    const TColor textColour = c.Font().Color();
    if (!legendX_.empty()) {
        c.Font().SetColor(colorAxes_);
        c.TextOut(left + plotW_, imageH - row_, legendX_);
    }
    if (showYlegend_) {
        c.Font().SetColor(colorAxes_);
        const bool histogram = graphType_ == TmyGraphType::myGraphHistogramAbsolute ||
                               graphType_ == TmyGraphType::myGraphHistogramRelative;
        const std::string legend = histogram ? std::string(" %") : legendY_;
        c.TextOut(0, top_ - 3 * c.TextHeight("0") / 2, legend);
    }
    c.Font().SetColor(textColour);
    // A scale that did not fit has already widened its margin and laid out again, which redrew the
    // graph, so this stale pass stops.
    if (!DrawValueScale()) return;
    DrawFrequencyScale();
    if (graphType_ == TmyGraphType::myGraphNormal && showAlterScale_ && !DrawAltScale()) return;
    // The full redraw has wiped the XOR cursor line. Forgetting it prevents the next XOR from
    // drawing a stray line instead of erasing one.
    cursorX_ = -1;
    if (!lines_.empty()) {
        // AddHitRound runs once, before the first data drawing.
        if (!roundBitsAllocated_) AddHitRound();
        DrawData();
    }
    DrawTopLabel(-1);
}

bool TmyFreqGraph2::DrawValueScale() {
    ImageCanvas& c = image_->GetCanvas();
    const int left = leftMargin_;
    double lo = min_, hi = max_;
    if (graphType_ == TmyGraphType::myGraphBar) lo = barMin_, hi = barMax_;
    const bool histogram = graphType_ == TmyGraphType::myGraphHistogramAbsolute ||
                           graphType_ == TmyGraphType::myGraphHistogramRelative;
    // Histograms use a fixed 0 to 100 percent scale.
    if (histogram) lo = 0, hi = 100;
    auto yOf = [&](double v) {
        if (histogram) return top_ + plotH_ - static_cast<int>(std::lround(v * 0.01 * plotH_));
        return graphType_ == TmyGraphType::myGraphBar ? GetYbar(v) : GetY(v, false);
    };
    // At most one label per pixel row, whatever the bounds and grid came to.
    const int labels = ScaleLabels(lo, hi, valueGrid_, plotH_);
    for (int k = 0; k < labels; ++k) {
        const double v = lo + k * valueGrid_;
        const int y = yOf(v);
        const std::string label = Whole(v);
        const gdi::Size size = c.TextExtent(label);
        // A label wider than the margin widens the margin by 5 pixels and lays out again, which
        // repeats until every label fits.
        if (size.cx > leftMargin_ - tick_) {
            leftExtra_ += 5;
            GetFontSizes();
            return false;
        }
        c.Pen().SetStyle(gdi::PenStyle::Solid);
        c.Pen().SetColor(colorAxes_);
        c.MoveTo(left, y);
        c.LineTo(left - tick_, y);
        c.TextOut(std::max(0, left - tick_ - gap_ - size.cx), y - size.cy / 2, label);
        // There is no grid line for the lowest label, because it lies on the X axis.
        if (showGrid_ && k > 0) {
            c.Pen().SetStyle(gdi::PenStyle::Dot);
            c.Pen().SetColor(colorGrid_);
            c.MoveTo(left + 1, y);
            c.LineTo(left + plotW_, y);
        }
    }
    c.Pen().SetStyle(gdi::PenStyle::Solid);
    return true;
}

void TmyFreqGraph2::DrawFrequencyScale() {
    ImageCanvas& c = image_->GetCanvas();
    const int left = leftMargin_;
    const int bottom = top_ + plotH_;
    const std::int64_t first = Pix2Freq(0, true);
    const std::int64_t last = Pix2Freq(plotW_, true);
    const std::int64_t g = std::max<std::int64_t>(freqGrid_, 1);
    // In 128 bits: the grid step past the last label may leave the 64-bit range.
    for (__int128 next = static_cast<__int128>(FloorDiv(first, g)) * g; next <= last; next += g) {
        if (next < first) continue;
        const auto f = static_cast<std::int64_t>(next);
        const int x = Freq2Pix(f);
        if (x >= plotW_) break;
        if (x < 0) continue;
        c.Pen().SetStyle(gdi::PenStyle::Solid);
        c.Pen().SetColor(colorAxes_);
        c.MoveTo(left + x, bottom);
        c.LineTo(left + x, bottom + tick_);
        const std::string label =
            FormatFloat(static_cast<double>(f) * 1e-6, labelDecimals_, labelDecimals_);
        const int w = c.TextWidth(label);
        int lx = left + x - w / 2;
        // Labels are centred on their tick but pushed left so they end inside the plot.
        if (lx + w > left + plotW_) lx = left + plotW_ - w;
        c.TextOut(lx, bottom + tick_, label);
        if (showGrid_ && x > 0) {
            c.Pen().SetStyle(gdi::PenStyle::Dot);
            c.Pen().SetColor(colorGrid_);
            c.MoveTo(left + x, top_);
            c.LineTo(left + x, bottom);
        }
    }
    c.Pen().SetStyle(gdi::PenStyle::Solid);
}

bool TmyFreqGraph2::DrawAltScale() {
    ImageCanvas& c = image_->GetCanvas();
    const int right = leftMargin_ + plotW_;
    const TColor textColour = c.Font().Color();
    c.Pen().SetColor(altColor_);
    c.Font().SetColor(altColor_);
    c.MoveTo(right, top_);
    c.LineTo(right, top_ + plotH_);
    bool fits = true;
    // altLabelsTop_ follows the highest label top so that DrawTopLabel leaves it visible.
    altLabelsTop_ = top_;
    const int labels = ScaleLabels(altMin_, altMax_, altGrid_, plotH_);
    for (int k = 0; k < labels; ++k) {
        const double v = altMin_ + k * altGrid_;
        const int y = GetY(v, true);
        const std::string label = Whole(v);
        const gdi::Size size = c.TextExtent(label);
        if (size.cx > rightMargin_ - tick_) {
            fits = false;
            break;
        }
        c.MoveTo(right, y);
        c.LineTo(right + tick_, y);
        c.TextOut(right + tick_ + gap_, y - size.cy / 2, label);
        altLabelsTop_ = std::min(altLabelsTop_, y - size.cy / 2);
    }
    c.Font().SetColor(textColour);
    // As with the value scale, the margin grows by 5 and the layout is redone.
    if (!fits) {
        rightExtra_ += 5;
        GetFontSizes();
    }
    return fits;
}

// --- data ---

void TmyFreqGraph2::ForgetColumn(int line, std::int64_t n) {
    // Needs a cache made by a dense draw. Columns are counted from the scroll position of that
    // draw.
    if (lastDenseScroll_ < 0 || cacheW_ <= 0 || line >= cacheLines_) return;
    // A step on a column boundary belongs to both columns.
    const std::int64_t x = IndexToVirtual(n, false) - lastDenseScroll_;
    // Clears the column at the step's left edge and the one before it, because column step ranges
    // include both ends.
    for (std::int64_t c = x - 1; c <= x; ++c) {
        if (c < 0 || c >= cacheW_) continue;
        const std::size_t at = (static_cast<std::size_t>(line) * cacheW_ + c) * 2;
        columnCache_[at] = kEmpty;
        columnCache_[at + 1] = kEmpty;
    }
}

void TmyFreqGraph2::ShiftColumnCache(std::int64_t scrolled) {
    if (scrolled == 0) return;
    const std::int64_t w = cacheW_;
    // Unknown or full-width scrolls invalidate everything. Otherwise the cache slides: for
    // example, width 5 scrolled by +2 moves columns 2-4 to 0-2 and leaves 3-4 empty.
    if (lastDenseScroll_ < 0 || scrolled <= -w || scrolled >= w) {
        std::fill(columnCache_.begin(), columnCache_.end(), kEmpty);
        return;
    }
    for (int line = 0; line < cacheLines_; ++line) {
        std::int16_t* row = columnCache_.data() + static_cast<std::size_t>(line) * w * 2;
        if (scrolled > 0) {
            std::copy(row + scrolled * 2, row + w * 2, row);
            std::fill(row + (w - scrolled) * 2, row + w * 2, kEmpty);
        } else {
            std::copy_backward(row, row + (w + scrolled) * 2, row + w * 2);
            std::fill(row, row - scrolled * 2, kEmpty);
        }
    }
}

void TmyFreqGraph2::DrawData() {
    TCanvas& pc = plot_->Canvas();
    // Clearing to black and then ORing with SrcPaint leaves the grid and scales untouched wherever
    // no data was drawn.
    pc.Brush().SetColor(0);
    pc.FillRect({0, 0, plot_->Width(), plot_->Height()});
    const std::int64_t inView = Pix2Freq(plotW_, false) / step_ - Pix2Freq(0, false) / step_;
    if (graphType_ == TmyGraphType::myGraphNormal) {
        // Lines switch to per-column min/max once there are more than two steps per pixel, and
        // bars once there is more than one.
        if (inView > 2 * static_cast<std::int64_t>(plotW_)) {
            DrawDenseLines(pc);
        } else {
            DrawSparseLines(pc);
        }
    } else {
        DrawBars(pc, inView > plotW_);
    }
    ImageCanvas& c = image_->GetCanvas();
    c.SetCopyMode(gdi::rop3::SrcPaint);
    c.Draw(leftMargin_, 0, *plot_);
    c.SetCopyMode(gdi::rop3::SrcCopy);
    DrawMarker();
}

void TmyFreqGraph2::DrawSparseLines(TCanvas& pc) {
    const std::int64_t first = StepOf(Pix2Freq(0, false));
    const std::int64_t lastInView = StepOf(Pix2Freq(plotW_, false)) + 1;
    std::vector<TPoint> points;
    for (const auto& line : lines_) {
        if (!line->shown) continue;
        const bool alternate = line->lineType == TmyGraphLineType::alternate;
        if (line->lineType != TmyGraphLineType::normal && !alternate) continue;
        // Covers the steps from the left edge to one past the right edge that hold samples, so the
        // polyline runs off both sides of the view.
        const std::int64_t last = std::min<std::int64_t>(lastInView, line->filled - 1);
        if (first > last) continue;
        points.clear();
        for (std::int64_t n = std::max<std::int64_t>(first, 0); n <= last; ++n) {
            points.push_back({Index2Pix(n, true),
                              GetY(line->samples[static_cast<std::size_t>(n)], alternate)});
        }
        pc.Pen().SetColor(line->colour);
        pc.Polyline(points);
    }
}

void TmyFreqGraph2::DrawDenseLines(TCanvas& pc) {
    // An unknown previous scroll passes a full width, which clears the whole cache.
    ShiftColumnCache(lastDenseScroll_ < 0 ? plotW_ : scrollPos_ - lastDenseScroll_);
    lastDenseScroll_ = scrollPos_;
    // The step range of every column is the same for all lines.
    std::vector<std::int64_t> fromStep(static_cast<std::size_t>(plotW_) + 1);
    // Column x covers the steps from fromStep[x] to fromStep[x+1], both included, for every line
    // alike.
    for (int x = 0; x <= plotW_; ++x) fromStep[static_cast<std::size_t>(x)] = StepOf(Pix2Freq(x, false));
    gdi::DC& dc = *pc.Handle();
    std::vector<int> counts;
    for (int li = 0; li < GetLinesCount(); ++li) {
        const TmyGraphLine2& line = Line(li);
        const bool alternate = line.lineType == TmyGraphLineType::alternate;
        if (!line.shown || (line.lineType != TmyGraphLineType::normal && !alternate)) continue;
        std::int16_t* cache = columnCache_.data() + static_cast<std::size_t>(li) * plotW_ * 2;
        std::size_t used = 0;
        for (int x = 0; x < plotW_; ++x) {
            const std::int64_t i0 = fromStep[static_cast<std::size_t>(x)];
            if (i0 > line.filled - 1) break;
            const std::int64_t i1 = std::min<std::int64_t>(fromStep[static_cast<std::size_t>(x) + 1],
                                                           line.filled - 1);
            std::int16_t& lo = cache[2 * x];
            std::int16_t& hi = cache[2 * x + 1];
            if (lo == kEmpty) {
                ++denseComputed_;
                // Starts one below kEmpty, so a column is marked computed even when it has no
                // steps.
                lo = std::numeric_limits<std::int16_t>::max() - 1;
                hi = std::numeric_limits<std::int16_t>::min();
                for (std::int64_t n = std::max<std::int64_t>(i0, 0); n <= i1; ++n) {
                    const std::int16_t v = line.samples[static_cast<std::size_t>(n)];
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            }
            points_[used++] = {x, GetY(hi, alternate)};
            // The +1 makes a column whose min and max match still draw one pixel.
            points_[used++] = {x, GetY(lo, alternate) + 1};
        }
        if (used == 0) continue;
        counts.assign(used / 2, 2);
        dc.SelectPen(gdi::Pen{gdi::PenStyle::Solid, 1, ColorToRGB(line.colour)});
        dc.SetRop2(gdi::Rop2::CopyPen);
        dc.PolyPolyline(std::span<const TPoint>(points_.data(), used), counts);
    }
}

int TmyFreqGraph2::StepValuePercentOrBar(const TmyGraphLine2& line, int lineIndex,
                                         std::int64_t n) const {
    // Bar lines give their raw sample. Hits lines give their hit fraction as a whole percent,
    // rounded half up.
    if (line.lineType == TmyGraphLineType::bar) return line.samples[static_cast<std::size_t>(n)];
    return static_cast<int>(std::floor(GetHitsVal(lineIndex, static_cast<int>(n)) * 100 + 0.5));
}

void TmyFreqGraph2::DrawBars(TCanvas& pc, bool dense) {
    const bool bars = graphType_ == TmyGraphType::myGraphBar;
    const TmyGraphLineType wanted = bars ? TmyGraphLineType::bar : TmyGraphLineType::hits;
    const int base = bars ? GetYbar(barMin_) : GetYHits(0);
    auto yOf = [&](int v) { return bars ? GetYbar(v) : GetYHits(v * 0.01); };
    auto bar = [&](int x, int width, int v, std::int64_t n, TColor colour) {
        const int y = yOf(v);
        pc.Brush().SetColor(RoundHit(static_cast<int>(n)) ? kHitColour : colour);
        const int l = x - width / 2;
        pc.FillRect({l, std::min(y, base), l + width, std::max(y, base)});
    };
    const std::int64_t first = std::max<std::int64_t>(StepOf(Pix2Freq(0, false)), 0);
    const std::int64_t lastInView = StepOf(Pix2Freq(plotW_, false)) + 1;
    for (int li = 0; li < GetLinesCount(); ++li) {
        const TmyGraphLine2& line = Line(li);
        if (!line.shown || line.lineType != wanted) continue;
        const std::int64_t last = std::min<std::int64_t>(lastInView, line.filled - 1);
        if (!dense) {
            // Bar width is half the step pitch, capped at 20 before halving and at least 1. For
            // example, a pitch of 30 gives 10.
            const int width = std::max(1, std::min(20, Index2Pix(1, true) - Index2Pix(0, true)) / 2);
            for (std::int64_t n = first; n <= last; ++n) {
                bar(Index2Pix(n, true), width, StepValuePercentOrBar(line, li, n), n, line.colour);
            }
            continue;
        }
        // In dense mode each column draws one-pixel bars for its tallest step, coloured by that
        // step's round hit.
        for (int x = 0; x < plotW_; ++x) {
            const std::int64_t i0 = std::max<std::int64_t>(StepOf(Pix2Freq(x, false)), 0);
            if (i0 > line.filled - 1) break;
            const std::int64_t i1 = std::min<std::int64_t>(StepOf(Pix2Freq(x + 1, false)), line.filled - 1);
            std::int64_t best = i0;
            int bestValue = StepValuePercentOrBar(line, li, i0);
            for (std::int64_t n = i0 + 1; n <= i1; ++n) {
                const int v = StepValuePercentOrBar(line, li, n);
                if (v > bestValue) best = n, bestValue = v;
            }
            hitsCache_[static_cast<std::size_t>(x)] = static_cast<std::int16_t>(bestValue);
            bar(x, 1, bestValue, best, line.colour);
        }
    }
}

void TmyFreqGraph2::DrawMarker() {
    if (!showMarker_) return;
    const int x = Freq2Pix(markerFreq_) + leftMargin_;
    // Only draws inside the plot, right edge included. XOR lets the line show over any colour.
    if (x < leftMargin_ || x > leftMargin_ + plotW_) return;
    ImageCanvas& c = image_->GetCanvas();
    c.Pen().SetStyle(gdi::PenStyle::Solid);
    c.Pen().SetMode(gdi::Rop2::XorPen);
    c.Pen().SetColor(markerColor_);
    c.MoveTo(x, top_);
    c.LineTo(x, top_ + plotH_);
    c.Pen().SetMode(gdi::Rop2::CopyPen);
}

} // namespace lxq
