// RC_Demodulator: construction and settings. The per-block chain is in RC_DemodulatorProcess.cpp.

#include "demod/dsp/RC_Demodulator.h"

#include "demod/dsp/FixedPoint.h"
#include "demod/dsp/RC_Heap.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Every AGC starts from these values, and the constructor then gives the output AGC its own
// reference.
RC_Agc DefaultAgc() { return RC_Agc{1.0, 30000.0, 0.0001, 0.0001, 200.0, 30000.0, 44100.0}; }

constexpr float kNoiseCutoff = 5000.0f;
// Lowest rate that SetSampleRate and LoadFilters accept.
constexpr std::uint32_t kMinimumRate = 4;

} // namespace

RC_Demodulator::RC_Demodulator(RC_Routine routine)
    : postI_(routine), postQ_(routine), hilbert_(routine), noise_(routine), audioL_(routine),
      audioR_(routine), phaseSteps_(RC_SelectPhaseKernel(routine)) {
    fmAgc = DefaultAgc();
    ifAgc = DefaultAgc();
    outputAgc = DefaultAgc();
    outputAgc.reference = 600000000.0;
    postI_.SetType(kRC_FirLowPass);
    postQ_.SetType(kRC_FirLowPass);
    hilbert_.SetType(kRC_FirHilbert);
    noise_.SetType(kRC_FirHighPass);
    noise_.SetLowCutoff(kNoiseCutoff);
    audioL_.SetType(kRC_FirLowPass);
    audioR_.SetType(kRC_FirLowPass);
    // A strong station or a loud setting takes a filter's sum past full scale: it is held there
    // (the tone clips) instead of wrapping round to the other sign (the tone turns to noise).
    postI_.SetSaturating(true);
    postQ_.SetSaturating(true);
    hilbert_.SetSaturating(true);
    noise_.SetSaturating(true);
    audioL_.SetSaturating(true);
    audioR_.SetSaturating(true);
    SetAudioPassband(0.0f, 3000.0f);
    SetBlockSize(1024, true);
    // The delay follows half the Hilbert filter's length; SetHilbertLength and LoadFilters reset
    // it the same way.
    delay_.SetDelay(hilbert_.Length() / 2);
    loopPhase = 0.0;
    loopFrequency = 0.0;
    loopError = 0.0;
    UpdateFilters();
    // Forcing the call builds the oscillator table and sets every filter and AGC rate even if the
    // rate already reads 44100.
    SetSampleRate(44100, true);
}

RC_Demodulator::~RC_Demodulator() {
    // work_ holds the block buffers and oscillator_ the table; both are released here.
    RC_Free(work_);
    RC_Free(oscillator_);
}

void RC_Demodulator::SetSampleRate(std::uint32_t fs, bool force) {
    if (fs < kMinimumRate) {
        fs = kMinimumRate; // the oscillator table needs an entry for every step the mixer takes
    }
    // The clamp comes first, so fs 2 is treated as 4 before the comparison.
    if (!force && fs == SampleRate()) {
        return;
    }
    if (!BuildOscillator(fs)) {
        return; // keeps the old rate and table
    }
    // Only the post-mixer filters run at the input rate; ApplyRates sets the slower ones.
    postI_.SetSampleRate(static_cast<float>(fs));
    postQ_.SetSampleRate(static_cast<float>(fs));
    ApplyRates();
}

bool RC_Demodulator::BuildOscillator(std::uint32_t fs) {
    void* table = oscillator_;
    // table is passed by reference and stored into oscillator_ only once the growth succeeds.
    if (!RC_GrowBlock(table, oscillatorCapacity_, std::size_t{fs} * sizeof(OscillatorEntry))) {
        return false;
    }
    oscillator_ = static_cast<OscillatorEntry*>(table);
    for (std::uint32_t k = 0; k < fs; ++k) {
        // Entry k is the cosine and negated sine of 2πk/fs, one full turn over the table; with fs
        // 8, entry 2 is about (0, -1).
        const double angle = 2.0 * std::numbers::pi * k / fs;
        oscillator_[k] = {static_cast<float>(std::cos(angle)), static_cast<float>(-std::sin(angle))};
    }
    // Both indices point into the table and must stay below fs, so the oscillator restarts and a
    // tone index past the new end wraps to 0.
    oscillatorIndex_ = 0;
    if (toneIndex_ >= fs) {
        toneIndex_ = 0;
    }
    return true;
}

void RC_Demodulator::ApplyRates() {
    const std::uint32_t fs = SampleRate();
    // Integer division: fs 48000 with decimation 4 and interpolation 2 gives 12000 and 24000, and
    // 44100 / 8 truncates to 5512.
    const std::uint32_t channelRate = fs / decimation_;
    const std::uint32_t audioRate = channelRate * interpolation_;
    noise_.SetSampleRate(static_cast<float>(channelRate));
    audioL_.SetSampleRate(static_cast<float>(audioRate));
    audioR_.SetSampleRate(static_cast<float>(audioRate));
    ApplyAgcRates();
}

void RC_Demodulator::ApplyAgcRates() {
    const std::uint32_t fs = SampleRate();
    const std::uint32_t channelRate = fs / decimation_;
    // LoadFilters calls only this, since loaded filters carry their own rates.
    fmAgc.sampleRate = fs;
    ifAgc.sampleRate = channelRate;
    outputAgc.sampleRate = channelRate * interpolation_;
}

void RC_Demodulator::SetBlockSize(std::uint32_t n, bool force) {
    if (n < 1) {
        n = 1;
    }
    if (!force && n == blockSize_) {
        return;
    }
    // The int16 input block, then on 64-byte boundaries the int32 detector block and the
    // right-hand path of independent sidebands.
    const std::size_t inputBytes = (std::size_t{n} * sizeof(std::int16_t) + 63) / 64 * 64;
    const std::size_t blockBytes = (std::size_t{n} * sizeof(std::int32_t) + 63) / 64 * 64;
    void* grown = RC_Realloc(work_, inputBytes + 2 * blockBytes);
    // On failure, the buffer, pointers, block size and filter sizes all stay as they were.
    if (grown == nullptr) {
        return;
    }
    work_ = grown;
    blockSize_ = n;
    detector_ = reinterpret_cast<std::int32_t*>(static_cast<std::byte*>(work_) + inputBytes);
    rightPath_ = reinterpret_cast<std::int32_t*>(static_cast<std::byte*>(work_) + inputBytes + blockBytes);
    // This division truncates too: n 1000 with decimation 3 gives 333, and the audio filters take
    // that times the interpolation factor.
    const std::uint32_t channelBlock = n / decimation_;
    postI_.SetBlockSize(n);
    postQ_.SetBlockSize(n);
    hilbert_.SetBlockSize(channelBlock);
    delay_.SetBlockSize(channelBlock);
    noise_.SetBlockSize(channelBlock);
    audioL_.SetBlockSize(channelBlock * interpolation_);
    audioR_.SetBlockSize(channelBlock * interpolation_);
    audioL_.SetZeroStuffing(interpolation_);
    audioR_.SetZeroStuffing(interpolation_);
}

// ChangeFactor never sets a factor below 1, which the divisions in SetBlockSize and ApplyRates
// rely on. A change forces both setters to recompute every size and rate, and it returns false
// when nothing changed.
bool RC_Demodulator::ChangeFactor(std::uint32_t& factor, std::uint32_t value) {
    value = value < 1 ? 1 : value;
    if (value == factor) {
        return false;
    }
    factor = value;
    SetBlockSize(blockSize_, true);
    SetSampleRate(SampleRate(), true);
    return true;
}

void RC_Demodulator::SetDecimation(std::uint32_t d) { ChangeFactor(decimation_, d); }

void RC_Demodulator::SetOutputDivisor(std::uint32_t v) { ChangeFactor(outputDivisor_, v); }

void RC_Demodulator::SetInterpolation(std::uint32_t u) {
    if (!ChangeFactor(interpolation_, u)) {
        return;
    }
    u = interpolation_;
    // With loaded taps the gain is only stored. In CW the audio filters keep the unit gain
    // UpdateFilters gives them. Otherwise the gain follows U.
    if (customTaps_) {
        audioL_.StoreGain(static_cast<float>(u));
        audioR_.StoreGain(static_cast<float>(u));
    } else if (kind != kRC_KindCw) {
        audioL_.SetGain(static_cast<float>(u));
        audioR_.SetGain(static_cast<float>(u));
    }
}

void RC_Demodulator::UpdateFilters() {
    postI_.SetHighCutoff(halfBandwidth);
    postQ_.SetHighCutoff(halfBandwidth);
    const float b = halfBandwidth;
    // CW uses a band-pass around the tone at unit gain: tone 700 with half-bandwidth 250 passes
    // 450 to 950.
    if (kind == kRC_KindCw) {
        for (RC_FirFilter32* f : {&audioL_, &audioR_}) {
            f->SetType(kRC_FirBandPass);
            f->SetGain(1.0f);
        }
        SetAudioPassband(static_cast<float>(tone) - b, static_cast<float>(tone) + b);
        return;
    }
    for (RC_FirFilter32* f : {&audioL_, &audioR_}) {
        f->SetType(kRC_FirLowPass);
        f->SetGain(static_cast<float>(interpolation_));
    }
    // Single sidebands pass up to twice the half-bandwidth, and other kinds up to the
    // half-bandwidth, so 1500 gives 3000 or 1500.
    const bool sideband = kind == kRC_KindLsb || kind == kRC_KindUsb;
    SetAudioPassband(0.0f, sideband ? 2.0f * b : b);
}

void RC_Demodulator::SetAudioPassband(float low, float high) {
    // Loaded taps stay in place, and only the left filter records the cutoffs.
    if (customTaps_) {
        audioL_.StoreCutoffs(low, high);
        return;
    }
    for (RC_FirFilter32* f : {&audioL_, &audioR_}) {
        f->StoreCutoffs(0.0f, 0.0f);
        f->SetLowCutoff(low);
        f->SetHighCutoff(high);
    }
}

void RC_Demodulator::SetAudioFilterLength(std::uint32_t n) {
    audioL_.SetLength(n);
    audioR_.SetLength(n);
}

void RC_Demodulator::SetPostMixerFilterLength(std::uint32_t n) {
    postI_.SetLength(n);
    postQ_.SetLength(n);
}

void RC_Demodulator::SetHilbertLength(std::uint32_t n) {
    hilbert_.SetLength(n);
    // Uses the length the filter took rather than n, like the other places that set the delay.
    delay_.SetDelay(hilbert_.Length() / 2);
}

void RC_Demodulator::SetAudioFilterTaps(const std::int16_t* taps) {
    if (taps == nullptr) {
        customTaps_ = false;
        UpdateFilters();
        return;
    }
    customTaps_ = true;
    // The first (left length) taps of both filters are scaled by the gain of the zero-stuffed
    // interpolation, U; a shorter right filter is scaled over its own taps only. A product
    // beyond the 16-bit range is held at full scale: a tap of 0.5 or more at U = 2 would
    // otherwise flip its sign and turn a low-pass into a high-pass.
    const std::uint32_t scaled = audioL_.Length();
    for (RC_FirFilter32* f : {&audioL_, &audioR_}) {
        const std::uint32_t length = f->Length();
        auto* t = RC_AllocArray<std::int16_t>(length);
        if (t == nullptr) {
            f->LoadQ15Taps(taps); // unscaled, as loaded before the scaling could be had
            continue;
        }
        const std::uint32_t count = scaled < length ? scaled : length;
        for (std::uint32_t k = 0; k < length; ++k) {
            t[k] = k < count ? RC_SaturateTo16(static_cast<double>(taps[k]) * interpolation_) : taps[k];
        }
        f->LoadQ15Taps(t);
        RC_Free(t);
    }
}

void RC_Demodulator::CopyFilters(RC_DemodulatorFilters& out) const {
    out.customTaps = customTaps_;
    // && stops at the first failed copy, leaving later slots untouched and valid false.
    out.valid = out.filters[0].CopyFrom(postI_) && out.filters[1].CopyFrom(postQ_) &&
                out.filters[2].CopyFrom(hilbert_) && out.filters[3].CopyFrom(noise_) &&
                out.filters[4].CopyFrom(audioL_) && out.filters[5].CopyFrom(audioR_);
}

void RC_Demodulator::LoadFilters(const RC_DemodulatorFilters& in) {
    if (!in.valid) {
        return;
    }
    // The post-mixer filters run at the input rate, which the oscillator's table spans.
    const auto fs = static_cast<std::uint32_t>(in.filters[0].sampleRate);
    // The rate is checked and the table rebuilt before any filter loads, so a failure changes
    // nothing.
    if (fs != SampleRate() && (fs < kMinimumRate || !BuildOscillator(fs))) {
        return;
    }
    in.filters[0].LoadInto(postI_);
    in.filters[1].LoadInto(postQ_);
    in.filters[2].LoadInto(hilbert_);
    in.filters[3].LoadInto(noise_);
    in.filters[4].LoadInto(audioL_);
    in.filters[5].LoadInto(audioR_);
    customTaps_ = in.customTaps;
    delay_.SetDelay(hilbert_.Length() / 2);
    ApplyAgcRates();
}

void* RC_Demodulator::GetTapBuffer(int index) {
    // Index 0 is the start of work_, the int16 input block; any index outside 0 to 8 returns null.
    switch (index) {
    case 0: return work_;
    case 1: return postI_.WritePosition();
    case 2: return postQ_.WritePosition();
    case 3: return postI_.Output();
    case 4: return postQ_.Output();
    case 5: return hilbert_.Output();
    case 6: return delay_.Output();
    case 7: return audioL_.WritePosition();
    case 8: return audioL_.Output();
    default: return nullptr;
    }
}
