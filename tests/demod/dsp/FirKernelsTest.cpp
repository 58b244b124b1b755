#include "demod/dsp/FirKernels.h"
#include "demod/dsp/RC_FirFilter16.h"
#include "demod/dsp/RC_FirFilter32.h"
#include "tests/demod/dsp/SignalTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

namespace {

using dsptest::RandomSamples;

// Taps aligned and zero-padded as the filters lay them out.
struct AlignedTaps {
    explicit AlignedTaps(const std::vector<std::int16_t>& values)
        : storage((values.size() + kRC_FirTapPadding) + 8, 0) {
        auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        data = storage.data() + ((16 - address % 16) % 16) / 2;
        std::copy(values.begin(), values.end(), data);
    }
    std::vector<std::int16_t> storage;
    std::int16_t* data;
};

// The vector forms of the four kernels, with their routine.
struct VectorKernels {
    RC_Routine routine;
    RC_FirKernel16 k16;
    RC_FirKernel16Saturating k16Saturating;
    RC_FirKernel32 k32;
    RC_FirKernel32Saturating k32Saturating;
};

std::vector<VectorKernels> Vectors() {
    std::vector<VectorKernels> v;
    for (RC_Routine routine : dsptest::VectorRoutines()) {
        v.push_back({routine, RC_SelectFirKernel16(routine), RC_SelectFirKernel16Saturating(routine),
                     RC_SelectFirKernel32(routine), RC_SelectFirKernel32Saturating(routine)});
    }
    return v;
}

// A tap set with its plan, as a filter holds them once its taps are loaded.
struct PlannedTaps {
    explicit PlannedTaps(const std::vector<std::int16_t>& values)
        : taps(values), runs(RC_FirPlanCapacity(static_cast<std::uint32_t>(values.size()))),
          plan{runs.data(), RC_PlanFirRuns(taps.data, static_cast<std::uint32_t>(values.size()), runs.data())} {}
    AlignedTaps taps;
    std::vector<RC_FirRun> runs;
    RC_FirPlan plan;
};

// Full-scale samples of both signs, -32768 included, in runs of `run` long enough to take a
// filter's sum past full scale, between random ones.
std::vector<std::int16_t> FullScaleSamples(std::size_t n, std::uint32_t seed, std::size_t run) {
    std::vector<std::int16_t> x = RandomSamples(n, seed);
    for (std::size_t k = 0; k < n; ++k)
        if ((k / run) % 2 == 0) x[k] = x[k] < 0 ? -32768 : 32767;
    return x;
}

// Random taps with a pair of -32768 taps (one vector lane's, past its limit) every 20.
std::vector<std::int16_t> FullScaleTaps(std::uint32_t length, std::uint32_t seed) {
    std::vector<std::int16_t> taps = RandomSamples(length, seed);
    for (std::uint32_t k = 0; k + 1 < length; k += 20) taps[k] = taps[k + 1] = -32768;
    return taps;
}

TEST(FirKernels, VectorRoutinesMatchTheScalarOnesForEveryLengthStepAndAlignment) {
    // Full-scale values include -32768 x -32768 pairs, where the multiply-add wraps; the second
    // history holds full scale for stretches longer than any filter here, so the saturating
    // forms clip.
    const std::vector<std::int16_t> histories[] = {RandomSamples(4096, 11), FullScaleSamples(4096, 12, 96)};
    EXPECT_EQ(RC_SelectFirKernel32(RC_Routine::kSse2), RC_FirKernel32Sse2);
    EXPECT_EQ(RC_SelectFirKernel32(RC_Routine::kAvx2), RC_FirKernel32Avx2);
    EXPECT_EQ(RC_SelectFirKernel32Saturating(RC_Routine::kSse2), RC_FirKernel32SaturatingSse2);
    EXPECT_EQ(RC_SelectFirKernel32Saturating(RC_Routine::kAvx2), RC_FirKernel32SaturatingAvx2);
    int splitPlans = 0, widePlans = 0; // the kinds of plan the sweep met
    for (const VectorKernels& v : Vectors()) {
        for (std::uint32_t length = 1; length <= 80; ++length) {
            // The saturating forms over three kinds of plan: small taps (one narrow run), taps
            // that split into several narrow runs, full-scale taps with wide runs.
            const PlannedTaps sets[] = {PlannedTaps(RandomSamples(length, 100 + length, -800, 800)),
                                        PlannedTaps(RandomSamples(length, 200 + length, -12000, 12000)),
                                        PlannedTaps(FullScaleTaps(length, 300 + length))};
            for (const PlannedTaps& planned : sets) {
                const RC_FirRun* end = planned.plan.runs + planned.plan.count;
                widePlans += std::any_of(planned.plan.runs, end, [](const RC_FirRun& r) { return r.wide; });
                splitPlans += std::count_if(planned.plan.runs, end, [](const RC_FirRun& r) { return !r.wide; }) > 1;
            }
            for (const std::vector<std::int16_t>& history : histories) {
                for (const PlannedTaps& planned : sets) {
                    const std::int16_t* taps = planned.taps.data;
                    for (std::uint32_t step = 1; step <= 3; ++step) {
                        for (std::uint32_t offset = 0; offset < 8; ++offset) {
                            const std::uint32_t outputs = 1 + (length * 7 + offset) % 37;
                            std::vector<std::int16_t> a16(outputs), b16(outputs), c16(outputs), d16(outputs);
                            std::vector<std::int32_t> a32(outputs), b32(outputs), c32(outputs), d32(outputs);
                            const std::int16_t* window = history.data() + 1 + offset; // odd addresses too
                            RC_FirKernel16Scalar(taps, length, window, outputs, step, a16.data());
                            v.k16(taps, length, window, outputs, step, b16.data());
                            RC_FirKernel16SaturatingScalar(taps, planned.plan, window, outputs, step, c16.data());
                            v.k16Saturating(taps, planned.plan, window, outputs, step, d16.data());
                            RC_FirKernel32Scalar(taps, length, window, outputs, step, a32.data());
                            v.k32(taps, length, window, outputs, step, b32.data());
                            RC_FirKernel32SaturatingScalar(taps, planned.plan, window, outputs, step, c32.data());
                            v.k32Saturating(taps, planned.plan, window, outputs, step, d32.data());
                            const auto where = [&] {
                                return testing::Message() << "routine " << int(v.routine) << " length " << length
                                                          << " step " << step << " offset " << offset << " runs "
                                                          << planned.plan.count;
                            };
                            ASSERT_EQ(a16, b16) << where();
                            ASSERT_EQ(c16, d16) << where();
                            ASSERT_EQ(a32, b32) << where();
                            ASSERT_EQ(c32, d32) << where();
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(splitPlans, 0);
    EXPECT_GT(widePlans, 0);
}

// A plan covers every tap once, in order. In a narrow run, each of the eight vector lanes (the
// taps at 2c and 2c + 1 modulo 16) has magnitudes within the limit, so no lane sum can leave 32
// bits; a wide run is a block where a lane alone passes it; and a plan takes as few runs as the
// limit allows. Designed filters, whose magnitudes sum past what one 32-bit sum of full-scale
// samples can take, are one narrow run.
TEST(FirKernels, PlansSplitTheTapsIntoRunsWhoseLaneSumsFit32Bits) {
    using Lanes = std::array<std::int64_t, 8>;
    const auto lanes = [](const std::vector<std::int16_t>& t, std::uint32_t begin, std::uint32_t end) {
        Lanes sum{};
        for (std::uint32_t k = begin; k < end; ++k) sum[(k % 16) / 2] += t[k] < 0 ? -std::int64_t{t[k]} : t[k];
        return sum;
    };
    const auto largest = [](const Lanes& l) { return *std::max_element(l.begin(), l.end()); };
    RC_FirFilter32 lowPass, hilbert;
    lowPass.SetSampleRate(48000.0f);
    lowPass.SetType(kRC_FirLowPass);
    lowPass.SetHighCutoff(4500.0f);
    lowPass.SetLength(511);
    hilbert.SetSampleRate(24000.0f);
    hilbert.SetType(kRC_FirHilbert);
    hilbert.SetLength(511);
    const struct {
        const char* what;
        std::vector<std::int16_t> taps;
        std::uint32_t runs; // 0: not checked
    } cases[] = {
        {"small taps", RandomSamples(255, 1, -500, 500), 1},
        {"a lane exactly at the limit", {32767, -32768}, 1},
        {"a lane past the limit", {-32768, -32768, 5}, 1},
        {"taps of a gaining filter", RandomSamples(255, 2, -3000, 3000), 0},
        {"full-scale taps", RandomSamples(80, 3), 0},
        {"one tap", {-32768}, 1},
        {"the post-mixer low-pass", {lowPass.Taps(), lowPass.Taps() + lowPass.Length()}, 1},
        {"the Hilbert filter", {hilbert.Taps(), hilbert.Taps() + hilbert.Length()}, 1},
    };
    for (const auto& c : cases) {
        const auto length = static_cast<std::uint32_t>(c.taps.size());
        std::vector<RC_FirRun> runs(RC_FirPlanCapacity(length));
        const std::uint32_t count = RC_PlanFirRuns(c.taps.data(), length, runs.data());
        ASSERT_GE(count, 1u) << c.what;
        ASSERT_LE(count, runs.size()) << c.what;
        if (c.runs != 0) {
            EXPECT_EQ(count, c.runs) << c.what;
        }
        std::uint32_t at = 0;
        for (std::uint32_t r = 0; r < count; ++r) {
            const RC_FirRun& run = runs[r];
            EXPECT_EQ(run.begin, at) << c.what;
            EXPECT_EQ(run.begin % 16, 0u) << c.what;
            EXPECT_GT(run.end, run.begin) << c.what;
            if (!run.wide) {
                EXPECT_LE(largest(lanes(c.taps, run.begin, run.end)) * 32768, std::int64_t{2147483647}) << c.what;
                // Fewest runs: the next narrow run's first block would not have fitted.
                if (r + 1 < count && !runs[r + 1].wide) {
                    const std::uint32_t next = std::min(run.end + 16, length);
                    EXPECT_GT(largest(lanes(c.taps, run.begin, next)), kRC_FirNarrowRunLimit) << c.what;
                }
            } else {
                EXPECT_GT(largest(lanes(c.taps, run.begin, run.end)), kRC_FirNarrowRunLimit) << c.what;
            }
            at = run.end;
        }
        EXPECT_EQ(at, length) << c.what;
    }
}

TEST(FirKernels, SumsWrapInsteadOfSaturating) {
    AlignedTaps taps(std::vector<std::int16_t>(4, -32768));
    const std::vector<std::int16_t> window(64, -32768);
    // Four products of 2^30 sum to 2^32: the 32-bit sum wraps to 0 in both routines.
    std::vector<RC_FirKernel32> k32{RC_FirKernel32Scalar};
    std::vector<RC_FirKernel16> k16{RC_FirKernel16Scalar};
    std::vector<RC_FirKernel16Saturating> k16Saturating{RC_FirKernel16SaturatingScalar};
    for (const VectorKernels& v : Vectors()) {
        k32.push_back(v.k32);
        k16.push_back(v.k16);
        k16Saturating.push_back(v.k16Saturating);
    }
    for (auto kernel : k32) {
        std::int32_t out = 1;
        kernel(taps.data, 4, window.data(), 1, 1, &out);
        EXPECT_EQ(out, 0);
    }
    // Two products: 2^31 wraps to -2^31; times two wraps to 0; shifted by 15 gives -65536,
    // whose low 16 bits are 0.
    for (auto kernel : k16) {
        std::int16_t out = 1;
        kernel(taps.data, 2, window.data(), 1, 1, &out);
        EXPECT_EQ(out, 0);
    }
    PlannedTaps planned(std::vector<std::int16_t>{32767, 32767});
    const AlignedTaps& one = planned.taps;
    const std::vector<std::int16_t> full(64, 32767);
    for (auto kernel : k16) {
        std::int16_t out = 0;
        kernel(one.data, 2, full.data(), 1, 1, &out);
        EXPECT_EQ(out, -4) << "65532 does not fit 16 bits and wraps";
    }
    // The saturating form holds the same sums at full scale, with the sign kept.
    const std::vector<std::int16_t> negative(64, -32767);
    for (auto kernel : k16Saturating) {
        std::int16_t out = 0;
        kernel(one.data, planned.plan, full.data(), 1, 1, &out);
        EXPECT_EQ(out, 32767);
        kernel(one.data, planned.plan, negative.data(), 1, 1, &out);
        EXPECT_EQ(out, -32767);
    }
}

// The saturating forms give the exact sum, held to full scale, for any taps: a loud signal clips
// instead of wrapping round. Designed filters' taps have magnitudes summing to 2 to 3.5 (Q15
// units: the post-mixer low-pass 70,131, the Hilbert 126,162), past the 65,535 that one 32-bit
// sum of full-scale samples can take: their sums are formed lane by lane. Larger taps split into
// runs, and a user's full-scale taps take wide runs. Every routine agrees with a 64-bit reference
// formed here.
TEST(FirKernels, SaturatingRoutinesHoldTheExactSumAtFullScale) {
    struct Saturating {
        RC_FirKernel16Saturating k16;
        RC_FirKernel32Saturating k32;
    };
    std::vector<Saturating> kernels{{RC_FirKernel16SaturatingScalar, RC_FirKernel32SaturatingScalar}};
    for (RC_Routine routine : dsptest::VectorRoutines())
        kernels.push_back({RC_SelectFirKernel16Saturating(routine), RC_SelectFirKernel32Saturating(routine)});
    EXPECT_EQ(RC_SelectFirKernel32Saturating(RC_Routine::kScalar), RC_FirKernel32SaturatingScalar);

    const struct {
        const char* what;
        std::int16_t tapLimit; // taps drawn from -limit..limit
        std::uint32_t length;
    } cases[] = {{"magnitudes summing below 2", 1200, 48}, {"magnitudes summing far beyond 2", 30000, 48},
                 {"one tap at full scale", 32767, 1}, {"long and gaining", 3000, 300},
                 {"the size of a designed filter", 900, 255}};
    const std::vector<std::int16_t> history = FullScaleSamples(2048, 3, 64);
    for (const auto& c : cases) {
        PlannedTaps planned(RandomSamples(c.length, 40 + c.length, -c.tapLimit, c.tapLimit));
        const std::int16_t* taps = planned.taps.data;
        constexpr std::uint32_t kOutputs = 500, kStep = 3;
        std::vector<std::int16_t> want16(kOutputs);
        std::vector<std::int32_t> want32(kOutputs);
        for (std::uint32_t i = 0; i < kOutputs; ++i) {
            std::int64_t sum = 0;
            for (std::uint32_t k = 0; k < c.length; ++k) sum += std::int64_t{taps[k]} * history[i * kStep + k];
            want16[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(sum >> 15, -32767, 32767));
            want32[i] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum * 2, -2147483647, 2147483647));
        }
        for (const Saturating& k : kernels) {
            std::vector<std::int16_t> got16(kOutputs);
            std::vector<std::int32_t> got32(kOutputs);
            k.k16(taps, planned.plan, history.data(), kOutputs, kStep, got16.data());
            k.k32(taps, planned.plan, history.data(), kOutputs, kStep, got32.data());
            EXPECT_EQ(got16, want16) << c.what;
            EXPECT_EQ(got32, want32) << c.what;
        }
    }
    // Four products of 2^30, whose 32-bit sum wraps to 0, are held at full scale.
    PlannedTaps negative(std::vector<std::int16_t>(4, -32768));
    const std::vector<std::int16_t> window(64, -32768);
    for (const Saturating& k : kernels) {
        std::int32_t out = 0;
        k.k32(negative.taps.data, negative.plan, window.data(), 1, 1, &out);
        EXPECT_EQ(out, 2147483647);
    }
}

template <typename Filter>
void ExpectRoutinesAgree(RC_Routine routine, std::uint32_t length, std::uint32_t block, std::uint32_t stride,
                         std::uint32_t step, bool saturating = false) {
    Filter scalar(RC_Routine::kScalar);
    Filter vector(routine);
    scalar.SetSaturating(saturating);
    vector.SetSaturating(saturating);
    const std::vector<std::int16_t> taps = RandomSamples(length, length, -20000, 20000);
    std::vector<double> values(length);
    for (std::uint32_t k = 0; k < length; ++k) {
        values[k] = taps[k] / 32767.0;
    }
    for (Filter* f : {&scalar, &vector}) {
        f->SetBlockSize(block);
        f->LoadTaps(values.data(), length);
    }
    // Saturating filters meet full-scale stretches that take their sums past full scale.
    const std::vector<std::int16_t> input =
        saturating ? FullScaleSamples(3000 * stride + 1, 5 + length, 300) : RandomSamples(3000 * stride + 1, 5 + length);
    using Out = std::remove_pointer_t<decltype(scalar.Output())>;
    std::vector<Out> a(3000), b(3000);
    // Starting one sample in puts the interleaved input on an odd address.
    const std::uint32_t na = scalar.FilterStrided(a.data(), input.data() + 1, 3000 * stride, stride, step);
    const std::uint32_t nb = vector.FilterStrided(b.data(), input.data() + 1, 3000 * stride, stride, step);
    ASSERT_EQ(na, nb);
    ASSERT_EQ(na, 3000 / step);
    ASSERT_EQ(a, b) << "routine " << int(routine) << " length " << length << " block " << block << " stride "
                    << stride << " step " << step;
}

TEST(FirKernels, FiltersGiveTheSameOutputWithEitherRoutine) {
    for (RC_Routine routine : dsptest::VectorRoutines()) {
        for (std::uint32_t length : {3u, 31u, 33u, 127u, 255u, 511u}) {
            for (std::uint32_t block : {1u, 7u, 64u, 1024u}) {
                ExpectRoutinesAgree<RC_FirFilter16>(routine, length, block, 2, 1);
                ExpectRoutinesAgree<RC_FirFilter16>(routine, length, block, 1, 1, true);
                ExpectRoutinesAgree<RC_FirFilter32>(routine, length, block, 1, block >= 3 ? 3 : 1);
                ExpectRoutinesAgree<RC_FirFilter32>(routine, length, block, 2, block >= 3 ? 3 : 1, true);
            }
        }
    }
}

} // namespace
