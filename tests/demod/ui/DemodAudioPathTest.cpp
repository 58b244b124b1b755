// The demodulator window's audio path on a sound card of files: IF blocks to the host, audio from
// the demodulator to the host and on to the speakers as the host left it, silence and fade-in,
// the clip watch, the squelch report without secondary types, and the noise measure.

#include "demod/ui/DemodWindow.h"
#include "demod/ui/ModeTable.h"
#include "demod/ui/windows/RC_FilterView.h"
#include "demod/dsp/RC_DcsDecoder.h"
#include "tests/demod/dsp/SignalTestKit.h"
#include "tests/demod/ui/DemodTestKit.h"
#include "tests/demod/ui/toolkit/ToolkitTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace demod_test;
using toolkit_test::Pump;

// The same receiver number is given to the window's constructor and as the first argument of every
// Notify below.
constexpr std::uint32_t kReceiver = 9;
constexpr int kBlocks = 8; // fewer than the 32 output buffers: no block finds none free
// Frames per block: each block is handed over as 4 * kFrames bytes, since a stereo frame of two
// 16-bit samples takes 4 bytes, so 1024 frames make 4096 bytes.
constexpr int kFrames = 1024;

// Stereo frames: the left channel a constant, the right channel the IF under test.
std::vector<std::int16_t> Frames(const std::function<std::int16_t(int)>& right, int frames = kBlocks * kFrames) {
    // Interleaved left then right, two samples per frame; the count is widened to size_t before
    // doubling so the product is formed in the vector's size type.
    std::vector<std::int16_t> v(2 * static_cast<std::size_t>(frames));
    for (int k = 0; k < frames; ++k) {
        // The left channel holds a fixed 1111 so that a path reading the wrong channel would show
        // that value instead of the IF samples the tests compare.
        v[2 * k] = 1111;
        v[2 * k + 1] = right(k);
    }
    return v;
}

// A 12000 Hz tone at 48000 Hz is a quarter of the rate, so samples repeat every four: k = 0, 1, 2,
// 3 give 0, 8000, 0 and -8000, since sin(pi) times 8000 truncates to 0. The offset-carrier helper
// below puts the IF centre at this same 12000 Hz.
std::int16_t Tone(int k) { return static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 12000.0 * k / 48000.0)); }

// What the speakers played, buffer by buffer, as the audio object reports it.
struct Speakers {
    // Guards samples and buffers, which the audio object's thread writes and the test thread
    // reads.
    std::mutex mutex;
    std::condition_variable played;
    // Interleaved stereo samples of every played buffer, in the order they were reported.
    std::vector<std::int16_t> samples;
    int buffers = 0;
    // The length arrives in bytes, so length / 2 samples are appended; the notify comes after the
    // lock is released, so a woken waiter can take the mutex at once.
    static void OnPlayed(void* user, RC_AudioWave*, void* data, std::uint32_t length) {
        auto* self = static_cast<Speakers*>(user);
        {
            std::lock_guard<std::mutex> hold(self->mutex);
            const auto* p = static_cast<const std::int16_t*>(data);
            self->samples.insert(self->samples.end(), p, p + length / 2);
            ++self->buffers;
        }
        self->played.notify_all();
    }
    // The buffer count is cumulative, so callers pass running totals; it returns false after 20
    // seconds without enough buffers, which the tests turn into failed assertions instead of a
    // hang.
    bool WaitFor(int count) {
        std::unique_lock<std::mutex> hold(mutex);
        return played.wait_for(hold, std::chrono::seconds(20), [&] { return buffers >= count; });
    }
};

// The sound card's own input is empty: the test hands each block to the path itself, as the
// audio thread would, so every block is seen.
class DemodAudioPathTest : public ::testing::Test {
protected:
    DemodAudioPathTest() {
        // Clears the shared fake API and the host's recorded calls and settings, so no test sees
        // another's traffic.
        ResetApi();
        ResetHost();
    }
    ~DemodAudioPathTest() override {
        // The window goes first, while the clock and rig members it may use still exist (members
        // are destroyed after this body); Pump then handles what the teardown queued.
        delete window_;
        Pump();
    }
    // The speakers' callback is installed only once the window has started, so speakers_ counts
    // buffers played from then on.
    void Start() {
        auto caps = Caps();
        window_ = new DemodWindow(kReceiver, caps.data(), &HostCallbackFn, &mask_, DemodWindow::kPci, FAKE_API_PATH);
        ASSERT_TRUE(window_->Started());
        window_->Wave().SetOutputCallback(&Speakers::OnPlayed, &speakers_);
    }
    // Walks the input in whole blocks of 2 * kFrames samples and drops any partial tail: 8192
    // frames give eight calls.
    void Feed(const std::vector<std::int16_t>& frames) {
        for (std::size_t at = 0; at + 2 * kFrames <= frames.size(); at += 2 * kFrames)
            window_->OnAudioBlock(frames.data() + at, 4 * kFrames);
    }

    // Declared before scoped_, which takes it in its initializer, and before rig_ and window_, so
    // the fake clock outlives everything that reads it.
    plat::sys::FakeClock clock_;
    plat::sys::ScopedClock scoped_{clock_};
    AudioRig rig_;
    Speakers speakers_;
    // Passed to the window by address, so it must live as long as the window does.
    std::uint32_t mask_ = 0;
    DemodWindow* window_ = nullptr;
};

TEST_F(DemodAudioPathTest, EveryIfBlockReachesTheHostFromTheSelectedChannel) {
    const auto input = Frames(&Tone);
    Start();
    Feed(input);
    // The second argument picks the kind of audio block; kind 0 is checked here against the raw
    // right-channel IF.
    const auto blocks = Host().Of(KVR_CMD_AUDIO_BLOCK, 0);
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(kBlocks));
    for (int b = 0; b < kBlocks; ++b) {
        const HostCall& c = blocks[b];
        // For 1024 frames cbData must be 2067: the 16-byte header of four 32-bit fields plus 2048
        // sample bytes, plus three bytes beyond them.
        ASSERT_EQ(c.cbData, 2u * kFrames + 19);
        EXPECT_EQ(c.Field(0), 48000);
        EXPECT_EQ(c.Field(4), 16);
        EXPECT_EQ(c.Field(8), 1);
        EXPECT_EQ(c.Field(12), kFrames);
        for (int k : {0, 1, kFrames - 1}) {
            std::int16_t v;
            std::memcpy(&v, c.data.data() + 16 + 2 * k, 2);
            // Sample k of block b is frame b * kFrames + k, whose right channel sits at the odd
            // index 2 * frame + 1 of the input.
            EXPECT_EQ(v, input[2 * (b * kFrames + k) + 1]) << "block " << b << " sample " << k;
        }
    }
    EXPECT_EQ(Host().Of(KVR_CMD_AUDIO_BLOCK, 1).size(), static_cast<std::size_t>(kBlocks)) << "mixed-down I/Q";
    const auto channel = Host().Of(KVR_CMD_AUDIO_BLOCK, 2);
    ASSERT_EQ(channel.size(), static_cast<std::size_t>(kBlocks));
    // Decimated by two: 24000 Hz, 32-bit samples and 512 frames per block.
    EXPECT_EQ(channel[0].Field(0), 24000) << "channel I/Q at the decimated rate";
    EXPECT_EQ(channel[0].Field(4), 32);
    EXPECT_EQ(channel[0].Field(12), kFrames / 2);
}

TEST_F(DemodAudioPathTest, TheSpeakersPlayWhatTheHostLeftInTheAudioBlock) {
    // The hook acts as the host, which may rewrite the audio block (kind 3) in place: it reads the
    // frame count at offset 12 and writes a ramp 0, 1, 2, ... so the played positions can be
    // traced.
    Host().onAudioBlock = [](std::uint32_t kind, void* block, std::uint32_t) {
        if (kind != 3) return;
        std::uint32_t n;
        std::memcpy(&n, static_cast<unsigned char*>(block) + 12, 4);
        auto* samples = reinterpret_cast<std::int16_t*>(static_cast<unsigned char*>(block) + 16);
        for (std::uint32_t k = 0; k < n; ++k) samples[k] = static_cast<std::int16_t>(k);
    };
    Start();
    Feed(Frames(&Tone));
    const auto audio = Host().Of(KVR_CMD_AUDIO_BLOCK, 3);
    ASSERT_EQ(audio.size(), static_cast<std::size_t>(kBlocks));
    EXPECT_EQ(audio[0].Field(0), 48000);
    EXPECT_EQ(audio[0].Field(8), 1) << "mono outside ISB";
    EXPECT_EQ(audio[0].Field(12), kFrames);
    EXPECT_EQ(audio[0].cbData, 2u * kFrames + 19);
    // Playback runs on the audio object's thread, so all eight buffers are awaited before the
    // samples are read under the lock.
    ASSERT_TRUE(speakers_.WaitFor(kBlocks));
    std::lock_guard<std::mutex> hold(speakers_.mutex);
    for (int k : {0, 1, 500, kFrames - 1}) {
        // Mono sample k lands at indexes 2k and 2k + 1 of the played stereo stream.
        EXPECT_EQ(speakers_.samples[2 * k], k);
        EXPECT_EQ(speakers_.samples[2 * k + 1], k) << "both channels carry the mono sample";
    }
}

TEST_F(DemodAudioPathTest, SilenceWhenMutedSquelchedOrScanning) {
    const struct {
        const char* what;
        std::uint32_t code;
    } cases[] = {{"mute", KVR_NOTIFY_MUTE}, {"squelched", KVR_NOTIFY_SQUELCHED}, {"scan", KVR_NOTIFY_SCAN_MODE}};
    // The host fills the audio block with 0x11 bytes, so only silencing done after the host can
    // make the speakers play zeros.
    Host().onAudioBlock = [](std::uint32_t kind, void* block, std::uint32_t) {
        if (kind == 3) std::memset(static_cast<unsigned char*>(block) + 16, 0x11, 2 * kFrames);
    };
    Start();
    int played = 0;
    for (const auto& c : cases) {
        // Value 1 turns the state on for this case and the Notify at the end of the loop turns it
        // off again, so each case starts from normal play.
        window_->Notify(kReceiver, c.code, 1, 0, nullptr);
        Host().Clear();
        Feed(Frames(&Tone, kFrames));
        // Buffers are counted across the cases, so the wait target grows by one per case.
        ASSERT_TRUE(speakers_.WaitFor(++played));
        {
            std::lock_guard<std::mutex> hold(speakers_.mutex);
            EXPECT_TRUE(std::all_of(speakers_.samples.begin(), speakers_.samples.end(), [](std::int16_t v) { return v == 0; }))
                << c.what;
            // Emptied so the next case checks only its own block.
            speakers_.samples.clear();
        }
        // Host().Clear() above leaves only this case's calls: mute and squelch still send the IF
        // block, a scan hold does not.
        EXPECT_EQ(Host().Of(KVR_CMD_AUDIO_BLOCK, 0).empty(), c.code == KVR_NOTIFY_SCAN_MODE)
            << c.what << ": only a scan hold skips the block";
        window_->Notify(kReceiver, c.code, 0, 0, nullptr);
    }
}

TEST_F(DemodAudioPathTest, AfterAScanHoldTheLevelRisesOverFiftyBlocks) {
    // Every audio block the host leaves holds a constant 1000, so the first sample of each played
    // buffer shows the fade-in factor alone.
    Host().onAudioBlock = [](std::uint32_t kind, void* block, std::uint32_t) {
        if (kind != 3) return;
        auto* samples = reinterpret_cast<std::int16_t*>(static_cast<unsigned char*>(block) + 16);
        std::fill(samples, samples + kFrames, std::int16_t{1000});
    };
    Start();
    window_->Notify(kReceiver, KVR_NOTIFY_SCAN_MODE, 1, 0, nullptr);
    Feed(Frames(&Tone, kFrames));
    window_->Notify(kReceiver, KVR_NOTIFY_SCAN_MODE, 0, 0, nullptr);
    // 30 blocks after the held one make 31 buffers in all.
    for (int b = 0; b < 30; ++b) Feed(Frames(&Tone, kFrames)); // stays below the 32 output buffers
    ASSERT_TRUE(speakers_.WaitFor(31));
    std::lock_guard<std::mutex> hold(speakers_.mutex);
    // Each buffer holds kFrames stereo frames, so buffer b starts at sample 2 * kFrames * b.
    auto first = [&](int buffer) { return speakers_.samples[2 * kFrames * buffer]; };
    EXPECT_EQ(first(0), 0) << "the held block is silent";
    EXPECT_EQ(first(1), 0) << "and so is the first block after the hold";
    // Integer ramp 1000 * (b - 1) / 50: buffer 2 starts at 20, buffer 11 at 200, buffer 30 at 580.
    for (int b = 2; b < 31; ++b) EXPECT_EQ(first(b), 1000 * (b - 1) / 50) << b;
}

TEST_F(DemodAudioPathTest, ClipWatchLightsOnlyBeyond32000) {
    Start();
    const struct {
        std::int16_t peak;
        bool clip;
    } cases[] = {{32000, false}, {-32000, false}, {32001, true}, {-32001, true}, {0, false}};
    int played = 0;
    for (const auto& c : cases) {
        // One nonzero right-channel sample at frame 700; the flag is read right after each block,
        // and the final case of 0 following a clip expects it cleared again.
        Feed(Frames([&](int k) { return k == 700 ? c.peak : std::int16_t{0}; }, kFrames));
        EXPECT_EQ(window_->ClipFlag(), c.clip) << c.peak;
        // Waiting for each buffer paces feeding to playback.
        ASSERT_TRUE(speakers_.WaitFor(++played));
    }
}

TEST_F(DemodAudioPathTest, WithoutSecondaryTypesAnOpenReportFollowsEachHandledOne) {
    Start();
    Feed(Frames(&Tone, 3 * kFrames));
    // Handles the report queued for the first batch; its other blocks queue none while that report
    // waits.
    Pump();
    Feed(Frames(&Tone, 2 * kFrames));
    Pump();
    const auto reports = Host().Of(KVR_CMD_SQUELCHED_INFO);
    ASSERT_EQ(reports.size(), 2u) << "one report per batch: the second block waits for the first to be handled";
    for (const HostCall& r : reports) {
        EXPECT_EQ(r.dwParam, 0u);
        // 28 bytes are seven 32-bit fields, the shape of the seven-entry record StartFm sends;
        // Reports below reads offsets 4, 8 and 24 of it.
        EXPECT_EQ(r.cbData, 28u);
    }
    EXPECT_EQ(window_->ReportPending(), 0);
}

TEST_F(DemodAudioPathTest, PowerOffDropsTheBlock) {
    Start();
    // Value 0 turns the power off; then not one audio block of any kind reaches the host.
    window_->Notify(kReceiver, KVR_NOTIFY_POWER, 0, 0, nullptr);
    Feed(Frames(&Tone, kFrames));
    EXPECT_TRUE(Host().Of(KVR_CMD_AUDIO_BLOCK).empty());
}

TEST(DemodNoiseMeasureTest, ACleanCarrierMeasuresNearZeroAndNoiseLarge) {
    constexpr int n = 512;
    std::vector<std::int32_t> ci(n), cq(n), ni(n), nq(n);
    std::uint32_t seed = 1;
    // A fixed-seed linear congruential generator makes the noisy input repeatable; seed >> 16 lies
    // in 0..65535, so the result spans -32768..32767.
    auto noise = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int32_t>(seed >> 16) - 32768;
    };
    for (int k = 0; k < n; ++k) {
        // A constant-magnitude phasor of 1e6 turning at 300 Hz, whose steady steps keep the
        // measure under 1e-4.
        ci[k] = static_cast<std::int32_t>(1e6 * std::cos(2 * M_PI * 300.0 * k / 24000.0));
        cq[k] = static_cast<std::int32_t>(1e6 * std::sin(2 * M_PI * 300.0 * k / 24000.0));
        ni[k] = noise();
        nq[k] = noise();
    }
    const float clean = DemodWindow::NoiseMeasure(ci.data(), cq.data(), n, 24000.0);
    const float noisy = DemodWindow::NoiseMeasure(ni.data(), nq.data(), n, 24000.0);
    EXPECT_LT(clean, 1e-4f);
    EXPECT_GT(noisy, 0.01f);
    EXPECT_EQ(DemodWindow::NoiseMeasure(ci.data(), cq.data(), 1, 24000.0), 0.0f) << "one sample has no step";
}

} // namespace

namespace {

// Channels, bits per sample and sample rate of the secondary device under test.
struct SecondaryCase {
    int channels, bits, rate;
};

// Not derived from DemodAudioPathTest, so the test builds its own clock, rig and window.
class DemodSecondaryOutputTest : public ::testing::TestWithParam<SecondaryCase> {};

// What the secondary device played, as bytes.
struct Recorder {
    std::mutex mutex;
    std::condition_variable played;
    std::vector<unsigned char> bytes;
    int buffers = 0;
    // Keeps raw bytes, since the sample format changes from case to case.
    static void OnPlayed(void* user, RC_AudioWave*, void* data, std::uint32_t length) {
        auto* self = static_cast<Recorder*>(user);
        {
            std::lock_guard<std::mutex> hold(self->mutex);
            self->bytes.insert(self->bytes.end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + length);
            ++self->buffers;
        }
        self->played.notify_all();
    }
};

TEST_P(DemodSecondaryOutputTest, CarriesTheAudioInTheDevicesFormat) {
    const SecondaryCase c = GetParam();
    ResetApi();
    Host().Reset();
    // Power on, no scan and no squelch, so audio flows to the outputs from the first block.
    Host().settings = {{KVR_NOTIFY_POWER, 1}, {KVR_NOTIFY_SCAN_MODE, 0}, {KVR_NOTIFY_SQUELCHED, 0}};
    Host().onAudioBlock = [](std::uint32_t kind, void* block, std::uint32_t) {
        if (kind != 3) return;
        auto* samples = reinterpret_cast<std::int16_t*>(static_cast<unsigned char*>(block) + 16);
        // A sawtooth 256 * (k % 100) - 12800 from -12800 to 12544: k = 57 gives 1792; every value
        // is a multiple of 256, so its low byte is zero and the 8-bit form loses nothing.
        for (int k = 0; k < kFrames; ++k) samples[k] = static_cast<std::int16_t>(256 * (k % 100) - 12800);
    };
    plat::sys::FakeClock clock;
    plat::sys::ScopedClock scoped{clock};
    AudioRig rig;
    // A playback device backed by a file in the rig's folder, listed after the default entry and
    // the speakers.
    rig.backend->AddDevice(plat::audio::Direction::Playback, "Headphones", rig.folder.File("phones.wav"));
    std::uint32_t mask = 0;
    auto caps = Caps();
    auto* window = new DemodWindow(kReceiver, caps.data(), &HostCallbackFn, &mask, DemodWindow::kPci, FAKE_API_PATH);
    RC_AudioWave& second = window->SecondaryWave();
    second.SetChannels(c.channels);
    second.SetBitsPerSample(c.bits);
    second.SetSampleRate(static_cast<std::uint32_t>(c.rate));
    second.SetOutBufferSize(8192);
    second.SetOutDevice(2); // the default entry, the speakers, then the headphones
    Recorder recorder;
    second.SetOutputCallback(&Recorder::OnPlayed, &recorder);
    // Start returns 1 when the device opened.
    ASSERT_EQ(second.Start(), 1);
    window->SetSecondaryOutput(2);
    const auto frames = Frames(&Tone, kFrames);
    window->OnAudioBlock(frames.data(), 4 * kFrames);
    {
        std::unique_lock<std::mutex> hold(recorder.mutex);
        ASSERT_TRUE(recorder.played.wait_for(hold, std::chrono::seconds(20), [&] { return recorder.buffers >= 1; }));
        // Bytes per frame: 2 channels of 16 bits make 4, one channel of 8 bits makes 1.
        const int frameBytes = c.channels * c.bits / 8;
        // Frames scale with the rate: 1024 * 24000 / 48000 = 512 at 24000 Hz; the check allows two
        // frames either way.
        const int expectedFrames = kFrames * c.rate / 48000;
        EXPECT_NEAR(static_cast<int>(recorder.bytes.size()) / frameBytes, expectedFrames, 2);
        // Values are compared only at 48000 Hz, where sample k of the block is frame k of the
        // device.
        if (c.rate == 48000) {
            for (int k : {0, 1, 57, kFrames - 1}) {
                const auto v = static_cast<std::int16_t>(256 * (k % 100) - 12800);
                for (int ch = 0; ch < c.channels; ++ch) {
                    if (c.bits == 8) {
                        // 8-bit samples are unsigned: the high byte plus 128, so -12800 becomes
                        // -50 + 128 = 78 and 1792 becomes 135.
                        EXPECT_EQ(recorder.bytes[k * frameBytes + ch], static_cast<unsigned char>((v >> 8) + 128)) << k;
                    } else {
                        std::int16_t got;
                        std::memcpy(&got, &recorder.bytes[k * frameBytes + 2 * ch], 2);
                        EXPECT_EQ(got, v) << k;
                    }
                }
            }
        }
    }
    delete window;
    // No fixture here: the window is deleted and its queued messages handled by hand.
    Pump();
}

INSTANTIATE_TEST_SUITE_P(Formats, DemodSecondaryOutputTest,
                         ::testing::Values(SecondaryCase{1, 16, 48000}, SecondaryCase{2, 16, 48000},
                                           SecondaryCase{1, 8, 48000}, SecondaryCase{2, 8, 48000},
                                           SecondaryCase{1, 16, 24000}));

} // namespace

namespace {

TEST_F(DemodAudioPathTest, AnEmptyBlockQueuesNothing) {
    Start();
    const std::int16_t frame[2] = {0, 0};
    window_->OnAudioBlock(frame, 0);
    // Three bytes are less than one 4-byte stereo frame, so as with zero bytes no host block of
    // any kind may appear.
    window_->OnAudioBlock(frame, 3); // less than one stereo frame
    EXPECT_TRUE(Host().Of(KVR_CMD_AUDIO_BLOCK).empty());
}

} // namespace

namespace {

TEST_F(DemodAudioPathTest, MixerLineIsRecordedAtTheInputLevelAndGivenBackAsFound) {
    Start();
    RC_AudioMixer* mixer = window_->RecordingMixer();
    ASSERT_NE(mixer, nullptr);
    window_->Wave().SetInDevice(1); // "Line In" by itself rather than the default entry, which has no mixer
    mixer->SetDeviceFromWaveIn(window_->Wave());
    ASSERT_TRUE(mixer->IsOpen()) << "the mixer of the wave-in device";
    ASSERT_GE(mixer->SourceNames().Count(), 2u);
    mixer->SetSourceLine(1);
    const std::uint32_t found = mixer->GetVolume();

    window_->SelectMixerLine(1);
    EXPECT_EQ(mixer->SourceLine(), 1);
    EXPECT_EQ(mixer->GetVolume(), 60000u) << "the stored input level";

    // A change made on the mixer directly is expected in InputLevel after the queued messages are
    // handled.
    mixer->SetVolume(30000); // as the user would, from outside
    Pump();
    EXPECT_EQ(window_->InputLevel(), 30000u);

    window_->SelectMixerLine(0);
    mixer->SetSourceLine(1);
    EXPECT_EQ(mixer->GetVolume(), found) << "the line left gets its own volume back";
    mixer->SetSourceLine(0);
    EXPECT_EQ(mixer->GetVolume(), 30000u);
}

} // namespace

namespace {

// A carrier 400 Hz above the IF centre for a little over one second of input.
void FeedOffsetCarrier(DemodWindow* window, Speakers& speakers, int blocks) {
    // 12400 Hz is 400 Hz above the 12000 Hz IF centre that Tone sits on.
    const auto block = Frames([](int k) { return static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 12400.0 * k / 48000.0)); },
                              kFrames * blocks);
    for (int b = 0; b < blocks; ++b) {
        window->OnAudioBlock(block.data() + 2 * kFrames * b, 4 * kFrames);
        ASSERT_TRUE(speakers.WaitFor(b + 1)); // keeps output buffers free
    }
}

TEST_F(DemodAudioPathTest, AfcAsksForTheCarrierOnceASecondOutsideScanning) {
    // Set before Start, so they are in place when the window is built.
    Host().settings[KVR_NOTIFY_AFC] = 1;
    Host().settings[KVR_NOTIFY_FREQUENCY] = 10000000;
    Start();
    FeedOffsetCarrier(window_, speakers_, 48); // 49152 samples: one second and a bit
    Pump();
    const auto afc = Host().Of(KVR_CMD_FREQUENCY_DEFERRED);
    ASSERT_EQ(afc.size(), 1u);
    // dwParam read as signed Hz.
    const auto hz = static_cast<std::int32_t>(afc[0].dwParam);
    EXPECT_NE(hz, 10000000) << "a measured offset moves the frequency";
    // The request must move the frequency, but by less than 1 kHz for a 400 Hz offset.
    EXPECT_NEAR(hz, 10000000, 1000);
}

TEST_F(DemodAudioPathTest, AfcStaysQuietWhenOff) {
    Host().settings[KVR_NOTIFY_AFC] = 0;
    Start();
    FeedOffsetCarrier(window_, speakers_, 48);
    Pump();
    EXPECT_TRUE(Host().Of(KVR_CMD_FREQUENCY_DEFERRED).empty());
}

} // namespace

namespace {

// Secondary squelch on FM signals made here: a carrier at the IF centre, frequency-modulated by
// a sub-audible tone, a digital code or nothing, or plain noise.
constexpr std::uint32_t kHostFmn = 2;

// Each sample adds the instantaneous frequency 12000 + deviation(t) to a running phase, so the
// phase stays continuous when the deviation jumps; the left channel is zero.
std::vector<std::int16_t> FmFrames(const std::function<double(double)>& deviationAt, int blocks) {
    const int frames = blocks * kFrames;
    std::vector<std::int16_t> v(2 * static_cast<std::size_t>(frames));
    double phase = 0.0;
    for (int k = 0; k < frames; ++k) {
        phase += 2 * M_PI * (12000.0 + deviationAt(k / 48000.0)) / 48000.0;
        v[2 * k] = 0;
        v[2 * k + 1] = static_cast<std::int16_t>(8000 * std::sin(phase));
    }
    return v;
}

// The same generator as the noise measure, seeded with 7 and divided by 4 to span about
// -8192..8191; Frames calls the lambda for k in ascending order, so the sequence is fixed.
std::vector<std::int16_t> NoiseFrames(int blocks) {
    std::uint32_t seed = 7;
    return Frames(
        [&](int) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<std::int16_t>((static_cast<std::int32_t>(seed >> 16) - 32768) / 4);
        },
        blocks * kFrames);
}

// The 23 bits of a code's word (the first bit sent in bit 0), repeated at 134.4 bit/s.
std::function<double(double)> DcsModulation(std::uint16_t code, bool inverted) {
    // Linear search for the code's position in kCodes; that index is what CodeWord takes.
    std::uint32_t index = 0;
    while (RC_DcsDecoder::kCodes[index] != code) ++index;
    // 0x7FFFFF has 23 set bits, so inversion flips every bit of the word.
    const std::uint32_t word = RC_DcsDecoder::CodeWord(index) ^ (inverted ? 0x7FFFFFu : 0u);
    return [word](double t) {
        // Bit t * 134.4 mod 23: at t = 0.1 s, 13.44 gives bit 13; one bit lasts about 357 samples
        // at 48000 Hz.
        const auto bit = static_cast<std::uint64_t>(t * 134.4) % 23;
        // Ones deviate +600 Hz and zeros -600 Hz from the carrier.
        return ((word >> bit) & 1u) != 0 ? 600.0 : -600.0;
    };
}

// One squelch report: bits from dwParam, noise, tone and code from the fields at offsets 4, 8 and
// 24.
struct Report {
    std::uint32_t bits;
    std::int32_t noise, tone, code;
};

class DemodSquelchTest : public DemodAudioPathTest {
protected:
    // FMN, with the host's squelch record: flags, noise threshold, tone (Hz), DCS code.
    void StartFm(std::uint32_t flags, std::int32_t threshold, double tone, std::int32_t code, std::int32_t voice = 0) {
        Start();
        window_->Notify(kReceiver, KVR_NOTIFY_MODE, kHostFmn, 0, nullptr);
        // Record entries: 1 the noise threshold, 2 the tone in thousandths of Hz (100 Hz gives
        // 100000), 5 the voice threshold and 6 the code; the flags go as the Notify value.
        std::int32_t record[7] = {0, threshold, static_cast<std::int32_t>(tone * 1000.0), 0, 0, voice, code};
        window_->Notify(kReceiver, KVR_NOTIFY_SQUELCH, flags, sizeof record, record);
        // Handles what the setup queued and clears it, so only reports from the run are counted.
        Pump();
        Host().Clear();
    }
    // Block by block, each played and its report handled before the next: one report a block.
    void Run(const std::vector<std::int16_t>& frames) {
        // Each block is played and pumped before the next, so each block's report is handled and
        // the next block can send its own.
        for (std::size_t at = 0; at + 2 * kFrames <= frames.size(); at += 2 * kFrames) {
            window_->OnAudioBlock(frames.data() + at, 4 * kFrames);
            ASSERT_TRUE(speakers_.WaitFor(++played_));
            Pump();
        }
    }
    std::vector<Report> Reports() {
        std::vector<Report> out;
        for (const HostCall& c : Host().Of(KVR_CMD_SQUELCHED_INFO))
            out.push_back({c.dwParam, c.Field(4), c.Field(8), c.Field(24)});
        return out;
    }
    // Whether the last played block carried sound.
    bool LastBlockHeard() {
        // The last buffer is the final 2 * kFrames interleaved samples; any nonzero value counts
        // as sound.
        std::lock_guard<std::mutex> hold(speakers_.mutex);
        const auto last = speakers_.samples.end() - 2 * kFrames;
        return std::any_of(last, speakers_.samples.end(), [](std::int16_t v) { return v != 0; });
    }

    // Running total of buffers for WaitFor; it must be reset whenever speakers_ is emptied, as the
    // AGC and loud-audio tests do.
    int played_ = 0;
};

TEST_F(DemodSquelchTest, CtcssOpensOnlyForTheRequestedTone) {
    const struct {
        double requested;
        bool open;
    } cases[] = {{100.0, true}, {123.0, false}};
    // A 100 Hz sub-audible tone at 400 Hz deviation for 50 blocks, about 1.07 s.
    const auto frames = FmFrames([](double t) { return 400.0 * std::sin(2 * M_PI * 100.0 * t); }, 50);
    for (const auto& c : cases) {
        StartFm(kSquelchCtcss, 0, c.requested, 0);
        Run(frames);
        const auto reports = Reports();
        ASSERT_EQ(reports.size(), 50u) << c.requested;
        EXPECT_EQ(reports.front().bits, 0u) << "no tone yet: the squelch stays shut";
        EXPECT_EQ(reports.back().tone, 100000) << "the tone heard, in thousandths of Hz";
        // The tone heard is reported as 100 Hz in both cases; only the request for 100 opens the
        // squelch.
        EXPECT_EQ((reports.back().bits & kSquelchCtcss) != 0, c.open) << c.requested;
        EXPECT_EQ(LastBlockHeard(), c.open) << c.requested;
        // A fresh window per case; played_ and speakers_ carry on across cases, both cumulative,
        // so WaitFor stays in step.
        delete window_;
        window_ = nullptr;
        Pump();
    }
}

TEST_F(DemodSquelchTest, DcsMatchesTheRequestedCodeInEitherPolarity) {
    const struct {
        bool sentInverted;
        std::int32_t requested;
        bool open;
        std::int32_t reported;
    } cases[] = {
        {false, 19, true, 19},  // 023 heard and asked for
        {true, -19, true, -19}, // inverted 023 (listed as 531) asked for as -19
        {true, 19, false, 39},  // inverted 023 is also 047's word: 047 is the code of the asked polarity
        {false, 21, false, 19}, // another code
    };
    for (const auto& c : cases) {
        StartFm(kSquelchDcs, 0, 0.0, c.requested);
        // 023 is an octal literal, 19 in decimal; 60 blocks last 1.28 s, about 172 bits or seven
        // and a half words.
        Run(FmFrames(DcsModulation(023, c.sentInverted), 60));
        const auto reports = Reports();
        ASSERT_FALSE(reports.empty());
        // The first report naming any code, which must be the expected code of the requested
        // polarity.
        const auto match = std::find_if(reports.begin(), reports.end(), [](const Report& r) { return r.code != 0; });
        ASSERT_NE(match, reports.end()) << "a code was recognised, requested " << c.requested;
        EXPECT_EQ(match->code, c.reported) << c.requested;
        EXPECT_EQ((reports.back().bits & kSquelchDcs) != 0, c.open) << c.requested;
        EXPECT_EQ(LastBlockHeard(), c.open) << c.requested;
        delete window_;
        window_ = nullptr;
        Pump();
    }
}

TEST_F(DemodSquelchTest, NoiseClosesAndACleanCarrierOpens) {
    const struct {
        const char* what;
        std::vector<std::int16_t> frames;
        bool open;
    } cases[] = {{"carrier", FmFrames([](double t) { return 2000.0 * std::sin(2 * M_PI * 1000.0 * t); }, 20), true},
                 {"noise", NoiseFrames(20), false}};
    for (const auto& c : cases) {
        // Threshold 50 percent: the carrier, a 1 kHz tone at 2 kHz deviation, must open and the
        // noise must measure above the threshold and stay shut.
        StartFm(kSquelchNoise, 50, 0.0, 0);
        Run(c.frames);
        const auto reports = Reports();
        ASSERT_EQ(reports.size(), 20u) << c.what;
        const Report& last = reports.back();
        EXPECT_EQ(last.bits, c.open ? kSquelchNoise : 0u) << c.what;
        EXPECT_EQ(last.noise > 50, !c.open) << c.what << " at " << last.noise << " %";
        EXPECT_EQ(LastBlockHeard(), c.open) << c.what;
        delete window_;
        window_ = nullptr;
        Pump();
    }
}

TEST_F(DemodSquelchTest, InScanModeEachFrequencyIsReportedOnceAfterSettling) {
    StartFm(kSquelchNoise, 50, 0.0, 0);
    window_->Notify(kReceiver, KVR_NOTIFY_SCAN_MODE, 1, 0, nullptr);
    const auto carrier = FmFrames([](double) { return 0.0; }, 6);
    Run(carrier);
    // H = 1536 output samples: the counter starts at 1 and reaches H in the third block.
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u) << "one report for the frequency, none while settling";
    EXPECT_EQ(reports[0].bits, kSquelchNoise);
    // The counter started at 1 and has grown by kFrames per block over six blocks: 6145.
    EXPECT_EQ(window_->SettlingCounter(0), 1u + 6u * kFrames);

    // A new frequency restarts settling: two blocks give no report, two more give exactly one.
    window_->Notify(kReceiver, KVR_NOTIFY_FREQUENCY, 145000000 / 10, 0, nullptr);
    Host().Clear();
    Run(FmFrames([](double) { return 0.0; }, 2));
    EXPECT_TRUE(Reports().empty()) << "the new frequency settles first";
    Run(FmFrames([](double) { return 0.0; }, 2));
    EXPECT_EQ(Reports().size(), 1u);
}

} // namespace

namespace {

// The loudness of the last played block (root mean square of the left channel).
double LastBlockLevel(Speakers& speakers) {
    // Root mean square of the left channel, every other sample of the last buffer, divided by its
    // kFrames samples.
    std::lock_guard<std::mutex> hold(speakers.mutex);
    double sum = 0.0;
    for (std::size_t k = speakers.samples.size() - 2 * kFrames; k < speakers.samples.size(); k += 2)
        sum += static_cast<double>(speakers.samples[k]) * speakers.samples[k];
    return std::sqrt(sum / kFrames);
}

std::vector<std::int16_t> AmFrames(double amplitude, int blocks) {
    return Frames(
        [amplitude](int k) {
            const double t = k / 48000.0;
            // A 12000 Hz carrier modulated 50 % by 1 kHz, so its peak is 1.5 times the amplitude:
            // 4000 gives 6000.
            return static_cast<std::int16_t>(amplitude * (1.0 + 0.5 * std::sin(2 * M_PI * 1000.0 * t)) *
                                             std::sin(2 * M_PI * 12000.0 * t));
        },
        blocks * kFrames);
}

TEST_F(DemodSquelchTest, SoftwareAgcEvensOutStrongAndWeakSignals) {
    const struct {
        std::uint32_t speed;
        double minRatio, maxRatio;
    } cases[] = {{0, 8.0, 12.0}, {3, 0.5, 2.0}};
    for (const auto& c : cases) {
        double level[2];
        const double amplitude[2] = {4000.0, 400.0};
        for (int s = 0; s < 2; ++s) {
            Start();
            window_->SetSagcSpeed(c.speed);
            // A new window starts counting buffers anew, so the running total and the recorded
            // samples are reset together.
            played_ = 0;
            {
                std::lock_guard<std::mutex> hold(speakers_.mutex);
                speakers_.samples.clear();
                speakers_.buffers = 0;
            }
            Run(AmFrames(amplitude[s], 25));
            level[s] = LastBlockLevel(speakers_);
            EXPECT_EQ(window_->Demodulator().agcOn, c.speed != 0);
            delete window_;
            window_ = nullptr;
            Pump();
        }
        ASSERT_GT(level[1], 0.0);
        EXPECT_GT(level[0] / level[1], c.minRatio) << "speed " << c.speed;
        EXPECT_LT(level[0] / level[1], c.maxRatio) << "speed " << c.speed;
    }
}

TEST_F(DemodSquelchTest, InAmTheNoiseSquelchJudgesTheSteadinessOfTheCarrier) {
    constexpr std::uint32_t kHostAm = 1;
    const struct {
        const char* what;
        std::vector<std::int16_t> frames;
        bool open;
    } cases[] = {{"carrier", AmFrames(4000.0, 20), true}, {"noise", NoiseFrames(20), false}};
    for (const auto& c : cases) {
        StartFm(kSquelchNoise, 50, 0.0, 0);
        // StartFm sets the squelch record while in FMN; the switch to AM then keeps that record.
        window_->Notify(kReceiver, KVR_NOTIFY_MODE, kHostAm, 0, nullptr);
        Run(c.frames);
        const auto reports = Reports();
        ASSERT_FALSE(reports.empty()) << c.what;
        EXPECT_EQ(reports.back().bits, c.open ? kSquelchNoise : 0u) << c.what << " at " << reports.back().noise << " %";
        EXPECT_EQ(LastBlockHeard(), c.open) << c.what;
        delete window_;
        window_ = nullptr;
        Pump();
    }
}

TEST_F(DemodSquelchTest, WideFmPlaysTheReceiversAudioAtTheVolumeAndGain) {
    Start();
    constexpr std::uint32_t kHostFmw = 3;
    ASSERT_EQ(window_->Notify(kReceiver, KVR_NOTIFY_MODE, kHostFmw, 0, nullptr), 1);
    Host().Clear();
    const auto constant = Frames([](int) { return std::int16_t{1000}; }, kFrames);
    // Three runs of a one-block input make three blocks.
    for (int b = 0; b < 3; ++b) Run(constant);
    EXPECT_TRUE(Host().Of(KVR_CMD_AUDIO_BLOCK, 0).empty()) << "the receiver demodulated: no IF block";
    const auto audio = Host().Of(KVR_CMD_AUDIO_BLOCK, 3);
    ASSERT_EQ(audio.size(), 3u);
    EXPECT_EQ(audio.back().Field(8), 1);
    EXPECT_EQ(audio.back().Field(12), kFrames);
    // Volume 10 of 31 and the mode's audio gain of 7.
    std::lock_guard<std::mutex> hold(speakers_.mutex);
    // The second-to-last sample is the left channel of the last frame; the last one, checked next,
    // is its right channel.
    const std::int16_t v = speakers_.samples[speakers_.samples.size() - 2];
    // 1000 * 10 / 31 * 7 is about 225.8, allowed to miss by 25.
    EXPECT_NEAR(v, 1000.0 * 10.0 / 31.0 * 7.0, 25.0);
    EXPECT_EQ(speakers_.samples.back(), v) << "both channels";
}

TEST_F(DemodSquelchTest, IfDisplayCollectsTheGraphsPointsUntilEmptied) {
    Start();
    // A display of at most 3000 points; four blocks give 4096 samples, of which only the first
    // 3000 are kept.
    window_->SetIfDisplayGraph(window_, 3000);
    const auto frames = Frames(&Tone, 4 * kFrames);
    Feed(frames); // the window's queue is not served yet
    ASSERT_EQ(window_->IfDisplayFill(), 3000u);
    // Indexes 1023 and 1024 straddle a block boundary, so the points run on across blocks.
    for (int k : {0, 1023, 1024, 2999}) EXPECT_EQ(window_->IfDisplay()[k], frames[2 * k + 1]) << k;
    Pump(); // the display message empties the buffer
    EXPECT_EQ(window_->IfDisplayFill(), 0u);
    Feed(Frames(&Tone, kFrames));
    // After emptying, one more block adds exactly kFrames points.
    EXPECT_EQ(window_->IfDisplayFill(), static_cast<std::uint32_t>(kFrames));
}

TEST_F(DemodSquelchTest, VoiceSquelchOpensOnSyllablesAndNotOnASteadyTone) {
    const struct {
        const char* what;
        std::function<double(double)> modulation;
        bool open;
    } cases[] = {
        {"steady tone", [](double t) { return 2000.0 * std::sin(2 * M_PI * 1000.0 * t); }, false},
        // Bursts of 150 ms with pauses of 100 ms, as syllables come.
        {"syllables", [](double t) { return std::fmod(t, 0.25) < 0.15 ? 2000.0 * std::sin(2 * M_PI * 1000.0 * t) : 0.0; }, true},
    };
    for (const auto& c : cases) {
        // Voice threshold 30 goes in entry 5 of the record.
        StartFm(kSquelchVoice, 0, 0.0, 0, 30);
        Run(FmFrames(c.modulation, 60));
        const auto reports = Reports();
        // At once, then each time another half second (24000 samples) has passed the settling
        // time: blocks 1, 25 and 49. Between decisions the host keeps the squelch as reported.
        ASSERT_EQ(reports.size(), 3u) << c.what << ": a decision every half second";
        EXPECT_EQ(reports[1].bits, 0u) << c.what << ": one judgement is not enough to open";
        EXPECT_EQ(reports[2].bits, c.open ? kSquelchVoice : 0u) << c.what;
        delete window_;
        window_ = nullptr;
        Pump();
    }
}

TEST_F(DemodAudioPathTest, TheRecordingLineIsReassertedEveryBlock) {
    Start();
    RC_AudioMixer* mixer = window_->RecordingMixer();
    window_->Wave().SetInDevice(1);
    mixer->SetDeviceFromWaveIn(window_->Wave());
    ASSERT_GE(mixer->SourceNames().Count(), 2u);
    window_->SelectMixerLine(1);
    const auto selected = mixer->SelectorValues();
    mixer->SelectRecordSource(0, 1); // someone else picks another line
    Pump();
    ASSERT_NE(mixer->SelectorValues(), selected);
    // One block must set the selector back to the line the window chose.
    Feed(Frames(&Tone, kFrames));
    EXPECT_EQ(mixer->SelectorValues(), selected);
}

} // namespace

namespace {

TEST_F(DemodAudioPathTest, UsbCodecBlocksOf2048BytesGive768StereoFrames) {
    const struct {
        const char* what;
        std::uint32_t hostMode;
    } cases[] = {{"AM through the demodulator", 1}, {"wide FM through the resampler", 3}};
    // 1024 values of a 12000 Hz tone at 64000 Hz; 1024 * 48000 / 64000 = 768, the frame count
    // expected at 48000 Hz.
    std::vector<std::int16_t> codec(1024);
    for (std::size_t k = 0; k < codec.size(); ++k)
        codec[k] = static_cast<std::int16_t>(4000 * std::sin(2 * M_PI * 12000.0 * static_cast<double>(k) / 64000.0));
    for (const auto& c : cases) {
        auto caps = Caps("Talvenor Communications", "Q7USBv1");
        // Built with kUsb and its own caps, outside the Start helper.
        window_ = new DemodWindow(kReceiver, caps.data(), &HostCallbackFn, &mask_, DemodWindow::kUsb, FAKE_API_PATH);
        ASSERT_TRUE(window_->Started()) << c.what;
        // Local per case, so each window's buffers are counted from zero.
        Speakers speakers;
        window_->Wave().SetOutputCallback(&Speakers::OnPlayed, &speakers);
        ASSERT_EQ(window_->Notify(kReceiver, KVR_NOTIFY_MODE, c.hostMode, 0, nullptr), 1);
        Host().Clear();
        window_->OnAudioBlock(codec.data(), 2048);
        const auto audio = Host().Of(KVR_CMD_AUDIO_BLOCK, 3);
        ASSERT_EQ(audio.size(), 1u) << c.what;
        EXPECT_EQ(audio[0].Field(0), 48000) << c.what;
        EXPECT_EQ(audio[0].Field(12), 768) << c.what;
        ASSERT_TRUE(speakers.WaitFor(1));
        {
            std::lock_guard<std::mutex> hold(speakers.mutex);
            // 768 stereo frames are 1536 samples of 2 bytes: 3072 bytes.
            EXPECT_EQ(speakers.samples.size(), 2u * 768u) << c.what << ": 3072 bytes";
        }
        delete window_;
        window_ = nullptr;
        Pump();
    }
}

TEST_F(DemodAudioPathTest, RestoringAModesDefaultsResetsItsLengthsAndGain) {
    Start();
    AudioPathMode& mode = window_->PathSettings().modes[0];
    mode.audioFilterLength = 255;
    mode.postMixerLength = 127;
    mode.audioGain = 3.0;
    mode.noiseFilterLength = 63;
    // Lengths and gain return to 511, 511, 127 and 7, and the gain and noise filter reach the
    // demodulator as well.
    window_->RestoreModeDefaults();
    EXPECT_EQ(mode.audioFilterLength, 511u);
    EXPECT_EQ(mode.postMixerLength, 511u);
    EXPECT_EQ(mode.noiseFilterLength, 127u);
    EXPECT_EQ(window_->Demodulator().audioGain, 7.0f);
    EXPECT_EQ(window_->Demodulator().NoiseFilter().Length(), 127u);
    EXPECT_EQ(window_->PathSettings().modes[3].sagcReference, -15.0) << "the sideband modes regulate lower";
}

// Loud audio at full drive and beyond, in every kind of mode: the speakers play the tone clipped
// (as loud as it goes, its harmonics the only distortion), never the noise an overflowing filter
// sum would make of it (it measured -3.7 dB to -40 dB). The cases a user met: NFM at 5 kHz
// deviation at volume 24 and 26, USB on a strong IF at volume 31, AM with the SAGC at medium and
// an audio gain of 9 at volume 31; and wide FM, whose filter meets the receiver's audio already
// at full scale.
TEST_F(DemodSquelchTest, LoudAudioClipsInEveryModeAndNeverTurnsToNoise) {
    constexpr std::uint32_t kHostAm = 1, kHostLsb = 4, kHostUsb = 5, kHostCw = 0, kHostFmw = 3;
    // The phase term -(d / 1000) cos(2 pi 1000 t) has derivative d sin(2 pi 1000 t) in Hz, so the
    // peak deviation is d: 5000 Hz at a 1 kHz rate.
    const auto fm = [](double deviation) {
        return [deviation](double t) { return 8000.0 * std::sin(2 * M_PI * 12000.0 * t - deviation / 1000.0 * std::cos(2 * M_PI * 1000.0 * t)); };
    };
    // A tone 1000 Hz above the 12000 Hz centre (13000) or below it (11000) demodulates to 1 kHz in
    // USB or LSB; at the centre CW gives the 800 Hz tone.
    const auto ifTone = [](double hz, double amplitude) {
        return [hz, amplitude](double t) { return amplitude * std::sin(2 * M_PI * hz * t); };
    };
    const struct {
        const char* what;
        std::uint32_t mode;
        std::uint32_t volume;
        std::uint32_t sagc;
        double audioGain;
        std::function<double(double)> input; // the right channel, at 48000 Hz
        double minSinad;
        double toneHz = 1000.0; // what the speakers play
    } cases[] = {
        {"NFM 5 kHz volume 24", kHostFmn, 24, 0, 7.0, fm(5000.0), 18.0},
        {"NFM 5 kHz volume 26", kHostFmn, 26, 0, 7.0, fm(5000.0), 18.0},
        {"USB strong IF volume 31", kHostUsb, 31, 0, 7.0, ifTone(13000.0, 20000.0), 18.0},
        {"LSB strong IF volume 31", kHostLsb, 31, 0, 7.0, ifTone(11000.0, 20000.0), 18.0},
        {"CW strong IF gain 12 volume 31", kHostCw, 31, 0, 12.0, ifTone(12000.0, 20000.0), 18.0, 800.0},
        {"AM SAGC medium gain 9 volume 31", kHostAm, 31, 2, 9.0,
         [](double t) { return 16000.0 * (1.0 + 0.5 * std::sin(2 * M_PI * 1000.0 * t)) * std::sin(2 * M_PI * 12000.0 * t); },
         18.0},
        {"AM high gain volume 31", kHostAm, 31, 0, 60.0,
         [](double t) { return 2000.0 * (1.0 + 0.5 * std::sin(2 * M_PI * 1000.0 * t)) * std::sin(2 * M_PI * 12000.0 * t); },
         18.0},
        {"WFM full-scale audio volume 5", kHostFmw, 5, 0, 7.0,
         [](double t) { return std::clamp(36000.0 * std::sin(2 * M_PI * 1000.0 * t), -32767.0, 32767.0); }, 18.0},
    };
    // 30 blocks are run but only the last 12 are measured.
    constexpr int kRunBlocks = 30, kHeardBlocks = 12;
    for (const auto& c : cases) {
        Start();
        window_->Notify(kReceiver, KVR_NOTIFY_MODE, c.mode, 0, nullptr);
        // The mode's audio gain is set directly in its settings before the volume is applied.
        window_->Settings().modes[window_->ModeIndex()].audioGain = c.audioGain;
        window_->SetSagcSpeed(c.sagc);
        window_->OnVolume(c.volume, false);
        Pump();
        played_ = 0;
        {
            std::lock_guard<std::mutex> hold(speakers_.mutex);
            speakers_.samples.clear();
            speakers_.buffers = 0;
        }
        // Rounded to the nearest integer into the right channel.
        Run(Frames([&](int k) { return static_cast<std::int16_t>(std::lround(c.input(k / 48000.0))); }, kRunBlocks * kFrames));
        std::vector<double> heard;
        {
            std::lock_guard<std::mutex> hold(speakers_.mutex);
            ASSERT_GE(speakers_.samples.size(), 2u * kHeardBlocks * kFrames) << c.what;
            for (std::size_t k = speakers_.samples.size() - 2 * kHeardBlocks * kFrames; k < speakers_.samples.size(); k += 2)
                heard.push_back(speakers_.samples[k]);
        }
        // Peak magnitude, the larger of -min and max; at least 32000 shows full drive.
        const double peak = std::max(-*std::min_element(heard.begin(), heard.end()), *std::max_element(heard.begin(), heard.end()));
        EXPECT_GE(peak, 32000.0) << c.what << ": meant to drive the output to full scale";
        const double sinad = dsptest::Sinad(heard, c.toneHz, 48000.0);
        EXPECT_GE(sinad, c.minSinad) << c.what;
        delete window_;
        window_ = nullptr;
        Pump();
    }
}

// The demodulator's filters are designed on the user-interface thread as a setting changes and
// handed over whole; the audio thread loads them with a copy and never designs. What it plays
// with is bit for bit what a demodulator designs for itself from the same settings (the order of
// its old own designs: the kind's filters, then the mode's lengths), in every kind of mode and
// after the lengths change.
// The demodulator's filters as a demodulator that designs its own gives them for the record's
// settings, the mode's lengths and the input rate.
RC_DemodulatorFilters SelfDesigned(const AudioPathSettings& next, const AudioPathMode& mode, std::uint32_t rate) {
    // A reference demodulator with fixed block size, decimation 2, interpolation 2 and divisor 1;
    // the kind's filters are updated first and the mode's lengths applied after, and that order is
    // part of what is compared.
    RC_Demodulator reference;
    reference.SetBlockSize(1024);
    reference.SetDecimation(2);
    reference.SetInterpolation(2);
    reference.SetOutputDivisor(1);
    reference.SetSampleRate(rate);
    reference.kind = next.kind;
    reference.tone = next.tone;
    reference.halfBandwidth = next.halfBandwidth;
    reference.NoiseFilter().SetLength(next.demodNoiseLength);
    reference.SetHilbertLength(next.hilbertLength);
    reference.UpdateFilters();
    reference.SetAudioFilterLength(mode.audioFilterLength);
    reference.SetAudioFilterTaps(nullptr);
    reference.SetPostMixerFilterLength(mode.postMixerLength);
    RC_DemodulatorFilters want;
    reference.CopyFilters(want);
    return want;
}

// Compares length and taps filter by filter over a's list; even identical sets fail unless both
// are marked valid.
bool SameTaps(const RC_DemodulatorFilters& a, const RC_DemodulatorFilters& b) {
    for (std::size_t f = 0; f < a.filters.size(); ++f)
        if (a.filters[f].length != b.filters[f].length || a.filters[f].taps != b.filters[f].taps) return false;
    return a.valid && b.valid;
}

TEST_F(DemodAudioPathTest, FiltersAreDesignedWhereASettingChangesAndLoadedByTheAudioThread) {
    constexpr std::uint32_t kHostAm = 1, kHostFmn = 2, kHostLsb = 4, kHostUsb = 5, kHostCw = 0;
    const struct {
        const char* what;
        std::uint32_t hostMode;
        std::int32_t bandwidth; // Hz, 0: the mode's own
        std::uint32_t audioLength, postLength; // 0: the mode's own
    } cases[] = {
        {"AM", kHostAm, 0, 0, 0},           {"USB 2.4 kHz", kHostUsb, 2400, 0, 0},
        {"LSB short filters", kHostLsb, 0, 127, 63}, {"CW 500 Hz", kHostCw, 500, 0, 0},
        {"NFM", kHostFmn, 0, 255, 0},       {"AM again, wide", kHostAm, 9000, 0, 255},
    };
    Start();
    for (const auto& c : cases) {
        window_->Notify(kReceiver, KVR_NOTIFY_MODE, c.hostMode, 0, nullptr);
        if (c.bandwidth != 0) window_->OnBandwidth(c.bandwidth, false);
        AudioPathSettings& next = window_->PathSettings();
        AudioPathMode& mode = next.modes[static_cast<std::size_t>(window_->ModeIndex())];
        if (c.audioLength != 0) mode.audioFilterLength = c.audioLength;
        if (c.postLength != 0) mode.postMixerLength = c.postLength;
        // Publish, handle the messages, then one block, so the audio thread has loaded what was
        // published before the filters are read.
        window_->PublishSignalPath();
        Pump();
        Feed(Frames(Tone, kFrames));

        const RC_DemodulatorFilters want = SelfDesigned(next, mode, window_->InputRate());
        RC_DemodulatorFilters playing;
        window_->Demodulator().CopyFilters(playing);
        EXPECT_TRUE(SameTaps(next.filters, want)) << c.what << ": designed on the publishing side";
        EXPECT_TRUE(SameTaps(playing, want)) << c.what << ": loaded by the audio thread";
        // Lengths are made odd: 63 stays 63, 254 becomes 255.
        EXPECT_EQ(window_->Demodulator().PostMixerI().Length(), (mode.postMixerLength | 1u)) << c.what;
    }
}

// A new sound-card rate in every path that filters: the demodulator's six filters, the wide-FM
// filter and the analyzer's (wide FM with AF Filter down). The blocks run on a thread of their
// own, as the sound card's audio thread runs them; the rate changes while a block runs, so that
// thread takes the change at its next block, and it designs nothing.
TEST_F(DemodAudioPathTest, ANewInputRateIsDesignedOnThePublishingSideAndLoadedBitForBit) {
    constexpr std::uint32_t kHostAm = 1, kHostFmw = 3, kHostUsb = 5;
    const struct {
        const char* what;
        std::uint32_t hostMode;
        std::uint32_t rate;
        bool afFilter;
    } cases[] = {
        {"AM at 44100 Hz", kHostAm, 44100, false},
        {"USB at 48000 Hz", kHostUsb, 48000, false},
        {"wide FM at 44100 Hz", kHostFmw, 44100, false},
        {"wide FM with AF Filter down at 48000 Hz", kHostFmw, 48000, true},
        {"AM at 44100 Hz again", kHostAm, 44100, false},
    };
    Start();
    for (const auto& c : cases) {
        ASSERT_EQ(window_->Notify(kReceiver, KVR_NOTIFY_MODE, c.hostMode, 0, nullptr), 1) << c.what;
        window_->OnAfFilter(c.afFilter, false);
        Pump();
        std::mutex mutex;
        std::condition_variable changed;
        bool inBlock = false, rateSet = false;
        // Holds the audio thread inside its first block callback until the rate is set; inBlock
        // makes later callbacks in the same case pass straight through.
        Host().onAudioBlock = [&](std::uint32_t, void*, std::uint32_t) {
            std::unique_lock<std::mutex> hold(mutex);
            if (inBlock) return;
            inBlock = true;
            changed.notify_all();
            changed.wait(hold, [&] { return rateSet; });
        };
        const auto frames = Frames(Tone, 3 * kFrames);
        // Starts nonzero, so the check passes only on a value the audio thread stored.
        std::uint64_t audioThreadDesigns = 1;
        std::thread audio([&] {
            Feed(frames);
            // Read on the audio thread itself, after all its blocks.
            audioThreadDesigns = RC_FirFilter::DesignsOnThisThread();
        });
        {
            std::unique_lock<std::mutex> hold(mutex);
            changed.wait(hold, [&] { return inBlock; });
        }
        // The signal path's part of a new rate: restarting the sound card under a block that a
        // foreign thread runs would pull its buffers away.
        window_->PublishInputRate(c.rate);
        {
            std::lock_guard<std::mutex> hold(mutex);
            rateSet = true;
        }
        changed.notify_all();
        audio.join();
        // The hook captures this iteration's locals by reference, so it is removed before they go
        // out of scope.
        Host().onAudioBlock = nullptr;
        Pump();
        EXPECT_EQ(audioThreadDesigns, 0u) << c.what << ": the audio thread designed a filter";

        const AudioPathSettings& next = window_->PathSettings();
        const AudioPathMode& mode = next.modes[static_cast<std::size_t>(window_->ModeIndex())];
        RC_DemodulatorFilters playing;
        window_->Demodulator().CopyFilters(playing);
        EXPECT_TRUE(SameTaps(playing, SelfDesigned(next, mode, c.rate))) << c.what;
        EXPECT_EQ(window_->Demodulator().SampleRate(), c.rate) << c.what;

        // A filter designed here from the same length and rate; the one the path loaded must match
        // it bit for bit.
        RC_FirFilter16 wideFm;
        wideFm.SetLength(next.modes[kModeFmw].audioFilterLength);
        wideFm.SetSampleRate(static_cast<float>(c.rate));
        const RC_FirFilter16& loaded = window_->AudioPath().wideFmFilter;
        ASSERT_EQ(loaded.Length(), wideFm.Length()) << c.what;
        EXPECT_TRUE(std::equal(wideFm.Taps(), wideFm.Taps() + wideFm.Length(), loaded.Taps())) << c.what;
        EXPECT_EQ(window_->Analyzer()->Filter().SampleRate(), static_cast<float>(c.rate)) << c.what;
        // The analyzer's length is the wide-FM length made odd.
        EXPECT_EQ(window_->Analyzer()->Filter().Length(), (next.modes[kModeFmw].audioFilterLength | 1u)) << c.what;
    }
}

} // namespace
