/*
 * Keeps two filters: filter_, designed and read on the user-interface thread, and running_, which
 * filters the audio. Every setter that changes the design ends in SetDeemphasis, which either lets
 * filter_ design itself or, for a nonzero slope on types 1 and 3, computes taps by frequency
 * sampling. It then hands the Q15 taps over and marks the response stale. HandOverTaps copies them
 * into pending_ under tapsLock_ and raises tapsPending_, and FilterBlock loads them only if it
 * gets the lock at once, so the audio thread never waits.
 */
#include "demod/ui/windows/RC_FilterView.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {
constexpr double kPi = 3.14159265358979323846;
} // namespace

RC_FilterView::RC_FilterView(RC_Window* parent, int x, int y, int width, int height)
    : RC_Analyzer(parent, x, y, width, height) {
    fft_.SetSize(kFftSize);
    // The histories are sized to the transform before the filter is viewed.
    ResizeHistory(fft_.Size());
    SetViewedFilter(&filter_);
    // The filter makes every length odd, so one below its length keeps it and still lays out the
    // work array and runs the design.
    SetLength(filter_.Length() - 1);
}

// Clears the base's pointer before filter_ is destroyed, so that pointer never outlives it.
RC_FilterView::~RC_FilterView() { SetViewedFilter(nullptr); }

void RC_FilterView::SetFftSize(std::uint32_t n) {
    std::lock_guard<RC_Lock> hold(dataLock_);
    fft_.SetSize(n);
    ResizeHistory(fft_.Size());
}

void RC_FilterView::ReadTaps32(std::int32_t* buffer) {
    if (buffer == nullptr) return;
    const std::int16_t* taps = filter_.Taps();
    for (std::uint32_t i = 0; i < filter_.Length(); ++i) {
        // Converts Q15 to Q31 with a 16-bit shift of the unsigned value, e.g. -1 (0xFFFF) becomes
        // 0xFFFF0000.
        buffer[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(taps[i])) << 16);
    }
}

void RC_FilterView::ReadTaps16(std::int16_t* buffer) {
    if (buffer == nullptr) return;
    std::copy(filter_.Taps(), filter_.Taps() + filter_.Length(), buffer);
}

std::uint32_t RC_FilterView::FilterBlock(std::int16_t* output, const std::int16_t* input, std::uint32_t count,
                                         std::uint32_t stride) {
    // The latest design, when the user-interface thread is not handing one over right now (then
    // at the next block): taps equal to those running change nothing.
    if (tapsPending_.exchange(false, std::memory_order_acq_rel)) {
        std::unique_lock<RC_Lock> hold(tapsLock_, std::try_to_lock);
        if (hold.owns_lock()) running_.LoadQ15Taps(pending_.data(), static_cast<std::uint32_t>(pending_.size()));
        else tapsPending_.store(true, std::memory_order_release);
    }
    return running_.FilterStrided(output, input, count, stride, 1);
}

void RC_FilterView::SetLength(std::uint32_t taps) {
    if (taps == filter_.Length()) return;
    filter_.SetLength(taps);
    const std::uint32_t l = filter_.Length();
    work_.assign(((l + 1) / 2 + l) + 2, 0.0f);
    // Every change reruns SetDeemphasis with the current slope, which redesigns, hands the taps
    // over and marks the response stale.
    SetDeemphasis(deemphasisSlope_);
}

void RC_FilterView::SetHighCutoff(float hertz) {
    if (hertz == filter_.HighCutoff()) return;
    filter_.SetHighCutoff(hertz);
    SetDeemphasis(deemphasisSlope_);
}

void RC_FilterView::SetLowCutoff(float hertz) {
    if (hertz == filter_.LowCutoff()) return;
    filter_.SetLowCutoff(hertz);
    SetDeemphasis(deemphasisSlope_);
}

void RC_FilterView::SetType(int type) {
    if (type == filter_.Type()) return;
    filter_.SetType(type);
    SetDeemphasis(deemphasisSlope_);
}

void RC_FilterView::SetDeemphasis(double s) {
    {
        deemphasisSlope_ = s;
        const int type = filter_.Type();
        const std::uint32_t length = filter_.Length();
        const double fs = filter_.SampleRate(), fl = filter_.LowCutoff(), fh = filter_.HighCutoff();
        if (s == 0.0) {
            deemphasisScale_ = deemphasisTop_ = 1.0f;
            filter_.SetType(0); // forces the filter's own design
            filter_.SetType(type);
        } else {
            // b is the linear gain per octave for s dB, e.g. s -6.02 gives 0.5. The octave walk
            // starts at 1 Hz for type 1 or a zero low cutoff, otherwise at twice the low cutoff,
            // and multiplies e by b up to the high cutoff.
            const double b = std::pow(10.0, s * 0.05);
            double f = (type == 1 || fl == 0) ? 1.0 : 2.0 * fl;
            double e = 1.0;
            while (f < fh) {
                f *= 2;
                e *= b;
            }
            // Each octave from g to 2g ramps linearly from its start gain to b times that gain;
            // this factor evaluates the ramp at fh within the last octave.
            e *= 2 - b - 2 * fh * (1 - b) / f; // the design gain at fh
            double d = 1.0;
            // A peak gain above 1 is scaled down to 1, and the scale kept in d is what DrawEdges
            // draws as the outline's starting attenuation.
            if (e > 1) {
                d = 1 / e;
                e = 1;
            }
            deemphasisScale_ = static_cast<float>(d);
            deemphasisTop_ = static_cast<float>(e);
            // Only types 1 and 3 get designed taps; other types keep filter_'s current taps and
            // change only the outline values.
            if ((type == 1 || type == 3) && length >= 3) {
                const std::uint32_t m = (length + 1) / 2;
                work_.assign(static_cast<std::size_t>(length) + 1 + m + 1, 0.0f);
                float* taps = work_.data();
                float* points = work_.data() + length + 1;
                double g = (type == 1 || fl == 0) ? 1.0 : fl, gain = d;
                for (int guard = 0; g < fh && guard < 64; ++guard) {
                    for (std::uint32_t k = 0; k <= m; ++k) {
                        // There are m + 1 samples from 0 to half the rate; those outside the
                        // octaves between the starting frequency and fh stay 0.
                        const double freq = k * fs / (2.0 * m);
                        if (freq >= g && freq < 2 * g && freq < fh) points[k] = static_cast<float>(gain * (2 - b - freq * (1 - b) / g));
                    }
                    g *= 2;
                    gain *= b;
                }
                // The two end samples count half, and every sample is divided by m.
                points[0] *= 0.5f;
                points[m] *= 0.5f;
                for (std::uint32_t k = 0; k <= m; ++k) points[k] /= static_cast<float>(m);
                if (cosineLength_ != length) {
                    cosines_.resize(length - 1);
                    // A cosine table with period length - 1, rebuilt only when the length changes.
                    for (std::uint32_t i = 0; i + 1 < length; ++i) cosines_[i] = static_cast<float>(std::cos(2 * kPi * i / (length - 1)));
                    cosineLength_ = length;
                }
                // Frequency sampling with a Blackman window.
                const std::int64_t n = (length - 1) / 2;
                const std::int64_t period = length - 1;
                for (std::uint32_t j = 0; j < length; ++j) {
                    double sum = 0;
                    for (std::int64_t k = 0; k <= n; ++k) {
                        // The index k (j - n) is wrapped into the table's period and kept
                        // non-negative for j below n.
                        const std::int64_t index = ((k * (static_cast<std::int64_t>(j) - n)) % period + period) % period;
                        sum += points[k] * cosines_[static_cast<std::size_t>(index)];
                    }
                    const double window = 0.42 - 0.5 * std::cos(2 * kPi * j / (length - 1)) + 0.08 * std::cos(4 * kPi * j / (length - 1));
                    taps[j] = static_cast<float>(window * sum);
                }
                filter_.LoadFloatTaps(taps, length);
            }
        }
    }
    HandOverTaps();
    MarkStale();
}

// pending_ is filled under the lock before the flag is raised, so a FilterBlock that sees the flag
// and gets the lock finds the complete taps.
void RC_FilterView::HandOverTaps() {
    std::lock_guard<RC_Lock> hold(tapsLock_);
    pending_.assign(filter_.Taps(), filter_.Taps() + filter_.Length());
    tapsPending_.store(true, std::memory_order_release);
}
