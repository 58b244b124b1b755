#pragma once
// Inner loops of the FIR filters. Each computes `outputs` dot products of `length` Q15 taps, the
// window of output i starting at history + i x step (oldest sample with tap 0), with a 32-bit
// sum that wraps. The 16-bit form stores the sum shifted right by 15 (its low 16 bits, no
// saturation), the 32-bit form stores the sum times 2 (Q31, wrapping).
//
// Contract for the vector routines: the tap array is 16-byte aligned and zero-filled up to a
// multiple of 16 taps, and the history is readable for that many samples from every window
// start. The scalar routines read exactly `length` samples. Every routine gives the same bits.

#include "demod/dsp/RC_Routine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

using RC_FirKernel16 = void (*)(const std::int16_t* taps, std::uint32_t length,
                                const std::int16_t* history, std::uint32_t outputs,
                                std::uint32_t step, std::int16_t* out);
using RC_FirKernel32 = void (*)(const std::int16_t* taps, std::uint32_t length,
                                const std::int16_t* history, std::uint32_t outputs,
                                std::uint32_t step, std::int32_t* out);

void RC_FirKernel16Scalar(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                          std::uint32_t outputs, std::uint32_t step, std::int16_t* out);
void RC_FirKernel32Scalar(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                          std::uint32_t outputs, std::uint32_t step, std::int32_t* out);
void RC_FirKernel16Sse2(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                        std::uint32_t outputs, std::uint32_t step, std::int16_t* out);
void RC_FirKernel32Sse2(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                        std::uint32_t outputs, std::uint32_t step, std::int32_t* out);
// AVX2 forms of the two; only for a processor record that has AVX2.
void RC_FirKernel16Avx2(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                        std::uint32_t outputs, std::uint32_t step, std::int16_t* out);
void RC_FirKernel32Avx2(const std::int16_t* taps, std::uint32_t length, const std::int16_t* history,
                        std::uint32_t outputs, std::uint32_t step, std::int32_t* out);

// The saturating forms: the 16-bit and 32-bit outputs held to -32767..32767 and
// -2147483647..2147483647 instead of wrapping, for owners whose signal may overshoot full scale
// (a wrapped overshoot turns into a spike of the opposite sign, a loud tone into noise). They are
// exact for any taps and samples and scan nothing per call: the taps' plan (RC_PlanFirRuns, made
// once when the taps are loaded) splits them into runs whose lane sums cannot leave 32 bits; each
// run is summed in 32-bit vector lanes, the lanes are widened to 64 bits and added.
//
// The lanes: every vector routine multiplies-and-adds pairs of neighbouring taps into 32-bit
// lanes, 16 taps per step, so lane c (0..7) takes the taps whose place modulo 16 is 2c or 2c + 1.
// A run of taps [begin, end) is narrow where each lane's taps have magnitudes summing to at most
// kRC_FirNarrowRunLimit: every lane sum then lies within the signed 32-bit range over any samples,
// and the wrapping lane sums give it exactly. A narrow run begins on a multiple of 16 and the
// vector routines read it to the next multiple of 16 (the zero padding). Designed filters (whose
// magnitudes sum to 2 to 3.5 in Q15 units) are one narrow run. A wide run (a 16-tap block with
// a lane of two near-full-scale taps, only met in taps loaded by hand or designed with a large
// gain) is summed in 64 bits.
struct RC_FirRun {
    std::uint32_t begin;
    std::uint32_t end;
    bool wide;
};
struct RC_FirPlan {
    const RC_FirRun* runs;
    std::uint32_t count;
};
// Per lane: 65535 x 32768 < 2^31.
constexpr std::int64_t kRC_FirNarrowRunLimit = 65535;
// Runs a plan of `length` taps may need; the caller's array holds that many.
constexpr std::uint32_t RC_FirPlanCapacity(std::uint32_t length) { return (length + 15) / 16 + 1; }
// Splits the taps into runs, each as long as the limit allows (whole blocks of 16 taps); returns
// the number of runs written.
std::uint32_t RC_PlanFirRuns(const std::int16_t* taps, std::uint32_t length, RC_FirRun* runs);

using RC_FirKernel16Saturating = void (*)(const std::int16_t* taps, RC_FirPlan plan,
                                          const std::int16_t* history, std::uint32_t outputs,
                                          std::uint32_t step, std::int16_t* out);
using RC_FirKernel32Saturating = void (*)(const std::int16_t* taps, RC_FirPlan plan,
                                          const std::int16_t* history, std::uint32_t outputs,
                                          std::uint32_t step, std::int32_t* out);
void RC_FirKernel16SaturatingScalar(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* history,
                                    std::uint32_t outputs, std::uint32_t step, std::int16_t* out);
void RC_FirKernel32SaturatingScalar(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* history,
                                    std::uint32_t outputs, std::uint32_t step, std::int32_t* out);
void RC_FirKernel16SaturatingSse2(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* history,
                                  std::uint32_t outputs, std::uint32_t step, std::int16_t* out);
void RC_FirKernel32SaturatingSse2(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* history,
                                  std::uint32_t outputs, std::uint32_t step, std::int32_t* out);
void RC_FirKernel16SaturatingAvx2(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* history,
                                  std::uint32_t outputs, std::uint32_t step, std::int16_t* out);
void RC_FirKernel32SaturatingAvx2(const std::int16_t* taps, RC_FirPlan plan, const std::int16_t* history,
                                  std::uint32_t outputs, std::uint32_t step, std::int32_t* out);

// The float filter has one routine.
void RC_FirKernelFloat(const float* taps, std::uint32_t length, const float* history,
                       std::uint32_t outputs, std::uint32_t step, float* out);

RC_FirKernel16 RC_SelectFirKernel16(RC_Routine routine);
RC_FirKernel16Saturating RC_SelectFirKernel16Saturating(RC_Routine routine);
RC_FirKernel32 RC_SelectFirKernel32(RC_Routine routine);
RC_FirKernel32Saturating RC_SelectFirKernel32Saturating(RC_Routine routine);

// Taps are padded to this many entries so that every vector routine runs whole steps.
constexpr std::uint32_t kRC_FirTapPadding = 32;
// Samples past the end of the history that a vector routine may read.
constexpr std::uint32_t kRC_FirHistorySlack = 32;

// The wrapping arithmetic every routine shares.
inline std::int16_t RC_FirStore16(std::uint32_t sum) {
    return static_cast<std::int16_t>(static_cast<std::int32_t>(sum) >> 15);
}
inline std::int32_t RC_FirStore32(std::uint32_t sum) { return static_cast<std::int32_t>(sum << 1); }

// The saturating stores, from the exact 64-bit sum. Written as minimum and maximum, which take
// no branch: a loud signal clips at random, and a mispredicted branch per output cost as much as
// the filter's multiplies.
inline std::int16_t RC_FirStoreWide16Saturating(std::int64_t sum) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(sum >> 15, -32767, 32767));
}
inline std::int32_t RC_FirStoreWide32Saturating(std::int64_t sum) {
    // |sum| < 2^52 for any filter that can be laid out, so twice it is exact.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum * 2, -kMax, kMax));
}

// A wide run's exact sum: each product fits 32 bits, a sum of fewer than 2^32 of them fits 64.
inline std::int64_t RC_FirWideDot(const std::int16_t* taps, const std::int16_t* window, std::uint32_t begin,
                                  std::uint32_t end) {
    std::int64_t sum = 0;
    for (std::uint32_t k = begin; k < end; ++k) {
        sum += std::int32_t{taps[k]} * std::int32_t{window[k]};
    }
    return sum;
}
