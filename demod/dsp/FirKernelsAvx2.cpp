// AVX2 routines of the FIR filters: 16 taps per step with the 16 x 16 -> 32-bit multiply-add on
// 256-bit registers, four windows sharing every tap load. The functions carry the instruction set
// as a target attribute, so nothing else is built for it; they run only where the processor
// record says the processor and the system support it. Every lane sum wraps modulo 2^32, exactly
// like the scalar reference, so the results agree bit for bit whatever the order of the additions.

#include "demod/dsp/FirKernels.h"

#include <immintrin.h>

// Computes integer FIR outputs for blocks of windows with 256-bit vectors, in a wrapping and a
// saturating form, each for 16-bit and 32-bit results. Output i reads the window that starts at
// history + i * step. Outputs are taken four at a time, and any remainder is taken one at a time.
// The wrapping entry points go through Run, Dot4 or Dot1 and HorizontalSum. The saturating ones go
// through RunPlanned, where narrow runs of a plan use the same lane loops, widened by Widen and
// reduced by HorizontalSum64, and wide runs are summed by RC_FirWideDot and added at the end.
#define RC_AVX2 __attribute__((target("avx2")))

namespace {

// Folds the upper 128 bits onto the lower, then swaps 64-bit and 32-bit halves, so lane 0 ends
// with all eight lanes added modulo 2^32.
RC_AVX2 inline std::uint32_t HorizontalSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(s));
}

// Windows start at any sample, so every load here is unaligned; it reads 16 int16 values.
RC_AVX2 inline __m256i Load(const std::int16_t* x) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
}

// Four windows `step` apart, their eight lanes each; the taps are 16-byte aligned only, so they
// are loaded unaligned.
RC_AVX2 inline void Lanes4(const std::int16_t* taps, std::uint32_t padded, const std::int16_t* window,
                           std::size_t step, __m256i* s) {
    // Each madd multiplies 16 pairs and adds neighbours, so lane c gathers taps 2c and 2c + 1 of
    // every 16-tap step, the grouping RC_PlanFirRuns measures. Taps and windows are read up to
    // padded, so taps between the length and padded must be zero for the sums to match the scalar
    // loop.
    __m256i s0 = _mm256_setzero_si256();
    __m256i s1 = _mm256_setzero_si256();
    __m256i s2 = _mm256_setzero_si256();
    __m256i s3 = _mm256_setzero_si256();
    const std::int16_t* w1 = window + step;
    const std::int16_t* w2 = window + 2 * step;
    const std::int16_t* w3 = window + 3 * step;
    for (std::uint32_t k = 0; k < padded; k += 16) {
        const __m256i t = Load(taps + k);
        s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(t, Load(window + k)));
        s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(t, Load(w1 + k)));
        s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(t, Load(w2 + k)));
        s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(t, Load(w3 + k)));
    }
    s[0] = s0;
    s[1] = s1;
    s[2] = s2;
    s[3] = s3;
}

// One-window form of Lanes4 for the outputs left after the groups of four, reading the same span.
RC_AVX2 inline __m256i Lanes1(const std::int16_t* taps, std::uint32_t padded, const std::int16_t* window) {
    __m256i s = _mm256_setzero_si256();
    for (std::uint32_t k = 0; k < padded; k += 16) {
        s = _mm256_add_epi32(s, _mm256_madd_epi16(Load(taps + k), Load(window + k)));
    }
    return s;
}

// Each window is reduced on its own, so sums[j] is the wrapped dot product of the window j * step
// past window.
RC_AVX2 inline void Dot4(const std::int16_t* taps, std::uint32_t padded, const std::int16_t* window,
                         std::size_t step, std::uint32_t* sums) {
    __m256i s[4];
    Lanes4(taps, padded, window, step, s);
    for (int j = 0; j < 4; ++j) {
        sums[j] = HorizontalSum(s[j]);
    }
}

RC_AVX2 inline std::uint32_t Dot1(const std::int16_t* taps, std::uint32_t padded, const std::int16_t* window) {
    return HorizontalSum(Lanes1(taps, padded, window));
}

// Eight 32-bit lanes, each exact, added into four 64-bit lanes.
RC_AVX2 inline __m256i Widen(__m256i v) {
    // Each half is sign-extended to four 64-bit lanes, and adding the halves pairs lane c with
    // lane c + 4.
    return _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(v)),
                            _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1)));
}

RC_AVX2 inline std::int64_t HorizontalSum64(__m256i v) {
    __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi64(s, _mm_unpackhi_epi64(s, s));
    return _mm_cvtsi128_si64(s);
}

// The saturating form over a plan (see FirKernels.h): narrow runs in 32-bit lanes widened to 64.
template <typename Out, typename Store>
RC_AVX2 void RunPlanned(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* history,
                        std::uint32_t outputs, std::uint32_t step, Out* out, Store store) {
    std::uint32_t i = 0;
    // A lone narrow run is the planner's first and so starts at tap 0, which lets this loop use
    // taps and windows with no offset.
    if (plan.count == 1 && !plan.runs[0].wide) {
        // One narrow run, every designed filter's: the wrapping routine's loop, widened at the end.
        const std::uint32_t padded = (plan.runs[0].end + 15) & ~15u;
        for (; i + 3 < outputs; i += 4) {
            __m256i lanes[4];
            Lanes4(taps, padded, history + static_cast<std::size_t>(i) * step, step, lanes);
            for (std::uint32_t j = 0; j < 4; ++j) {
                out[i + j] = store(HorizontalSum64(Widen(lanes[j])));
            }
        }
        for (; i < outputs; ++i) {
            out[i] = store(HorizontalSum64(Widen(Lanes1(taps, padded, history + static_cast<std::size_t>(i) * step))));
        }
        return;
    }
    // In mixed plans, each run is handled in turn for four windows. Narrow runs add widened lanes
    // into sums, wide runs add RC_FirWideDot's result into wide, and the two meet only at the
    // store.
    for (; i + 3 < outputs; i += 4) {
        const std::int16_t* window = history + static_cast<std::size_t>(i) * step;
        __m256i sums[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                           _mm256_setzero_si256()};
        std::int64_t wide[4] = {};
        for (std::uint32_t r = 0; r < plan.count; ++r) {
            const RC_FirRun& run = plan.runs[r];
            if (run.wide) {
                for (std::uint32_t j = 0; j < 4; ++j) {
                    wide[j] += RC_FirWideDot(taps, window + static_cast<std::size_t>(j) * step, run.begin, run.end);
                }
                continue;
            }
            __m256i lanes[4];
            // Run begins fall on multiples of 16 and only the last run can end between them, so
            // rounding up reads past a run only into the padding after the filter.
            Lanes4(taps + run.begin, (run.end - run.begin + 15) & ~15u, window + run.begin, step, lanes);
            for (std::uint32_t j = 0; j < 4; ++j) {
                sums[j] = _mm256_add_epi64(sums[j], Widen(lanes[j]));
            }
        }
        for (std::uint32_t j = 0; j < 4; ++j) {
            out[i + j] = store(HorizontalSum64(sums[j]) + wide[j]);
        }
    }
    for (; i < outputs; ++i) {
        const std::int16_t* window = history + static_cast<std::size_t>(i) * step;
        __m256i sum = _mm256_setzero_si256();
        std::int64_t wide = 0;
        for (std::uint32_t r = 0; r < plan.count; ++r) {
            const RC_FirRun& run = plan.runs[r];
            if (run.wide) {
                wide += RC_FirWideDot(taps, window, run.begin, run.end);
                continue;
            }
            sum = _mm256_add_epi64(sum, Widen(Lanes1(taps + run.begin, (run.end - run.begin + 15) & ~15u, window + run.begin)));
        }
        out[i] = store(HorizontalSum64(sum) + wide);
    }
}

template <typename Out, typename Store>
RC_AVX2 void Run(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                 std::uint32_t outputs, std::uint32_t step, Out* out, Store store) {
    // For example, length 33 gives padded 48.
    const std::uint32_t padded = (length + 15) & ~15u;
    std::uint32_t i = 0;
    // Outputs 10 gives groups at 0 and 4, then 8 and 9 one at a time.
    for (; i + 3 < outputs; i += 4) {
        std::uint32_t sums[4];
        Dot4(taps, padded, history + static_cast<std::size_t>(i) * step, step, sums);
        for (std::uint32_t j = 0; j < 4; ++j) {
            out[i + j] = store(sums[j]);
        }
    }
    for (; i < outputs; ++i) {
        out[i] = store(Dot1(taps, padded, history + static_cast<std::size_t>(i) * step));
    }
}

} // namespace

// The four exported forms differ only in the store function and, for the saturating pair, in
// taking a plan instead of a length.
RC_AVX2 void RC_FirKernel16Avx2(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                                std::uint32_t outputs, std::uint32_t step, std::int16_t* out) {
    Run(taps, length, history, outputs, step, out, RC_FirStore16);
}

RC_AVX2 void RC_FirKernel16SaturatingAvx2(const std::int16_t* taps, RC_FirPlan plan,
                                          const std::int16_t* history, std::uint32_t outputs,
                                          std::uint32_t step, std::int16_t* out) {
    RunPlanned(taps, plan, history, outputs, step, out, RC_FirStoreWide16Saturating);
}

RC_AVX2 void RC_FirKernel32Avx2(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                                std::uint32_t outputs, std::uint32_t step, std::int32_t* out) {
    Run(taps, length, history, outputs, step, out, RC_FirStore32);
}

RC_AVX2 void RC_FirKernel32SaturatingAvx2(const std::int16_t* taps, RC_FirPlan plan,
                                          const std::int16_t* history, std::uint32_t outputs,
                                          std::uint32_t step, std::int32_t* out) {
    RunPlanned(taps, plan, history, outputs, step, out, RC_FirStoreWide32Saturating);
}
