#pragma once
// Common part of the two filters with Q15 taps and 16-bit history: tap conversion, the kernel
// call and the strided runs over interleaved or 32-bit input. Out is the output sample type.

#include "demod/dsp/FirKernels.h"
#include "demod/dsp/RC_FirFilter.h"
#include "demod/dsp/RC_Heap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Q15 value of a designed tap: 1 and above give 32767, below -1 gives -32768, anything else is
// truncated toward zero (so -1 gives -32767); not-a-number gives 0.
std::int16_t RC_TapToQ15(double v);

template <typename Out>
class RC_FirFilterQ15 : public RC_FirFilter {
public:
    using Kernel = void (*)(const std::int16_t*, std::uint32_t, const std::int16_t*, std::uint32_t,
                            std::uint32_t, Out*);
    using SaturatingKernel = void (*)(const std::int16_t*, RC_FirPlan, const std::int16_t*, std::uint32_t,
                                      std::uint32_t, Out*);

    ~RC_FirFilterQ15() override { RC_Free(runs_); }

    // Holds outputs beyond the output's range at full scale (-32767..32767, or
    // -2147483647..2147483647 for Q31) instead of wrapping them.
    void SetSaturating(bool on) { saturating_ = on; }
    bool Saturating() const { return saturating_; }

    RC_Routine Routine() const { return routine_; }

    std::int16_t* WritePosition() { return History() + (Length() - 1); }
    Out* Output() { return static_cast<Out*>(output_); }
    // Read only: taps change through the loading and design calls, which plan them again.
    const std::int16_t* Taps() const { return static_cast<const std::int16_t*>(taps_); }

    // Filters count samples already written at WritePosition(), giving count / step outputs in
    // output (its own output buffer when null). Returns where the outputs went.
    Out* Filter(Out* output, std::uint32_t count, std::uint32_t step) {
        const std::uint32_t outputs = PrepareRun(count, step);
        if (output == nullptr) {
            output = Output();
        }
        if (outputs > 0) {
            RunKernel(Taps(), Length(), plan_, History(), outputs, step, output);
        }
        if (history_ != nullptr) {
            KeepHistory(outputs * step);
        }
        return output;
    }

    // Filters as Filter does, for an input whose run (count a multiple of ZeroStuffing() and of
    // the step) holds samples other than zero only at every U-th place from the first, as every
    // earlier run since the filter started did: the zeros are skipped, so each output costs a
    // U-th of the multiplies and is the same bit for bit (the same products, summed modulo
    // 2^32). Any other run is filtered as Filter does.
    Out* FilterStuffed(Out* output, std::uint32_t count, std::uint32_t step) {
        const std::uint32_t u = ZeroStuffing();
        std::uint32_t n = count;
        std::uint32_t s = step;
        const std::uint32_t outputs = PrepareRun(n, s);
        if (phaseTaps_ == nullptr || outputs == 0 || n % u != 0 || n % s != 0) {
            return Filter(output, count, step);
        }
        if (output == nullptr) {
            output = Output();
        }
        RunPhases(n, s, outputs, output);
        KeepHistory(outputs * s);
        return output;
    }

    // Copies Length() Q15 taps in place of designed ones (the padding stays zero).
    void LoadQ15Taps(const std::int16_t* taps) {
        if (taps_ != nullptr && taps != nullptr) {
            std::copy(taps, taps + Length(), MutableTaps());
            TapsChanged();
        }
    }

    // Loads count Q15 taps with the length following them (as SetLength sets it, the history
    // cleared when it changes), without a design. Taps equal to those in use change nothing:
    // the plans stay and the history runs on.
    void LoadQ15Taps(const std::int16_t* taps, std::uint32_t count) {
        if (taps == nullptr) {
            return;
        }
        if (taps_ != nullptr && count == Length() && std::equal(taps, taps + count, Taps())) {
            return;
        }
        ReplaceTaps(count, [&] { std::copy(taps, taps + std::min(count, Length()), MutableTaps()); });
    }

    // Every stride-th of total int16 samples, in chunks of at most a block; returns the outputs.
    std::uint32_t FilterStrided(Out* output, const std::int16_t* input, std::uint32_t total,
                                std::uint32_t stride, std::uint32_t step) {
        return RunStrided<std::int16_t>(output, input, total, stride, step,
                                        [](std::int16_t x) { return x; }, FilterCall());
    }

    // The same over 32-bit samples, taking the upper 16 bits of each.
    std::uint32_t FilterStridedUpper(Out* output, const std::int32_t* input, std::uint32_t total,
                                     std::uint32_t stride, std::uint32_t step) {
        return RunStrided<std::int16_t>(
            output, input, total, stride, step,
            [](std::int32_t x) { return static_cast<std::int16_t>(x >> 16); }, FilterCall());
    }

protected:
    RC_FirFilterQ15(RC_Routine routine, Kernel kernel, SaturatingKernel saturatingKernel)
        : RC_FirFilter({sizeof(std::int16_t), kRC_FirTapPadding, sizeof(Out), kOutputMultiple,
                        sizeof(std::int16_t)}),
          routine_(routine), kernel_(kernel), saturatingKernel_(saturatingKernel) {
        Initialise();
    }

    void ConvertTaps(const double* values, std::uint32_t count) override {
        for (std::uint32_t k = 0; k < count; ++k) {
            MutableTaps()[k] = RC_TapToQ15(values[k]);
        }
    }

    void ConvertFloatTaps(const float* values, std::uint32_t count) override {
        for (std::uint32_t k = 0; k < count; ++k) {
            MutableTaps()[k] = RC_TapToQ15(values[k]);
        }
    }

    // The one place where a tap set's saturating path is decided: the polyphase sets are cut
    // from the taps and every set is planned (RC_PlanFirRuns), so no kernel call scans anything.
    void TapsChanged() override {
        if (taps_ == nullptr) {
            return;
        }
        const std::uint32_t length = Length();
        const std::uint32_t u = phaseTaps_ != nullptr ? ZeroStuffing() : 0;
        const std::uint32_t taken = u > 0 ? (length + u - 1) / u : 0;
        if (u > 0) {
            auto* phases = static_cast<std::int16_t*>(phaseTaps_);
            const std::int16_t* taps = Taps();
            for (std::uint32_t phi = 0; phi < u; ++phi) {
                std::int16_t* set = phases + std::size_t{phi} * phaseLength_;
                std::uint32_t i = 0;
                for (std::uint32_t k = phi; k < length; k += u, ++i) {
                    set[i] = taps[k];
                }
                for (; i < phaseLength_; ++i) {
                    set[i] = 0;
                }
            }
        }
        const std::size_t needed = RC_FirPlanCapacity(length) + std::size_t{u} * RC_FirPlanCapacity(taken);
        void* block = runs_;
        if (!RC_GrowBlock(block, runsCapacity_, needed * sizeof(RC_FirRun))) {
            // No memory for the plans: every set is one run summed in 64 bits, exact and slower.
            whole_[0] = {0, length, true};
            plan_ = {whole_, 1};
            for (std::uint32_t phi = 0; phi < u; ++phi) {
                whole_[1 + phi] = {0, taken, true};
                phasePlans_[phi] = {whole_ + 1 + phi, 1};
            }
            return;
        }
        runs_ = static_cast<RC_FirRun*>(block);
        RC_FirRun* next = runs_;
        plan_ = {next, RC_PlanFirRuns(Taps(), length, next)};
        next += plan_.count;
        for (std::uint32_t phi = 0; phi < u; ++phi) {
            const std::int16_t* set = static_cast<const std::int16_t*>(phaseTaps_) + std::size_t{phi} * phaseLength_;
            phasePlans_[phi] = {next, RC_PlanFirRuns(set, taken, next)};
            next += phasePlans_[phi].count;
        }
    }

private:
    static constexpr std::uint32_t kOutputMultiple = sizeof(Out) == 2 ? 32 : 16;

    std::int16_t* History() { return static_cast<std::int16_t*>(history_); }

    // The polyphase run. Every earlier run moved the history on by a multiple of U, so the
    // samples that may be other than zero lie at the places p = a + iU (a = (L - 1) mod U) of the
    // window, where this run's first new sample lies. Output j's window starts at jV; its first
    // such place is jV + phi with phi = (a - jV) mod U, and the taps it meets there are
    // h[phi], h[phi + U], ...: phase phi's set. Outputs T = U / gcd(U, V) apart share a phase
    // and step V / gcd(U, V) through the compact history; each phase is one kernel call.
    void RunPhases(std::uint32_t n, std::uint32_t v, std::uint32_t outputs, Out* output) {
        const std::uint32_t u = ZeroStuffing();
        const std::uint32_t length = Length();
        const std::uint32_t a = (length - 1) % u;
        const std::uint32_t taken = (length + u - 1) / u; // the longest phase
        // The sets were cut when the taps were loaded (TapsChanged).
        const auto* phases = static_cast<const std::int16_t*>(phaseTaps_);
        auto* compact = static_cast<std::int16_t*>(compactHistory_);
        const std::int16_t* history = History();
        const std::uint32_t window = length - 1 + n;
        for (std::uint32_t p = a, i = 0; p < window; p += u, ++i) {
            compact[i] = history[p];
        }
        std::uint32_t g = u;
        for (std::uint32_t r = v; r != 0;) {
            const std::uint32_t t = g % r;
            g = r;
            r = t;
        }
        const std::uint32_t period = u / g;
        const std::uint32_t compactStep = v / g;
        for (std::uint32_t r = 0; r < period && r < outputs; ++r) {
            const std::uint32_t start = r * v;
            const std::uint32_t phi = (a + u - start % u) % u;
            const std::uint32_t first = (start + phi - a) / u;
            const std::uint32_t count = (outputs - r + period - 1) / period;
            Out* to = period == 1 ? output : static_cast<Out*>(phaseOutput_);
            RunKernel(phases + std::size_t{phi} * phaseLength_, taken, phasePlans_[phi], compact + first, count,
                      compactStep, to);
            if (period > 1) {
                for (std::uint32_t m = 0; m < count; ++m) {
                    output[r + m * period] = to[m];
                }
            }
        }
    }

    std::int16_t* MutableTaps() { return static_cast<std::int16_t*>(taps_); }

    void RunKernel(const std::int16_t* taps, std::uint32_t length, RC_FirPlan plan, const std::int16_t* history,
                   std::uint32_t outputs, std::uint32_t step, Out* out) const {
        if (saturating_) {
            saturatingKernel_(taps, plan, history, outputs, step, out);
        } else {
            kernel_(taps, length, history, outputs, step, out);
        }
    }

    auto FilterCall() {
        return [this](Out* out, std::uint32_t count, std::uint32_t step) { Filter(out, count, step); };
    }

    RC_Routine routine_;
    Kernel kernel_;
    SaturatingKernel saturatingKernel_;
    bool saturating_ = false;
    // The plans of the taps and of each polyphase set, in runs_ (plug-in heap), made by
    // TapsChanged; whole_ holds the one-run plans used when that memory could not be had.
    RC_FirRun* runs_ = nullptr;
    std::size_t runsCapacity_ = 0;
    RC_FirPlan plan_{whole_, 0};
    RC_FirPlan phasePlans_[kLargestStuffing] = {};
    RC_FirRun whole_[1 + kLargestStuffing] = {};
};
