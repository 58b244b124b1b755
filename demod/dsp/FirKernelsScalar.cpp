/*
 * Holds the portable reference of the four integer FIR routines, the planner that splits taps into
 * runs, a float routine, and selectors that return a routine for an RC_Routine. The wrapping
 * routines sum each window in a uint32. The saturating ones add every run of a plan in 64 bits
 * through RC_FirWideDot. RC_PlanFirRuns writes runs of the kind that the saturating routines here
 * and in the vector files walk, grouping taps by the lanes their multiply-adds use.
 */
#include "demod/dsp/FirKernels.h"

namespace {

// The product of two 16-bit values always fits 32 bits; only the sum can wrap, so it is kept in
// an unsigned accumulator where wrapping is defined.
inline std::uint32_t Dot(const std::int16_t* taps, const std::int16_t* window, std::uint32_t length) {
    std::uint32_t sum = 0;
    for (std::uint32_t k = 0; k < length; ++k) {
        sum += static_cast<std::uint32_t>(std::int32_t{taps[k]} * std::int32_t{window[k]});
    }
    return sum;
}

// A plan's exact sum over one window, as the vector routines form it.
inline std::int64_t PlannedDot(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* window) {
    // Narrow and wide runs alike go through RC_FirWideDot here. The vector routines' narrow lanes
    // are exact, so both give the same 64-bit total.
    std::int64_t sum = 0;
    for (std::uint32_t r = 0; r < plan.count; ++r) {
        sum += RC_FirWideDot(taps, window, plan.runs[r].begin, plan.runs[r].end);
    }
    return sum;
}

} // namespace

void RC_FirKernel16Scalar(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                          std::uint32_t outputs, std::uint32_t step, std::int16_t* out) {
    for (std::uint32_t i = 0; i < outputs; ++i) {
        out[i] = RC_FirStore16(Dot(taps, history + static_cast<std::size_t>(i) * step, length));
    }
}

void RC_FirKernel16SaturatingScalar(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* history,
                                    std::uint32_t outputs, std::uint32_t step, std::int16_t* out) {
    for (std::uint32_t i = 0; i < outputs; ++i) {
        out[i] = RC_FirStoreWide16Saturating(PlannedDot(taps, plan, history + static_cast<std::size_t>(i) * step));
    }
}

void RC_FirKernel32Scalar(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                          std::uint32_t outputs, std::uint32_t step, std::int32_t* out) {
    for (std::uint32_t i = 0; i < outputs; ++i) {
        out[i] = RC_FirStore32(Dot(taps, history + static_cast<std::size_t>(i) * step, length));
    }
}

void RC_FirKernel32SaturatingScalar(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* history,
                                    std::uint32_t outputs, std::uint32_t step, std::int32_t* out) {
    for (std::uint32_t i = 0; i < outputs; ++i) {
        out[i] = RC_FirStoreWide32Saturating(PlannedDot(taps, plan, history + static_cast<std::size_t>(i) * step));
    }
}

// Walks the taps in 16-tap blocks and writes one run per stretch of merged blocks. runs needs room
// for one entry per block, for example 3 for length 40, and length 0 writes none.
std::uint32_t RC_PlanFirRuns(const std::int16_t* taps, std::uint32_t length, RC_FirRun* runs) {
    std::uint32_t count = 0;
    std::int64_t open[8] = {}; // lane magnitudes of the narrow run being extended, runs[count - 1]
    for (std::uint32_t begin = 0; begin < length; begin += 16) {
        // Only the tail block can be short: length 40 gives [0,16), [16,32) and [32,40).
        const std::uint32_t end = length - begin < 16 ? length : begin + 16;
        std::int64_t lanes[8] = {};
        for (std::uint32_t k = begin; k < end; ++k) {
            // Lane (k % 16) / 2 holds taps 2c and 2c + 1 of each block. Magnitudes are taken in 64
            // bits, so -32768 counts as 32768.
            lanes[(k % 16) / 2] += taps[k] < 0 ? -std::int64_t{taps[k]} : std::int64_t{taps[k]};
        }
        bool wide = false;
        bool fits = true;
        for (int c = 0; c < 8; ++c) {
            wide = wide || lanes[c] > kRC_FirNarrowRunLimit;
            fits = fits && open[c] + lanes[c] <= kRC_FirNarrowRunLimit;
        }
        RC_FirRun* last = count > 0 ? &runs[count - 1] : nullptr;
        // A wide block joins a wide run unconditionally. A narrow block joins a narrow run only
        // while every summed lane stays within the limit, otherwise it opens a run whose lanes
        // restart. For example, two blocks each at 60% of the limit in lane 0 give two runs.
        if (last != nullptr && last->wide == wide && (wide || fits)) {
            last->end = end;
            for (int c = 0; c < 8; ++c) open[c] += lanes[c];
        } else {
            runs[count++] = {begin, end, wide};
            for (int c = 0; c < 8; ++c) open[c] = lanes[c];
        }
    }
    return count;
}

void RC_FirKernelFloat(const float* taps, std::uint32_t length, const float* history,
                       std::uint32_t outputs, std::uint32_t step, float* out) {
    // With step 2, output 1 starts two samples after output 0.
    for (std::uint32_t i = 0; i < outputs; ++i) {
        const float* window = history + static_cast<std::size_t>(i) * step;
        float sum = 0.0f;
        for (std::uint32_t k = 0; k < length; ++k) {
            sum += taps[k] * window[k];
        }
        out[i] = sum;
    }
}

RC_FirKernel16 RC_SelectFirKernel16(RC_Routine routine) {
    // Any routine other than kAvx2 and kSse2 gets the scalar form, and all four selectors follow
    // this pattern.
    switch (routine) {
    case RC_Routine::kAvx2: return RC_FirKernel16Avx2;
    case RC_Routine::kSse2: return RC_FirKernel16Sse2;
    default: return RC_FirKernel16Scalar;
    }
}

RC_FirKernel16Saturating RC_SelectFirKernel16Saturating(RC_Routine routine) {
    switch (routine) {
    case RC_Routine::kAvx2: return RC_FirKernel16SaturatingAvx2;
    case RC_Routine::kSse2: return RC_FirKernel16SaturatingSse2;
    default: return RC_FirKernel16SaturatingScalar;
    }
}

RC_FirKernel32 RC_SelectFirKernel32(RC_Routine routine) {
    switch (routine) {
    case RC_Routine::kAvx2: return RC_FirKernel32Avx2;
    case RC_Routine::kSse2: return RC_FirKernel32Sse2;
    default: return RC_FirKernel32Scalar;
    }
}

RC_FirKernel32Saturating RC_SelectFirKernel32Saturating(RC_Routine routine) {
    switch (routine) {
    case RC_Routine::kAvx2: return RC_FirKernel32SaturatingAvx2;
    case RC_Routine::kSse2: return RC_FirKernel32SaturatingSse2;
    default: return RC_FirKernel32SaturatingScalar;
    }
}
