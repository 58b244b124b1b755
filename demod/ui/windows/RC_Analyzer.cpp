/*
 * Draws a dB grid with labels, the live power spectrum of the audio history, the magnitude
 * response computed from the viewed filter's taps and the filter's outline into an offscreen
 * bitmap, then blits it at the plot origin; mouse drags on the outline become new cutoffs.
 * AddSamples appends de-strided audio to the input or filtered history and transforms it under
 * dataLock_, the same lock PaintContent holds while it reads the transform. Size and rate changes
 * call MarkStale, which sets kResponseStale and invalidates once, and the next paint clears the
 * bit and recomputes the response. Nothing reaches the spectrum until a derived class sizes the
 * histories with ResizeHistory and sets the viewed filter.
 */
#include "demod/ui/windows/RC_Analyzer.h"

#include "demod/ui/toolkit/RC_Cursor.h"
#include "platform/win/Win.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace gdi = plat::gdi;
namespace win = plat::win;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Converts to int within plus or minus one billion, so a huge or infinite log value casts without
// overflow; NaN fails the first test and maps to the lower bound.
int Floor(double v) {
    if (!(v > -1e9)) return -1000000000;
    if (v > 1e9) return 1000000000;
    return static_cast<int>(std::floor(v));
}

} // namespace

RC_Analyzer::RC_Analyzer(RC_Window* parent, int x, int y, int width, int height)
    : RC_Window(parent, x, y, width, height, kWindowless) {
    fft_.SetWindow(kRC_WindowBlackman);
    SetBackgroundColour(0x000000);
    SetFrameColour(0x404040);
    SetFrameType(1);
    // Calls this class's override, which does not mark the response stale while the kConstructing
    // state bit is set.
    SetFrameWidth(2);
    // Sets the stale bit with OrState rather than MarkStale, so construction issues no Invalidate;
    // the first paint computes the response.
    OrState(kResponseStale);
}

RC_Analyzer::~RC_Analyzer() = default;

// The response has one point per columnsPerPoint columns of content width, so only a real width
// change makes it stale.
void RC_Analyzer::SetWidth(int width) {
    const int old = Width();
    RC_Window::SetWidth(width);
    if (Width() != old) MarkStale();
}

// Same rule as SetWidth: a change of height or position alone leaves the response as it is.
void RC_Analyzer::Move(int x, int y, int width, int height, bool relayout) {
    const int old = Width();
    RC_Window::Move(x, y, width, height, relayout);
    if (Width() != old) MarkStale();
}

void RC_Analyzer::SetFrameWidth(int width) {
    const int old = FrameWidth();
    RC_Window::SetFrameWidth(width);
    if (FrameWidth() != old && (State() & kConstructing) == 0) MarkStale();
}

// The stale bit never reaches the base class. OrState's result is taken as the state before the
// change, so Invalidate runs only when the bit goes from clear to set, and repeated MarkStale
// calls before a paint cost nothing. Any other bits are passed on without it.
void RC_Analyzer::SetStateFlags(std::uint32_t bits) {
    if ((bits & kResponseStale) != 0) {
        const bool was = (OrState(kResponseStale) & kResponseStale) != 0;
        if (!was) Invalidate();
    }
    if ((bits & ~kResponseStale) != 0) RC_Window::SetStateFlags(bits & ~kResponseStale);
}

// The base versions write zeros to Length() entries, so the buffer must hold that many;
// RC_FilterView overrides both with the real taps.
void RC_Analyzer::ReadTaps32(std::int32_t* buffer) {
    if (buffer == nullptr || viewed_ == nullptr) return;
    std::fill(buffer, buffer + viewed_->Length(), 0);
}

void RC_Analyzer::ReadTaps16(std::int16_t* buffer) {
    if (buffer == nullptr || viewed_ == nullptr) return;
    std::fill(buffer, buffer + viewed_->Length(), static_cast<std::int16_t>(0));
}

// Without a viewed filter the rate falls back to 48000 Hz.
float RC_Analyzer::Fs() const { return viewed_ != nullptr ? viewed_->SampleRate() : fallbackRate_; }

// A maximum of 0 or below means half the sample rate, e.g. 24000 Hz at 48000 Hz.
float RC_Analyzer::DisplayTop() const { return maxFrequency_ > 0.0f ? maxFrequency_ : Fs() / 2.0f; }

void RC_Analyzer::SetMaxFrequency(float hertz) {
    if (hertz == maxFrequency_) return;
    maxFrequency_ = hertz;
    Invalidate();
}

// Unlike the other setters, it invalidates even when the mode is unchanged. Mode 0 hides the
// spectrum, 1 shows the input's and 2 the filtered audio's (see AddSamples).
void RC_Analyzer::SetMode(int mode) {
    mode_ = mode;
    Invalidate();
}

// Does nothing without a viewed filter. ViewedFilterChanged lets the derived view redesign for the
// new rate before the response is marked stale.
void RC_Analyzer::SetSampleRate(float hertz) {
    if (viewed_ == nullptr || hertz == viewed_->SampleRate()) return;
    viewed_->SetSampleRate(hertz);
    ViewedFilterChanged();
    MarkStale();
}

// The bool is compared as 0 or 1 with the int field, so setting the same value again skips the
// repaint.
void RC_Analyzer::SetOption1(bool edgesShown) {
    if (static_cast<int>(edgesShown) == edgesShown_) return;
    edgesShown_ = edgesShown ? 1 : 0;
    Invalidate();
}

void RC_Analyzer::SetOption2(int margin) {
    if (margin == margin_) return;
    margin_ = margin;
    Invalidate();
}

void RC_Analyzer::SetOption3(bool responseShown) {
    if (static_cast<int>(responseShown) == responseShown_) return;
    responseShown_ = responseShown ? 1 : 0;
    Invalidate();
}

void RC_Analyzer::SetOption4(int edgeZone) {
    if (edgeZone == edgeZone_) return;
    edgeZone_ = edgeZone;
    Invalidate();
}

void RC_Analyzer::SetFilterApplied(bool applied) {
    {
        // The audio thread reads it while it adds samples, under the same lock.
        std::lock_guard<RC_Lock> hold(dataLock_);
        filterOff = applied ? 0 : 1;
    }
    // The display options change only after the lock is released.
    SetOption1(applied);
    SetOption3(applied);
}

// Only grows: a request at or below the current size keeps the buffer and its samples. Growing
// zeroes both halves, input then filtered, each entries long, e.g. 1024 entries give 2048 values.
void RC_Analyzer::ResizeHistory(std::uint32_t entries) {
    std::lock_guard<RC_Lock> hold(dataLock_);
    if (entries <= historySize_) return;
    history_.assign(2 * static_cast<std::size_t>(entries), 0);
    historySize_ = entries;
}

// Works on n = count / stride samples, e.g. count 960 and stride 2 give 480. A null input or zero
// stride returns before anything else, so blocks_ is not advanced either.
void RC_Analyzer::AddSamples(std::int16_t* output, const std::int16_t* input, std::uint32_t count, std::uint32_t stride) {
    if (input == nullptr || stride == 0) return;
    const std::uint32_t n = count / stride;
    std::lock_guard<RC_Lock> hold(dataLock_);
    // Only the first h entries of each history are used, h being the smaller of the transform size
    // and the history size. The filtered history starts at historySize_, so the two halves never
    // overlap.
    const std::uint32_t h = std::min(fft_.Size(), historySize_);
    std::int16_t* inputHistory = history_.data();
    std::int16_t* filteredHistory = history_.data() + historySize_;
    // Example with h 8: 3 new samples keep the last 5 old ones at the front and write the 3 new
    // ones after them; 20 new samples keep none and write the last 8 of them.
    auto append = [h](std::int16_t* hist, std::uint32_t added, auto at) {
        // Moves the history `added` entries towards its start and puts the newest at its end.
        const std::uint32_t keep = added < h ? h - added : 0;
        if (keep != 0) std::copy(hist + (h - keep), hist + h, hist);
        const std::uint32_t take = std::min(added, h);
        for (std::uint32_t i = 0; i < take; ++i) hist[keep + i] = at(added - take + i);
    };
    // blocks_ counts every call, so with a divisor of 4 only blocks 0, 4, 8 and so on invalidate,
    // and 0 or below invalidates on every block. The histories are still transformed on every
    // block.
    const bool repaint = repaintDivisor <= 0 || blocks_ % static_cast<std::uint32_t>(repaintDivisor) == 0;
    // The input spectrum is taken in mode 1 or whenever the filter is off, so mode 2 with the
    // filter off still shows the unfiltered input.
    if ((mode_ == 1 || filterOff != 0) && h != 0) {
        append(inputHistory, n, [&](std::uint32_t i) { return input[static_cast<std::size_t>(i) * stride]; });
        fft_.Transform16(inputHistory, h);
        if (repaint) Invalidate();
    }
    // With the filter on, every block passes through FilterBlock whatever the mode, into scratch_
    // when the caller wants no output.
    if (filterOff == 0) {
        std::int16_t* dest = output;
        if (dest == nullptr) {
            scratch_.resize(n);
            dest = scratch_.data();
        }
        const std::uint32_t made = FilterBlock(dest, input, count, stride);
        if (mode_ == 2 && h != 0) {
            // At most n filtered samples are taken, even if FilterBlock reports more.
            append(filteredHistory, std::min(made, n), [&](std::uint32_t i) { return dest[i]; });
            fft_.Transform16(filteredHistory, h);
            if (repaint) Invalidate();
        }
    } else if (output != nullptr) {
        // With the filter off, the channel's samples are copied out unchanged and the filtered
        // history is left as it was.
        for (std::uint32_t i = 0; i < n; ++i) output[i] = input[static_cast<std::size_t>(i) * stride];
    }
    ++blocks_;
}

// A direct DFT of the taps at points frequencies from 0 up to just below half the rate, w = pi i /
// points, costing points times length multiply-adds. No filter or no points leaves the response
// empty.
void RC_Analyzer::ComputeResponse(int points) {
    if (points <= 0 || viewed_ == nullptr) {
        response_.clear();
        return;
    }
    const std::uint32_t length = viewed_->Length();
    std::vector<std::int32_t> taps(length);
    ReadTaps32(taps.data());
    // Keeps the top tapBits bits of each Q31 tap, so the response shows that precision: 16 gives
    // the mask 0xFFFF0000, 32 or more keeps every bit, and 0 or below zeroes every tap.
    const std::uint32_t keep = tapBits >= 32 ? 0xFFFFFFFFu : tapBits <= 0 ? 0u : ~((1u << (32 - tapBits)) - 1u);
    std::vector<double> t(length);
    for (std::uint32_t j = 0; j < length; ++j) {
        // Multiplying by 2^-31 turns Q31 into a fraction in [-1, 1).
        t[j] = static_cast<std::int32_t>(static_cast<std::uint32_t>(taps[j]) & keep) * std::ldexp(1.0, -31);
    }
    response_.assign(static_cast<std::size_t>(points), 0.0f);
    for (int i = 0; i < points; ++i) {
        const double w = kPi * i / points;
        double re = 0, im = 0;
        for (std::uint32_t j = 0; j < length; ++j) {
            re += t[j] * std::cos(j * w);
            im += t[j] * std::sin(j * w);
        }
        response_[static_cast<std::size_t>(i)] = static_cast<float>(std::sqrt(re * re + im * im));
    }
}

// Colours for the bitmap are blended with the background when the window is disabled in its chain,
// then have red and blue swapped; the text colour PaintContent sets on the context is not swapped.
RC_Colour RC_Analyzer::Dim(RC_Colour c) const {
    if (!EnabledChain()) c = RC_BlendColour(BackgroundColour(), c, 2, 1);
    return RC_SwapRedBlue(c);
}

// Fills each column from the spectrum curve down to the bottom row. Amplitude is the square root
// of a bin's power times 4 / (h times 65535), and four decades (80 dB) span plotHeight: with
// plotHeight 200, an amplitude of 0.01 lands 100 rows below the top line, and 0.0001 or less goes
// to the bottom.
void RC_Analyzer::DrawSpectrum(int plotHeight) {
    const std::uint32_t h = fft_.Size();
    const float fs = Fs(), top = DisplayTop();
    if (h < 4 || fs <= 0 || top <= 0) return;
    const int w = bitmap_.Width();
    // The last bin shown is the one at DisplayTop, kept below half the transform; e.g. h 1024, fs
    // 48000 and top 6000 give bin 128.
    const std::uint32_t last = std::min(static_cast<std::uint32_t>(std::floor(h * top / fs)), h / 2 - 1);
    const int bottom = bitmap_.Height() - 1;
    const float* power = fft_.Power();
    auto yOf = [&](double amplitude) {
        if (!(amplitude > 0.0001)) return bottom;
        return std::min(margin_ - Floor(std::log10(amplitude) * plotHeight / 4) - 2, bottom);
    };
    const RC_Colour colour = Dim(spectrumColour);
    const int left = margin_ - 1, span = std::max(w - 2 * margin_ + 1, 1);
    int px = left, py = yOf(std::sqrt(power[0]) * 4.0 / (h * 65535.0));
    for (std::uint32_t k = 1; k <= last; ++k) {
        // Bins 1 to last are spread evenly over span columns; the 64-bit product keeps k times
        // span from overflowing.
        const int x = left + static_cast<int>(static_cast<std::uint64_t>(k) * static_cast<std::uint64_t>(span) / std::max(last, 1u));
        const int y = yOf(std::sqrt(power[k]) * 4.0 / (h * 65535.0));
        // Columns between two bins get linearly interpolated heights. The closing column is drawn
        // only for the last bin, so no column is filled twice.
        for (int cx = px; cx < x || (cx == x && k == last); ++cx) {
            const int cy = x == px ? y : py + (y - py) * (cx - px) / (x - px);
            // Nothing is drawn above the top grid row, margin_ - 1.
            bitmap_.VLine(cx, std::max(cy, margin_ - 1), bottom, colour);
        }
        px = x, py = y;
    }
}

// Joins the response points with lines on the same 80 dB scale as the spectrum, clamped between
// the top grid row and the bottom.
void RC_Analyzer::DrawResponse(int plotHeight) {
    const float fs = Fs(), top = DisplayTop();
    if (response_.empty() || top <= 0) return;
    const int bottom = bitmap_.Height() - 1;
    const RC_Colour colour = Dim(responseColour);
    auto yOf = [&](double m) {
        if (!(m > 0.0001)) return bottom;
        return std::clamp(margin_ - Floor(std::log10(m) * plotHeight / 4) - 2, margin_ - 1, bottom);
    };
    int px = 0, py = 0;
    for (std::size_t i = 0; i < response_.size(); ++i) {
        // Points are columnsPerPoint apart on a half-rate scale, then stretched by (fs / 2) / top
        // so the axis ends at DisplayTop. With fs 48000 and top 12000 the factor is 2, and points
        // above top fall off the right.
        const int x = Floor((margin_ - 1 + static_cast<double>(i) * columnsPerPoint) * (fs / 2.0) / top);
        const int y = yOf(response_[i]);
        if (i != 0) bitmap_.DrawLine(px, py, x, y, colour);
        px = x, py = y;
    }
}

// Draws the ideal outline margin_ times (at least once), each ring one row higher and one column
// further out (inwards between the edges for type 4), which thickens the outline. Type 1 has its
// top line up to the high edge and the bottom beyond it, type 2 the bottom below the low edge and
// the top above it, type 3 the top between the edges and type 4 the bottom between them; other
// types draw nothing.
void RC_Analyzer::DrawEdges() {
    if (viewed_ == nullptr) return;
    const int w = bitmap_.Width(), h = bitmap_.Height();
    const float top = DisplayTop();
    const int type = viewed_->Type();
    const float fl = viewed_->LowCutoff(), fh = viewed_->HighCutoff();
    const int plotWidth = w - margin_;
    // Frequencies map to columns by plotWidth times f / top, kept within the plot's columns.
    auto xOf = [&](double f) { return std::clamp(margin_ / 2 + Floor(plotWidth * f / top), margin_ - 1, w - margin_); };
    const int xl = xOf(fl), xh = xOf(fh);
    const RC_Colour colour = Dim(edgeColour);
    const int rings = std::max(margin_, 1);
    for (int r = 0; r < rings; ++r) {
        const int t = margin_ - 1 - r, b = h - 1;
        const int l = xl - r, hh = xh + r;      // edges moved into the stop band
        const int lIn = xl + r, hIn = xh - r;   // for the band-stop, inwards
        // With a de-emphasis slope the top line bends. It starts at deemphasisScale_'s attenuation
        // in dB, changes by the slope in dB per octave from f0, with 80 dB over the bitmap height,
        // and ends at `to` in the octave that reaches the high cutoff. If f0 is already at or
        // above the high cutoff, no top line is drawn.
        auto topChain = [&](int from, int to, double f0) {
            if (deemphasisSlope_ == 0.0) {
                bitmap_.HLine(from, to, t, colour);
                return;
            }
            // One straight line per octave, each falling by the slope.
            double att = -20.0 * std::log10(std::max(deemphasisScale_, 1e-6f));
            double g = std::max(f0, 1.0);
            int x0 = from;
            while (g < fh) {
                const double end = std::min(2 * g, static_cast<double>(fh));
                const double next = att - deemphasisSlope_ * std::log2(end / g);
                const int x1 = end >= fh ? to : xOf(end);
                const int y0 = std::min(t + Floor(att * (h - 1) / 80), b), y1 = std::min(t + Floor(next * (h - 1) / 80), b);
                bitmap_.DrawLine(x0, y0, x1, y1, colour);
                x0 = x1, att = next, g *= 2;
            }
        };
        switch (type) {
        case 1:
            topChain(0, hh, 1.0);
            bitmap_.VLine(hh, t, b, colour);
            bitmap_.HLine(hh, w - 1, b, colour);
            break;
        case 2:
            bitmap_.HLine(0, l, b, colour);
            bitmap_.VLine(l, t, b, colour);
            bitmap_.HLine(l, w - 1, t, colour);
            break;
        case 3:
            bitmap_.HLine(0, l, b, colour);
            bitmap_.VLine(l, t, b, colour);
            topChain(l, hh, fl > 0 ? fl : 1.0);
            bitmap_.VLine(hh, t, b, colour);
            bitmap_.HLine(hh, w - 1, b, colour);
            break;
        case 4:
            bitmap_.HLine(0, lIn, t, colour);
            bitmap_.VLine(lIn, t, b, colour);
            bitmap_.HLine(lIn, hIn, b, colour);
            bitmap_.VLine(hIn, t, b, colour);
            bitmap_.HLine(hIn, w - 1, t, colour);
            break;
        default:
            break;
        }
    }
}

void RC_Analyzer::PaintContent() {
    RC_Window::PaintContent();
    gdi::Rect content = ContentRect();
    const int th = TextHeight("0");
    const int labelWidth = TextWidth("-80dB");
    // The data lock is held for the rest of the paint, because the spectrum reads the transform's
    // power and the response is rebuilt here.
    std::lock_guard<RC_Lock> hold(dataLock_);
    Context()->SetTextColor(EnabledChain() ? spectrumColour : RC_BlendColour(BackgroundColour(), spectrumColour, 2, 1));
    SetBackgroundModeOfContext(1);
    if (dbLabels != 0) {
        const int divisions = std::max(dbDivisions, 1), step = std::max(dbLabelStep, 1);
        const int span = content.Height() - th - (frequencyLabels != 0 ? th : 0);
        for (int k = 0; k <= divisions; k += step) {
            text_.SetLength(0);
            // Labels run from 0 dB down to -80 dB in dbDivisions steps, e.g. 4 divisions give 0,
            // -20, -40, -60 and -80; dbLabelStep skips labels but does not move the others.
            text_.AppendFormat("%ddB", -(k * 80 / divisions));
            TextOut(content.left, content.top + k * span / divisions, text_.Text());
        }
        // The plot starts to the right of the label column, which is as wide as the text "-80dB".
        content.left += labelWidth;
    }
    if (frequencyLabels != 0) {
        text_.SetLength(0);
        text_.AppendFrequency(false, 0.0, false, 0);
        TextOut(content.left, content.bottom - th, text_.Text());
        text_.SetLength(0);
        text_.AppendFrequency(false, DisplayTop(), false, 0);
        TextOut(content.right - TextWidth(text_.Text()), content.bottom - th, text_.Text());
        content.bottom -= th;
    }
    // Saved for MouseEvent, which hit-tests against it and maps its columns to frequencies.
    plot_ = content;
    // AndState is taken as returning the state before the clear, so this consumes the stale bit.
    // Points come from the full content width less both margins and the label column, e.g. width
    // 400, margin 2, labels 40 and one column per point give 356.
    if ((AndState(~kResponseStale) & kResponseStale) != 0 || response_.empty()) {
        const int points = (ContentRect().Width() - 2 * margin_ - (dbLabels != 0 ? labelWidth : 0)) / std::max(columnsPerPoint, 1);
        ComputeResponse(points);
    }
    // The response has already been recomputed, even when there is no room to draw.
    if (content.Width() <= 0 || content.Height() <= 0) return;
    bitmap_.SetSize(content.Width(), content.Height());
    bitmap_.Clear(Dim(BackgroundColour()));
    const int w = bitmap_.Width(), h = bitmap_.Height();
    const RC_Colour grid = Dim(gridColour);
    if (horizontalGrid != 0) {
        const int d = std::max(dbDivisions, 1);
        // dbDivisions plus one horizontal lines and verticalDivisions plus one vertical lines,
        // evenly spaced inside the margins.
        for (int k = 0; k <= d; ++k) bitmap_.HLine(margin_ - 1, w - 2 * margin_ + 1, margin_ + k * (h - 2 * margin_ + 1) / d - 1, grid);
    }
    if (verticalGrid != 0) {
        const int d = std::max(verticalDivisions, 1);
        for (int k = 0; k <= d; ++k) bitmap_.VLine(margin_ + k * (w - 2 * margin_ + 1) / d - 1, margin_ - 1, h - 2 * margin_ + 1, grid);
    }
    const int plotHeight = h - 2 * margin_;
    // In this order the outline ends up on top of the response, and the response on top of the
    // spectrum.
    if (mode_ != 0) DrawSpectrum(plotHeight);
    if (responseShown_ != 0) DrawResponse(plotHeight);
    if (edgesShown_ != 0) DrawEdges();
    // The bitmap's pixels are wrapped as a 32-bit image with the bitmap's stride; if wrapping
    // fails, nothing is drawn.
    auto view = gdi::Bitmap::Wrap(bitmap_.Pixels(), w, h, 32, static_cast<int>(bitmap_.Stride()));
    if (view) Context()->DrawBitmap(content.left, content.top, *view);
}

// A drag state machine. A move near an edge captures the mouse and stores a negative state
// (hovering), left down makes it positive (dragging), left up makes it negative again, and moves
// while it is positive set the cutoff from the pointer and fire the callback. Event kinds after
// kLeftUp, hidden edges or no filter go to the base class.
void RC_Analyzer::MouseEvent(int kind, std::uint32_t keys, int x, int y) {
    const gdi::Rect& p = plot_;
    const bool inside = x >= p.left && x < p.right && y >= p.top && y < p.bottom;
    if (edgesShown_ == 0 || viewed_ == nullptr || kind > kLeftUp) {
        RC_Window::MouseEvent(kind, keys, x, y);
        return;
    }
    const int w = std::max(p.right - p.left - 1, 1);
    const float top = DisplayTop();
    const float fl = viewed_->LowCutoff(), fh = viewed_->HighCutoff();
    const int type = viewed_->Type();
    // Edge columns are in window coordinates over the plot's width, e.g. w 400, top 12000 and a
    // 3000 Hz edge give p.left + 100; pointer is the frequency under x.
    const int xh = p.left + Floor(w * static_cast<double>(fh) / top);
    const int xl = p.left + Floor(w * static_cast<double>(fl) / top);
    const float pointer = static_cast<float>(top * (x - p.left) / w);
    const auto resize = RC_GetSharedCursors().spinnerHorizontal.Handle();
    const auto band = RC_GetSharedCursors().resizeHorizontal.Handle();
    auto fire = [this](RC_Callback<RC_ActionFn>& cb) {
        if (cb) cb.fn(cb.user, this);
    };
    bool handled = false;
    if (inside) {
        if (kind == kMouseMove) {
            const bool highType = type == 1 || type == 3 || type == 4;
            const bool lowType = type == 2 || type == 3 || type == 4;
            const bool bandType = type == 3 || type == 4;
            // The band handle is near the top row for type 3 and near the bottom row otherwise,
            // where each type's line between the edges is drawn.
            const bool nearTop = type == 3 ? y - p.top <= margin_ : p.bottom - 1 - y <= margin_;
            // The high edge is tested before the low one, so when both are within margin_ of the
            // pointer the high edge wins.
            if (highType && (dragState_ == kIdle || dragState_ == -kHigh) && std::abs(x - xh) <= margin_) {
                SetStateFlags(kCapture);
                dragState_ = -kHigh;
                SetCursorShape(resize);
                handled = true;
            } else if (highType && dragState_ == kHigh) {
                ApplyHighCutoff(pointer);
                fire(onHighEdge);
                SetCursorShape(resize);
                handled = true;
            } else if (lowType && (dragState_ == kIdle || dragState_ == -kLow) && std::abs(x - xl) <= margin_) {
                SetStateFlags(kCapture);
                dragState_ = -kLow;
                SetCursorShape(resize);
                handled = true;
            } else if (lowType && dragState_ == kLow) {
                ApplyLowCutoff(pointer);
                fire(onLowEdge);
                SetCursorShape(resize);
                handled = true;
            } else if (bandType && (dragState_ == kIdle || dragState_ == -kBand) && x >= xl + margin_ && x <= xh - margin_ && nearTop) {
                SetStateFlags(kCapture);
                dragState_ = -kBand;
                anchorX_ = x;
                SetCursorShape(band);
                handled = true;
            } else if (bandType && dragState_ == kBand) {
                const float width = fh - fl;
                // Moves both edges by the pointer's travel at top / w Hz per column (e.g. 10
                // columns at 12000 / 400 are 300 Hz). The width stays the same, the low edge stays
                // at 1 Hz or more, and the high edge stays at or below top unless the band is
                // wider than that.
                float low = std::max(fl + top * static_cast<float>(x - anchorX_) / static_cast<float>(w), 1.0f);
                if (low + width > top) low = std::max(top - width, 1.0f); // pushed against the top
                ApplyLowCutoff(low);
                ApplyHighCutoff(low + width);
                fire(onLowEdge);
                fire(onHighEdge);
                SetCursorShape(band);
                // The anchor follows the pointer, so each move adds only its own travel.
                anchorX_ = x;
                handled = true;
            }
        } else if (kind == kLeftDown) {
            if (dragState_ < 0) {
                dragState_ = -dragState_;
                handled = true;
            } else if (dragState_ == kIdle && mode_ != 0) {
                const int zone = edgeZone_;
                bool stop = false;
                if ((type == 1 || type == 3) && x > xh + zone) stop = true;
                if ((type == 2 || type == 3) && x < xl - zone) stop = true;
                if (type == 4 && x > xl + zone && x < xh - zone) stop = true;
                SetMode(stop ? 1 : 2);
                handled = true;
            }
        } else if (kind == kLeftUp && dragState_ > 0) {
            dragState_ = -dragState_;
            handled = true;
        }
    }
    // Any unhandled event while not idle and without the left button ends the hover or drag,
    // restoring the arrow cursor and releasing capture. A left down is excluded, so a click never
    // ends the state here.
    if (!handled && dragState_ != kIdle && (keys & win::MK_LBUTTON) == 0 && !(kind == kLeftDown)) {
        SetCursorShape(win::LoadCursor(win::IDC_ARROW));
        ClearStateFlags(kCapture);
        dragState_ = kIdle;
    }
}
