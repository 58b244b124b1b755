/*
 * A frequency graph control that keeps lines of 16-bit samples, one per step of a start/stop/step
 * range, and draws them through a child image with a scroll bar below. Frequencies become step
 * numbers through StepOf, and each changed sample calls ForgetColumn so that the next drawing
 * recomputes that column. A hits line always gets a hidden rounds line straight after it, and
 * AddHit counts into both to give hit ratios. Changing the range with SetRange clears every line,
 * so lines must be added again after it. The three scales (normal, alternate, bar) each keep their
 * lower bound strictly below their upper.
 */
#include "app/controls/TmyFreqGraph2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lxq {

using namespace plat::comp;

namespace {

// 0x7FFF (32,767) is left free as the caches' empty mark, so no stored sample or count ever equals
// it.
constexpr std::int16_t kCountLimit = 32'766;

// Zeroes all 32 bytes and then copies at most 31, so the last byte always stays 0; a 40-character
// text keeps only its first 31.
void CopyName(char (&out)[32], const std::string& text) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, text.data(), std::min<std::size_t>(text.size(), 31));
}

// Counts saturate instead of wrapping: a count reaching 32,767 stays at 32,766.
void Count(std::int16_t& c) {
    if (c < kCountLimit) ++c;
}

// A scale's lower bound stays below its upper: the other bound moves to one unit beyond. A bound
// that is not a finite number, or that leaves no finite span to the other, is refused: the scales
// are walked in grid steps from one bound to the other, and positions divide by the span.
void SetBounds(double& lo, double& hi, double newLo, double newHi) {
    // The difference test catches two finite bounds whose span overflows, such as -1e308 and
    // 1e308, and the last test refuses equal bounds. On any refusal both bounds keep their old
    // values.
    if (!std::isfinite(newLo) || !std::isfinite(newHi) || !std::isfinite(newHi - newLo) || !(newHi > newLo))
        return;
    lo = newLo;
    hi = newHi;
}

// Example: with lo 0 and hi 100, v 150 gives the bounds 150 and 151. For v of 2^53 or more, v + 1
// rounds to v, so SetBounds refuses the pair.
void SetLowerBound(double& lo, double& hi, double v) { SetBounds(lo, hi, v, v >= hi ? v + 1 : hi); }

// Mirror of SetLowerBound: with lo 0 and hi 100, v -5 gives the bounds -6 and -5.
void SetUpperBound(double& lo, double& hi, double v) { SetBounds(lo, hi, v <= lo ? v - 1 : lo, v); }

} // namespace

// Ends with SetRange(88,000,000 to 108,000,000, step 1,000), which is 20,000 steps. Unless the
// members already hold that range, this clears the lines and sizes the hit-round bits.
TmyFreqGraph2::TmyFreqGraph2(TComponent* owner)
    : TWinControl(owner), plot_(std::make_unique<TBitmap>(1, 1, 32)) {
    SetDoubleBuffered(true);
    image_ = new TmyImage(this);
    image_->SetParent(this);
    scrollBar_ = new TmyScrollBar(this);
    scrollBar_->SetParent(this);
    scrollBar_->OnPositionChange = [this](TObject* sender) { ScrollBarMoved(sender); };
    image_->OnMouseMove = [this](TObject*, TShiftState shift, int x, int) { HandleMouse(x, shift); };
    image_->OnMouseDown = [this](TObject*, TMouseButton, TShiftState shift, int x, int) {
        HandleMouse(x, shift);
    };
    image_->OnMouseUp = [this](TObject*, TMouseButton, TShiftState shift, int x, int) {
        HandleMouse(x, shift);
    };
    image_->OnLeaveOver = [this](TObject*) { LeaveImage(); };
    plot_->Canvas().Brush().SetColor(clWhite);
    Font().SetColor(0x00FFFF);
    SetRange(88'000'000, 108'000'000, 1'000);
}

TmyFreqGraph2::~TmyFreqGraph2() {
    BeginDestroy();
    // The children outlive this object's members: they must not call back while they go.
    scrollBar_->OnPositionChange = nullptr;
    image_->OnMouseMove = nullptr;
    image_->OnMouseDown = nullptr;
    image_->OnMouseUp = nullptr;
    image_->OnLeaveOver = nullptr;
    lines_.clear();
}

void TmyFreqGraph2::SetBounds(int left, int top, int width, int height) {
    // The size is compared before the base call changes it. Layout runs only when the size really
    // changed and neither side is 0.
    const bool resized = width != Width() || height != Height();
    TWinControl::SetBounds(left, top, width, height);
    if (resized && Width() != 0 && Height() != 0) StandUp();
}

// --- lines ---

int TmyFreqGraph2::AddGraphLine(const std::string& name, const std::string& unit, TColor colour,
                                TmyGraphLineType type) {
    // Capacity is StepCount() + 1 and the samples hold capacity + 1 values, so indices 0..capacity
    // are valid, matching the capacity checks in ChangeSample and AddHit. The result is 0 whatever
    // the new line's index is.
    auto make = [&](TmyGraphLineType t, const std::string& n, const std::string& u, bool shown) {
        auto line = std::make_unique<TmyGraphLine2>();
        line->colour = colour;
        line->lineType = t;
        line->capacity = static_cast<std::int32_t>(StepCount() + 1);
        line->samples.assign(static_cast<std::size_t>(line->capacity) + 1, 0);
        CopyName(line->name, n);
        CopyName(line->unit, u);
        line->shown = shown ? 1 : 0;
        lines_.push_back(std::move(line));
    };
    make(type, name, unit, true);
    // The hidden, unnamed rounds line must sit at the index right after its hits line, because
    // AddHit and GetHitsVal read it at i + 1.
    if (type == TmyGraphLineType::hits) make(TmyGraphLineType::rounds, "", "", false);
    GetFontSizes();
    return 0;
}

// Every line is removed and every column cache is marked empty. maxHits_ goes back to 1, so the
// relative ratio never divides by 0. The round bits are marked unallocated before AddHitRound, so
// they are sized anew for the current StepCount.
void TmyFreqGraph2::ClearGraph() {
    lines_.clear();
    std::fill(columnCache_.begin(), columnCache_.end(), std::int16_t{0x7FFF});
    std::fill(hitsCache_.begin(), hitsCache_.end(), std::int16_t{0x7FFF});
    lastDenseScroll_ = -1;
    maxHits_ = 1;
    roundBits_.clear();
    roundBitsAllocated_ = false;
    AddHitRound();
    DrawGrid();
}

int TmyFreqGraph2::ClearGraphLine(int i) {
    if (!ValidLine(i)) return -1;
    // Only the fill count is reset; the old samples stay until ChangeSample overwrites them from
    // index 0.
    Line(i).filled = 0;
    DrawGrid();
    return 0;
}

int TmyFreqGraph2::ChangeSample(int i, int index, double value, bool scroll) {
    if (!ValidLine(i)) return -1;
    TmyGraphLine2& line = Line(i);
    // A negative index or one past the fill count appends, so samples 0..filled-1 are always set.
    // Example: with filled 10, index 25 writes at 10.
    if (index < 0 || index > line.filled) index = line.filled;
    if (index > line.capacity) return -2;
    double lo = min_, hi = max_;
    switch (line.lineType) {
    case TmyGraphLineType::normal: break;
    case TmyGraphLineType::alternate: lo = altMin_, hi = altMax_; break;
    default: lo = barMin_, hi = barMax_; break;
    }
    // NaN becomes the lower bound, and the value is then held to its line's scale. Example: on a
    // 0..100 scale, 250.4 is stored as 100.
    if (std::isnan(value)) value = lo;
    value = std::clamp(value, lo, hi);
    // Scales that reach past 16 bits are cut at their edge; 0x7FFF stays the caches' empty mark.
    value = std::clamp(std::round(value), -32'768.0, 32'766.0);
    line.samples[static_cast<std::size_t>(index)] = static_cast<std::int16_t>(value);
    ForgetColumn(i, index);
    if (index == line.filled) ++line.filled;
    if (scroll && (graphType_ == TmyGraphType::myGraphNormal ||
                   graphType_ == TmyGraphType::myGraphBar)) {
        // Only the normal and bar graphs scroll here; the histograms scroll in AddHit.
        FollowStep(index);
    }
    return 0;
}

int TmyFreqGraph2::SetSample(int i, std::int64_t freq, double value, bool scroll) {
    const std::int64_t n = StepOf(freq);
    // A frequency below Start or far beyond Stop is no step of this line.
    if (n < 0 || n > INT32_MAX) return ValidLine(i) ? -2 : -1;
    return ChangeSample(i, static_cast<int>(n), value, scroll);
}

double TmyFreqGraph2::GetSample(int i, std::int64_t freq) const {
    // The explicit start test is needed because StepOf truncates toward zero: a frequency less
    // than one step below start would otherwise map to step 0. A missing sample answers min_ - 1.
    if (!ValidLine(i) || freq < start_) return min_ - 1;
    const std::int64_t n = StepOf(freq);
    const TmyGraphLine2& line = Line(i);
    if (n < 0 || n >= line.filled) return min_ - 1;
    return line.samples[static_cast<std::size_t>(n)];
}

int TmyFreqGraph2::GetLineLen(int i) const { return ValidLine(i) ? Line(i).filled : 0; }
int TmyFreqGraph2::GetLineTotalLen(int i) const { return ValidLine(i) ? Line(i).capacity : 0; }
int TmyFreqGraph2::GetLinePos(int i) const { return ValidLine(i) ? Line(i).position : 0; }

int TmyFreqGraph2::SetLinePos(int i, int value) {
    if (!ValidLine(i)) return 0;
    Line(i).position = value;
    return value;
}

bool TmyFreqGraph2::GetShowLine(int i) const { return ValidLine(i) && Line(i).shown != 0; }

void TmyFreqGraph2::SetShowLine(int i, bool shown) {
    if (!ValidLine(i)) return;
    Line(i).shown = shown ? 1 : 0;
    DrawGrid();
}

TColor TmyFreqGraph2::GetLineColor(int i) const { return ValidLine(i) ? Line(i).colour : 0; }

void TmyFreqGraph2::SetLineColor(int i, TColor colour) {
    if (!ValidLine(i)) return;
    Line(i).colour = colour;
    DrawGrid();
}

// --- range and marker ---

std::int64_t TmyFreqGraph2::RangeSteps(std::int64_t start, std::int64_t stop, std::int64_t step) {
    if (start >= stop || step < 1) return 0;
    // Zero means the range is refused, and the caller keeps its old range.
    if (start < -kFrequencyLimit || stop > kFrequencyLimit) return 0;
    // Both ends within 2^62: the span is at most 2^63, one more than a signed 64-bit word holds.
    const std::uint64_t span = static_cast<std::uint64_t>(stop) - static_cast<std::uint64_t>(start);
    std::uint64_t n = span / static_cast<std::uint64_t>(step);
    if (n > static_cast<std::uint64_t>(kMaxSteps)) return 0;
    // A span shorter than one step still gets one step. Example: start 0, stop 500, step 1,000
    // gives 1 step, and RangeStop makes stop 1,000. A remainder is cut off: stop 1,500 also gives
    // stop 1,000.
    if (n == 0) n = 1;
    const auto steps = static_cast<std::int64_t>(n);
    // The cut range ends at start + n x step, which must be within the limit too.
    if (static_cast<__int128>(start) + static_cast<__int128>(steps) * step > kFrequencyLimit) return 0;
    return steps;
}

std::int64_t TmyFreqGraph2::RangeStop(std::int64_t start, std::int64_t steps, std::int64_t step) {
    // n x step alone may be 2^63 (from -2^62 to 2^62); the sum is within the limit.
    return static_cast<std::int64_t>(static_cast<__int128>(start) + static_cast<__int128>(steps) * step);
}

std::int64_t TmyFreqGraph2::GetFreq(std::int64_t n) const {
    // Computed in 128 bits and saturated to the 64-bit range instead of wrapping.
    const __int128 f = static_cast<__int128>(start_) + static_cast<__int128>(n) * step_;
    return f > INT64_MAX ? INT64_MAX : f < INT64_MIN ? INT64_MIN : static_cast<std::int64_t>(f);
}

std::int64_t TmyFreqGraph2::StepOf(std::int64_t freq) const {
    // The division truncates toward zero, so a frequency between steps maps to the lower step, for
    // example 2,750 to step 2 when start is 0 and step is 1,000.
    const __int128 n = (static_cast<__int128>(freq) - start_) / step_;
    return n > INT64_MAX ? INT64_MAX : n < INT64_MIN ? INT64_MIN : static_cast<std::int64_t>(n);
}

bool TmyFreqGraph2::SetRange(std::int64_t start, std::int64_t stop, std::int64_t step) {
    // The same range keeps the lines and answers true without clearing.
    if (start == start_ && stop == stop_ && step == step_) return true;
    const std::int64_t n = RangeSteps(start, stop, step);
    if (n == 0) return false;
    step_ = step;
    start_ = start;
    stop_ = RangeStop(start, n, step);
    // The marker is held inside the new range and then moved down to a step. Example: with start 0
    // and step 1,000, a marker at 2,750 becomes 2,000.
    markerFreq_ = GetFreq(StepOf(std::clamp(markerFreq_, start_, stop_)));
    // The members are set before ClearGraph, so the round bits are sized from the new StepCount.
    ClearGraph();
    SetZoom(1);
    return true;
}

void TmyFreqGraph2::SetMarkerFreq(std::int64_t freq) {
    // Held to the range first: a step number of a far frequency times the step leaves 64 bits.
    freq = GetFreq(StepOf(std::clamp(freq, start_, stop_)));
    // An unchanged marker skips the redraw.
    if (freq == markerFreq_) return;
    markerFreq_ = freq;
    DrawGrid();
}

// --- hit statistics ---

void TmyFreqGraph2::AddHitRound() {
    // One bit per step index a line can hold (capacity + 1 values).
    if (!roundBitsAllocated_) {
        // Bits are rounded up to whole bytes. Example: 20,000 steps need 20,002 bits, which is
        // 2,501 bytes.
        roundBits_.assign(static_cast<std::size_t>((StepCount() + 2 + 7) / 8), 0);
        roundBitsAllocated_ = true;
    } else {
        // Later rounds only clear the bits and keep the size.
        std::fill(roundBits_.begin(), roundBits_.end(), std::uint8_t{0});
    }
}

bool TmyFreqGraph2::RoundHit(int n) const {
    // An index outside the bits answers false.
    if (n < 0 || static_cast<std::size_t>(n / 8) >= roundBits_.size()) return false;
    return (roundBits_[static_cast<std::size_t>(n / 8)] >> (n % 8) & 1) != 0;
}

int TmyFreqGraph2::AddHit(int i, int n, bool hit, bool scroll) {
    // The rounds line must follow its hits line.
    if (!ValidLine(i) || !ValidLine(i + 1)) return -1;
    TmyGraphLine2& hits = Line(i);
    TmyGraphLine2& rounds = Line(i + 1);
    // The same append rule as ChangeSample. Only the hits line's fill count advances; the rounds
    // line is read by index.
    if (n < 0 || n > hits.filled) n = hits.filled;
    if (n > hits.capacity || n > rounds.capacity) return -2;
    const auto at = static_cast<std::size_t>(n);
    // Each call is one round at step n, and a hit also adds one hit. Example: calls with hit true,
    // false, true give rounds 3 and hits 2, and an absolute ratio of 2/3.
    Count(rounds.samples[at]);
    if (hit) Count(hits.samples[at]);
    // maxHits_ only grows; ClearGraph sets it back to 1.
    maxHits_ = std::max<int>(maxHits_, hits.samples[at]);
    if (n == hits.filled) ++hits.filled;
    if (hit) {
        // The bits are allocated on first use if ClearGraph has not done it yet.
        if (!roundBitsAllocated_) AddHitRound();
        if (at / 8 < roundBits_.size()) roundBits_[at / 8] |= static_cast<std::uint8_t>(1u << (n % 8));
    }
    ForgetColumn(i, n);
    if (scroll && (graphType_ == TmyGraphType::myGraphHistogramAbsolute ||
                   graphType_ == TmyGraphType::myGraphHistogramRelative)) {
        FollowStep(n);
    }
    return 0;
}

int TmyFreqGraph2::AddHitFreq(int i, std::int64_t freq, bool hit, bool scroll) {
    const std::int64_t n = StepOf(freq);
    if (n < 0 || n > INT32_MAX) return ValidLine(i) && ValidLine(i + 1) ? -2 : -1;
    return AddHit(i, static_cast<int>(n), hit, scroll);
}

double TmyFreqGraph2::GetHitsVal(int i, int n) const {
    if (!ValidLine(i) || !ValidLine(i + 1)) return 0;
    const TmyGraphLine2& hits = Line(i);
    if (n < 0 || n > hits.capacity || n > Line(i + 1).capacity) return 0;
    const auto at = static_cast<std::size_t>(n);
    // Negative counts read as 0. A relative graph divides by the largest hit count of any step,
    // and an absolute one by the rounds at that step. A divisor of 0 becomes 1, and min keeps the
    // result within 0..1. Example: relative with maxHits_ 8 and hits 2 gives 0.25.
    const double h = std::max<std::int16_t>(hits.samples[at], 0);
    double d = graphType_ == TmyGraphType::myGraphHistogramRelative
                   ? maxHits_
                   : std::max<std::int16_t>(Line(i + 1).samples[at], 0);
    if (d == 0) d = 1;
    return std::min(h, d) / d;
}

int TmyFreqGraph2::GetVisibleLocalMax(int i, int n) const {
    if (!ValidLine(i)) return -1;
    const TmyGraphLine2& line = Line(i);
    if (n < 0 || n >= line.filled) return -1;
    // g is the number of steps that fall on one screen column. Example: if Span() is 20,000,000,
    // with zoom 1, plot width 500 and step 1,000, g is 40. The search then runs from n - 41, and
    // the >= test makes a tie go to the later step.
    const __int128 perColumn = static_cast<__int128>(zoom_) * plotW_ * step_;
    const std::int64_t g =
        perColumn > 0 ? static_cast<std::int64_t>(Span() / perColumn) : 0;
    const std::int64_t from = std::max<std::int64_t>(0, n - g - 1);
    const std::int64_t to = std::min<std::int64_t>(n + g + 1, line.filled - 1);
    int best = n;
    for (std::int64_t k = from; k < to; ++k) {
        if (line.samples[static_cast<std::size_t>(k)] >= line.samples[static_cast<std::size_t>(best)])
            best = static_cast<int>(k);
    }
    return best;
}

// --- scales ---

void TmyFreqGraph2::SetMin(double v) {
    SetLowerBound(min_, max_, v);
    leftExtra_ = 0;
    GetFontSizes();
}

void TmyFreqGraph2::SetMax(double v) {
    SetUpperBound(min_, max_, v);
    leftExtra_ = 0;
    GetFontSizes();
}

void TmyFreqGraph2::SetAltMin(double v) {
    SetLowerBound(altMin_, altMax_, v);
    rightExtra_ = 0;
    GetFontSizes();
}

void TmyFreqGraph2::SetAltMax(double v) {
    SetUpperBound(altMin_, altMax_, v);
    rightExtra_ = 0;
    GetFontSizes();
}

void TmyFreqGraph2::SetBarMin(double v) {
    SetLowerBound(barMin_, barMax_, v);
    GetFontSizes();
}

void TmyFreqGraph2::SetBarMax(double v) {
    SetUpperBound(barMin_, barMax_, v);
    GetFontSizes();
}

// --- display setters ---

void TmyFreqGraph2::SetScrollBarSize(int v) {
    // Changing the bar's height needs a new layout, so StandUp runs.
    scrollBar_->SetHeight(v);
    StandUp();
}

void TmyFreqGraph2::SetShowAlterScale(bool v) { showAlterScale_ = v; GetFontSizes(); }
void TmyFreqGraph2::SetColorBackground(TColor v) { colorBackground_ = v; DrawGrid(); }
void TmyFreqGraph2::SetColorGrid(TColor v) { colorGrid_ = v; DrawGrid(); }
void TmyFreqGraph2::SetColorAxes(TColor v) { colorAxes_ = v; DrawGrid(); }
void TmyFreqGraph2::SetAltColor(TColor v) { altColor_ = v; DrawGrid(); }
void TmyFreqGraph2::SetMarkerColor(TColor v) { markerColor_ = v; DrawGrid(); }
void TmyFreqGraph2::SetLegendX(const std::string& v) { legendX_ = v; GetFontSizes(); }
void TmyFreqGraph2::SetLegendY(const std::string& v) { legendY_ = v; GetFontSizes(); }
void TmyFreqGraph2::SetShowYlegend(bool v) { showYlegend_ = v; GetFontSizes(); }
void TmyFreqGraph2::SetShowMarker(bool v) { showMarker_ = v; GetFontSizes(); }
void TmyFreqGraph2::SetGraphType(TmyGraphType type) { graphType_ = type; GetFontSizes(); }

void TmyFreqGraph2::SetShowGrid(bool v) {
    // The grid is redrawn only when the setting changes.
    if (v == showGrid_) return;
    showGrid_ = v;
    DrawGrid();
}

void TmyFreqGraph2::SetDeltaMode(bool v) {
    deltaMode_ = v;
    // Only the top label at the cursor's frequency is redrawn, not the grid.
    DrawTopLabel(cursorFreq_);
}

void TmyFreqGraph2::SetFont(const TFont& font) {
    Font().Assign(font);
    GetFontSizes();
}

} // namespace lxq
