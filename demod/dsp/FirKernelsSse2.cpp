// SSE2 routines of the FIR filters: 16 taps per step with the 16 x 16 -> 32-bit multiply-add.
// Every lane sum wraps modulo 2^32, exactly like the scalar reference, so the results agree bit
// for bit whatever the order of the additions.

#include "demod/dsp/FirKernels.h"

#include <emmintrin.h>

namespace {

// Adds the 64-bit halves, then neighbouring lanes, leaving the wrapped total of all four lanes in
// lane 0.
inline std::uint32_t HorizontalSum(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
}

// Two windows at once share every tap load; each window's sums stay in two registers of four
// lanes, taps 0..7 and 8..15 of every step.
inline void Lanes2(const std::int16_t* taps, std::uint32_t padded, const std::int16_t* a, const std::int16_t* b,
                   __m128i& a0, __m128i& a1, __m128i& b0, __m128i& b1) {
    a0 = a1 = b0 = b1 = _mm_setzero_si128();
    for (std::uint32_t k = 0; k < padded; k += 16) {
        // Taps use the aligned load, so taps must be 16-byte aligned. The callers offset them only
        // by run begins, which are multiples of 16. Windows start at any sample and are loaded
        // unaligned.
        const __m128i t0 = _mm_load_si128(reinterpret_cast<const __m128i*>(taps + k));
        const __m128i t1 = _mm_load_si128(reinterpret_cast<const __m128i*>(taps + k + 8));
        // After madd, lane c of a0 holds taps 2c and 2c + 1 and lane c of a1 holds taps 8 + 2c and
        // 9 + 2c, together the eight lanes RC_PlanFirRuns measures.
        a0 = _mm_add_epi32(a0, _mm_madd_epi16(t0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k))));
        a1 = _mm_add_epi32(a1, _mm_madd_epi16(t1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k + 8))));
        b0 = _mm_add_epi32(b0, _mm_madd_epi16(t0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k))));
        b1 = _mm_add_epi32(b1, _mm_madd_epi16(t1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k + 8))));
    }
}

// One-window form for the odd output left after the pairs, with the same reads and lane layout.
inline void Lanes1(const std::int16_t* taps, std::uint32_t padded, const std::int16_t* a, __m128i& a0, __m128i& a1) {
    a0 = a1 = _mm_setzero_si128();
    for (std::uint32_t k = 0; k < padded; k += 16) {
        const __m128i t0 = _mm_load_si128(reinterpret_cast<const __m128i*>(taps + k));
        const __m128i t1 = _mm_load_si128(reinterpret_cast<const __m128i*>(taps + k + 8));
        a0 = _mm_add_epi32(a0, _mm_madd_epi16(t0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k))));
        a1 = _mm_add_epi32(a1, _mm_madd_epi16(t1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k + 8))));
    }
}

inline void Dot2(const std::int16_t* taps, std::uint32_t padded, const std::int16_t* a,
                 const std::int16_t* b, std::uint32_t& sumA, std::uint32_t& sumB) {
    __m128i a0, a1, b0, b1;
    Lanes2(taps, padded, a, b, a0, a1, b0, b1);
    // Adding a0 to a1 in 32 bits wraps modulo 2^32, which matches the scalar reference.
    sumA = HorizontalSum(_mm_add_epi32(a0, a1));
    sumB = HorizontalSum(_mm_add_epi32(b0, b1));
}

inline std::uint32_t Dot1(const std::int16_t* taps, std::uint32_t padded, const std::int16_t* a) {
    __m128i a0, a1;
    Lanes1(taps, padded, a, a0, a1);
    return HorizontalSum(_mm_add_epi32(a0, a1));
}

// Four 32-bit lanes, each exact, added into two 64-bit lanes (SSE2 sign-extends by unpacking
// with the sign words).
inline __m128i Widen(__m128i v) {
    // The arithmetic shift by 31 gives all ones for a negative lane and zero otherwise, and
    // interleaving value and sign words forms each 64-bit value. For example, -5 beside all ones
    // reads as -5. unpacklo covers lanes 0 and 1, unpackhi lanes 2 and 3.
    const __m128i sign = _mm_srai_epi32(v, 31);
    return _mm_add_epi64(_mm_unpacklo_epi32(v, sign), _mm_unpackhi_epi32(v, sign));
}

inline std::int64_t HorizontalSum64(__m128i v) {
    v = _mm_add_epi64(v, _mm_unpackhi_epi64(v, v));
    return _mm_cvtsi128_si64(v);
}

// The saturating form over a plan (see FirKernels.h): narrow runs in 32-bit lanes widened to 64.
template <typename Out, typename Store>
void RunPlanned(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* history, std::uint32_t outputs,
                std::uint32_t step, Out* out, Store store) {
    std::uint32_t i = 0;
    // A lone narrow run is the planner's first and starts at tap 0, so the pair loop reads taps
    // and windows from their start.
    if (plan.count == 1 && !plan.runs[0].wide) {
        // One narrow run, every designed filter's: the wrapping routine's loop, widened at the end.
        const std::uint32_t padded = (plan.runs[0].end + 15) & ~15u;
        for (; i + 1 < outputs; i += 2) {
            const std::int16_t* a = history + static_cast<std::size_t>(i) * step;
            __m128i a0, a1, b0, b1;
            Lanes2(taps, padded, a, a + step, a0, a1, b0, b1);
            // Each register is widened before a0 meets a1, so the sum stays exact where the 32-bit
            // addition of the wrapping routine would wrap.
            out[i] = store(HorizontalSum64(_mm_add_epi64(Widen(a0), Widen(a1))));
            out[i + 1] = store(HorizontalSum64(_mm_add_epi64(Widen(b0), Widen(b1))));
        }
        if (i < outputs) {
            __m128i a0, a1;
            Lanes1(taps, padded, history + static_cast<std::size_t>(i) * step, a0, a1);
            out[i] = store(HorizontalSum64(_mm_add_epi64(Widen(a0), Widen(a1))));
        }
        return;
    }
    // In mixed plans, runs are taken in order for each pair of windows. Wide runs add into wideA
    // and wideB, narrow runs add widened lanes into sumA and sumB, and the two are joined only at
    // the store.
    for (; i + 1 < outputs; i += 2) {
        const std::int16_t* a = history + static_cast<std::size_t>(i) * step;
        const std::int16_t* b = a + step;
        __m128i sumA = _mm_setzero_si128();
        __m128i sumB = _mm_setzero_si128();
        std::int64_t wideA = 0;
        std::int64_t wideB = 0;
        for (std::uint32_t r = 0; r < plan.count; ++r) {
            const RC_FirRun& run = plan.runs[r];
            if (run.wide) {
                wideA += RC_FirWideDot(taps, a, run.begin, run.end);
                wideB += RC_FirWideDot(taps, b, run.begin, run.end);
                continue;
            }
            __m128i a0, a1, b0, b1;
            // Only the last run can end off a multiple of 16, so run [32, 40) is read as 16 taps
            // and reaches only the filter's padding.
            Lanes2(taps + run.begin, (run.end - run.begin + 15) & ~15u, a + run.begin, b + run.begin, a0, a1, b0, b1);
            sumA = _mm_add_epi64(sumA, _mm_add_epi64(Widen(a0), Widen(a1)));
            sumB = _mm_add_epi64(sumB, _mm_add_epi64(Widen(b0), Widen(b1)));
        }
        out[i] = store(HorizontalSum64(sumA) + wideA);
        out[i + 1] = store(HorizontalSum64(sumB) + wideB);
    }
    // An odd output count leaves one window, summed over the same runs.
    if (i < outputs) {
        const std::int16_t* a = history + static_cast<std::size_t>(i) * step;
        __m128i sum = _mm_setzero_si128();
        std::int64_t wide = 0;
        for (std::uint32_t r = 0; r < plan.count; ++r) {
            const RC_FirRun& run = plan.runs[r];
            if (run.wide) {
                wide += RC_FirWideDot(taps, a, run.begin, run.end);
                continue;
            }
            __m128i a0, a1;
            Lanes1(taps + run.begin, (run.end - run.begin + 15) & ~15u, a + run.begin, a0, a1);
            sum = _mm_add_epi64(sum, _mm_add_epi64(Widen(a0), Widen(a1)));
        }
        out[i] = store(HorizontalSum64(sum) + wide);
    }
}

template <typename Out, typename Store>
void Run(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
         std::uint32_t outputs, std::uint32_t step, Out* out, Store store) {
    // Rounds up to whole 16-tap steps, so length 17 gives 32.
    const std::uint32_t padded = (length + 15) & ~15u;
    std::uint32_t i = 0;
    // Pairs of windows share tap loads: outputs 5 gives pairs at 0 and 2, then output 4 alone.
    for (; i + 1 < outputs; i += 2) {
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        const std::int16_t* window = history + static_cast<std::size_t>(i) * step;
        Dot2(taps, padded, window, window + step, a, b);
        out[i] = store(a);
        out[i + 1] = store(b);
    }
    if (i < outputs) {
        out[i] = store(Dot1(taps, padded, history + static_cast<std::size_t>(i) * step));
    }
}

} // namespace

// The four forms differ only in the store function and, for the saturating pair, in taking a plan
// instead of a length.
void RC_FirKernel16Sse2(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                        std::uint32_t outputs, std::uint32_t step, std::int16_t* out) {
    Run(taps, length, history, outputs, step, out, RC_FirStore16);
}

void RC_FirKernel16SaturatingSse2(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* history,
                                  std::uint32_t outputs, std::uint32_t step, std::int16_t* out) {
    RunPlanned(taps, plan, history, outputs, step, out, RC_FirStoreWide16Saturating);
}

void RC_FirKernel32Sse2(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                        std::uint32_t outputs, std::uint32_t step, std::int32_t* out) {
    Run(taps, length, history, outputs, step, out, RC_FirStore32);
}

void RC_FirKernel32SaturatingSse2(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* history,
                                  std::uint32_t outputs, std::uint32_t step, std::int32_t* out) {
    RunPlanned(taps, plan, history, outputs, step, out, RC_FirStoreWide32Saturating);
}
