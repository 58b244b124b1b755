/*
 * Tests RC_AudioWave against a file-backed audio backend. Each fixture writes a mono 16-bit 8 kHz
 * ramp as the capture device's file and registers two playback devices whose files collect what
 * was played. The tests then check those files, the open retries and the device lists. A
 * message-box hook records every box the wave would show into boxes_, and a fake clock lets a test
 * measure the waits between open attempts. Pass-through tests route the input callback into the
 * output through PassThrough, whose events let the test thread wait for the audio thread.
 */
#include "demod/audio/RC_AudioWave.h"

#include "platform/audio/AudioSystem.h"
#include "platform/audio/FileAudioBackend.h"
#include "platform/sys/Clock.h"
#include "platform/sys/MessageBox.h"
#include "tests/platform/audio/AudioTestKit.h"
#include "tests/support/ByValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace plat::audio;
using namespace plat::audio::testing;

namespace {

// Bytes per buffer: at 16-bit mono that is 512 samples, or 64 ms at 8000 Hz.
constexpr std::uint32_t kBlock = 1024;
constexpr int kBlocks = 24; // fewer than the 32 output buffers, so no block can find none free

// One message box per index across the three vectors. answer is what every recorded box returns.
// shown is manual-reset, so a test that waits after the box appeared still wakes.
struct Boxes {
    std::vector<std::string> captions, texts;
    std::vector<std::uint32_t> styles;
    int answer = plat::sys::kIdCancel;
    plat::sys::Event shown{plat::sys::Event::Reset::Manual, false};
};
// A global because the hook is a plain function pointer with no user argument. The fixture points
// it at its own boxes_ for its lifetime.
Boxes* g_boxes = nullptr;

// Stands in for the message box and records its arguments. The first argument is ignored.
int RecordBox(std::uint32_t, std::string_view text, std::string_view caption, std::uint32_t style) {
    g_boxes->captions.emplace_back(caption);
    g_boxes->texts.emplace_back(text);
    g_boxes->styles.push_back(style);
    g_boxes->shown.Set();
    return g_boxes->answer;
}

class AudioWaveTest : public ::testing::Test {
protected:
    AudioWaveTest() {
        g_boxes = &boxes_;
        previousHook_ = plat::sys::SetMessageBoxHook(&RecordBox);
        // kBlock / 2 * kBlocks = 512 * 24 = 12288 samples, which is 24576 bytes. That is exactly
        // PassThrough's default bytesExpected of kBlock * kBlocks.
        input_ = Ramp(kBlock / 2 * kBlocks);
        WriteWav(folder_.File("in.wav"), MakePcmFormat(1, 16, 8000), input_);
        backend_->AddDevice(Direction::Capture, "Line In", folder_.File("in.wav"));
        // With the default entry at index 0, Speakers becomes output entry 1 and Headphones entry
        // 2.
        backend_->AddDevice(Direction::Playback, "Speakers", folder_.File("out.wav"));
        backend_->AddDevice(Direction::Playback, "Headphones", folder_.File("phones.wav"));
    }
    ~AudioWaveTest() override {
        plat::sys::SetMessageBoxHook(previousHook_);
        g_boxes = nullptr;
    }

    // The block handler of a pass-through: every recorded block is played at once.
    struct PassThrough {
        std::mutex mutex;
        // A running total of recorded bytes. allIn is set once it reaches bytesExpected.
        std::uint32_t bytesIn = 0;
        int played = 0;
        plat::sys::Event allIn{plat::sys::Event::Reset::Manual, false};
        plat::sys::Event allPlayed{plat::sys::Event::Reset::Manual, false};
        // Automatic reset, so each Wait consumes one buffer hand-back rather than seeing an old
        // one.
        plat::sys::Event freed{plat::sys::Event::Reset::Automatic, false};
        std::atomic<void*> watched{nullptr}; // set when this buffer has played
        plat::sys::Event watchedPlayed{plat::sys::Event::Reset::Manual, false};
        // The count OnOutput compares with ==, so allPlayed fires only when played hits it
        // exactly. Tests that must never reach it set a larger value.
        int blocksToPlay = kBlocks;
        std::uint32_t bytesExpected = kBlock * kBlocks;
    };
    // Runs for each recorded block. A non-empty block is copied into a free output buffer, queued,
    // and Signal is called after the Write. A zero-byte block queues nothing and adds nothing to
    // the count.
    static void OnInput(void* user, RC_AudioWave* wave, const void* data, std::uint32_t bytes) {
        auto* p = static_cast<PassThrough*>(user);
        if (bytes != 0) {
            void* out = wave->GetFreeOutBuffer();
            ASSERT_NE(out, nullptr);
            std::memcpy(out, data, bytes);
            wave->Write(out, bytes);
            wave->Signal();
        }
        p->bytesIn += bytes;
        if (p->bytesIn >= p->bytesExpected) p->allIn.Set();
    }
    // Runs for each played buffer. It flags the watched buffer, counts plays toward blocksToPlay
    // and sets freed on every call, so an owner waiting for a free buffer wakes once per buffer.
    static void OnOutput(void* user, RC_AudioWave*, void* data, std::uint32_t) {
        auto* p = static_cast<PassThrough*>(user);
        if (data == p->watched.load()) p->watchedPlayed.Set();
        if (++p->played == p->blocksToPlay) p->allPlayed.Set();
        p->freed.Set();
    }

    // Four input buffers of kBlock each, and output buffers of the same size, so every recorded
    // block fills exactly one output buffer.
    std::unique_ptr<RC_AudioWave> MakeWave(int direction) {
        auto wave = std::make_unique<RC_AudioWave>(1, 16, 8000, direction);
        wave->SetInBufferCount(4);
        wave->SetInBufferSize(kBlock);
        wave->SetOutBufferSize(kBlock);
        wave->SetInDevice(1); // entry 0 is the system's default device
        wave->SetOutDevice(1);
        return wave;
    }

    // Declared first so it is destroyed last, after the backend and the wave files written into
    // it.
    AudioFolder folder_;
    std::vector<std::int16_t> input_;
    Boxes boxes_;
    plat::sys::MessageBoxHook previousHook_ = nullptr;
    plat::sys::FakeClock clock_;
    // Constructed after clock_ because it refers to it, and destroyed before it.
    plat::sys::ScopedClock useClock_{clock_};
    std::shared_ptr<FileAudioBackend> backend_ = std::make_shared<FileAudioBackend>();
    // Installs backend_ for the test's lifetime. The constructor body can use backend_ because
    // members are initialised before it runs.
    ScopedAudioBackend scope_{backend_};
};

} // namespace

TEST_F(AudioWaveTest, RecordedBlocksPlayBackUnchanged) {
    {
        PassThrough p; // outlives the wave, whose thread calls into it until the wave stops
        auto wave = MakeWave(RC_AudioWave::kBoth);
        wave->SetInputCallback(&OnInput, &p);
        wave->SetOutputCallback(&OnOutput, &p);
        // Opens both directions, so recorded blocks start flowing into OnInput.
        ASSERT_EQ(wave->Start(), 1);
        EXPECT_TRUE(wave->InputOpen());
        EXPECT_TRUE(wave->OutputOpen());
        // A second Start on a running wave still reports success.
        EXPECT_EQ(wave->Start(), 1); // already running
        // Both waits come before Stop, so out.wav holds all 24 blocks when it is compared.
        p.allIn.Wait();
        p.allPlayed.Wait();
        EXPECT_EQ(wave->Stop(), 1);
        EXPECT_FALSE(wave->InputOpen());
        // Nothing is running any more, so Stop reports 0.
        EXPECT_EQ(wave->Stop(), 0);
    }
    // Read only after the inner scope has destroyed the wave.
    EXPECT_EQ(ReadWav(folder_.File("out.wav")), input_);
    EXPECT_TRUE(boxes_.captions.empty());
}

TEST_F(AudioWaveTest, OwnerThreadFeedsTheSecondOutput) {
    {
        PassThrough p;
        auto wave = std::make_unique<RC_AudioWave>(1, 16, 8000, RC_AudioWave::kOutput);
        wave->SetOutBufferSize(kBlock);
        // Headphones is output entry 2, after the default entry and Speakers.
        ASSERT_EQ(wave->SetOutDeviceByName("Headphones"), 2);
        p.blocksToPlay = 40; // more than the 32 buffers: played ones come back for reuse
        wave->SetOutputCallback(&OnOutput, &p);
        ASSERT_EQ(wave->Start(), 1);
        std::vector<std::int16_t> block(kBlock / 2);
        for (int i = 0; i < 40;) {
            void* out = wave->GetFreeOutBuffer();
            if (out == nullptr) {
                // All 32 are queued: wait for the audio thread to hand one back.
                p.freed.Wait();
                continue;
            }
            // Each block holds its own index, so played[i * 512] must equal i when the blocks play
            // in order and none is lost.
            std::fill(block.begin(), block.end(), static_cast<std::int16_t>(i));
            std::memcpy(out, block.data(), kBlock);
            wave->Write(out, kBlock);
            ++i;
        }
        p.allPlayed.Wait();
    }
    const auto played = ReadWav(folder_.File("phones.wav"));
    // 40 blocks * 512 samples = 20480 samples.
    ASSERT_EQ(played.size(), 40u * kBlock / 2);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(played[i * kBlock / 2], i);
}

// An output fed from the owner's own thread (the codec stream's way): without an output callback
// the owner's calls take the played buffers back and no played buffer wakes the audio thread;
// a callback set while the output runs has the audio thread hand each one back again.
TEST_F(AudioWaveTest, WithoutAnOutputCallbackTheOwnerTakesPlayedBuffersBackAndTheThreadSleeps) {
    const struct {
        const char* what;
        bool callback;
    } cases[] = {{"no callback", false}, {"a callback set while the output runs", true}};
    for (const auto& c : cases) {
        // A device of its own: a device's file holds every stream it played.
        const char* device = c.callback ? "Monitor" : "Line Out";
        const std::string file = folder_.File(std::string(device) + ".wav");
        // Added on each pass. Devices persist across passes, so each case gets its own name and
        // file.
        backend_->AddDevice(Direction::Playback, device, file);
        PassThrough p;
        p.blocksToPlay = 40; // more than the 32 buffers: played ones come back for reuse
        {
            auto wave = std::make_unique<RC_AudioWave>(1, 16, 8000, RC_AudioWave::kOutput);
            wave->SetOutBufferSize(kBlock);
            ASSERT_GT(wave->SetOutDeviceByName(device), 0) << c.what;
            ASSERT_EQ(wave->Start(), 1);
            // Set only after Start, which makes this the "set while the output runs" case.
            if (c.callback) wave->SetOutputCallback(&OnOutput, &p);
            ASSERT_TRUE(wave->OutputOpen()) << c.what;
            std::vector<std::int16_t> block(kBlock / 2);
            for (int i = 0; i < 40;) {
                void* out = wave->GetFreeOutBuffer();
                if (out == nullptr) {
                    // All 32 are queued: the device is still playing the oldest.
                    std::this_thread::yield();
                    continue;
                }
                std::fill(block.begin(), block.end(), static_cast<std::int16_t>(i));
                std::memcpy(out, block.data(), kBlock);
                wave->Write(out, kBlock);
                // In the no-callback case these owner calls are what take played buffers back.
                wave->Signal();
                ++i;
            }
            if (c.callback) {
                p.allPlayed.Wait();
                EXPECT_GT(wave->ThreadWakes(), 0u) << c.what;
            } else {
                while (wave->Signal(), wave->QueuedOutCount() != 0) std::this_thread::yield();
                EXPECT_EQ(wave->ThreadWakes(), 0u) << c.what << ": a played buffer woke the audio thread";
                // OnOutput was never installed, so the count stays at zero.
                EXPECT_EQ(p.played, 0) << c.what;
            }
        }
        const auto played = ReadWav(file);
        ASSERT_EQ(played.size(), 40u * kBlock / 2) << c.what;
        for (int i = 0; i < 40; ++i) EXPECT_EQ(played[i * kBlock / 2], i) << c.what;
    }
}

// Each case makes a device fail its next opens with a given code and answers the resulting box. It
// then checks the attempts, the fake time spent and the recorded box.
TEST_F(AudioWaveTest, OpenFailuresRetryThenReport) {
    const struct {
        const char* name;
        Direction direction;
        const char* device;
        int failures;
        Result code;
        int answer;
        int started;
        int attempts;
        const char* caption;
        const char* text;
        std::uint32_t style;
        std::int64_t waitedMs;
    } cases[] = {
        {"input in use, given up", Direction::Capture, "Line In", 5, Result::Allocated,
         plat::sys::kIdCancel, 0, 5, "RC_AudioWave Wave-in Error",
         "The specified wave-in device is already in use.\nClose any other audio application "
         "that may use it.",
         70, 800},
        {"input in use, tried again", Direction::Capture, "Line In", 7, Result::Allocated,
         plat::sys::kIdYes, 1, 8, "RC_AudioWave Wave-in Error", nullptr, 70, 1200},
        {"input gone", Direction::Capture, "Line In", 5, Result::NoDriver, plat::sys::kIdOk, 0, 5,
         "RC_AudioWave Wave-in Error", "There is no driver installed on your system.", 0, 800},
        {"output refused", Direction::Playback, "Speakers", 5, Result::BadFormat,
         plat::sys::kIdOk, 0, 5, "RC_AudioWave Wave-out Error",
         "The specified format is not supported or cannot be translated.", 0, 800},
    };
    // Attempts 1 to 5 fail 200 ms apart (4 gaps, 800 ms), then a box is shown. In the retry case,
    // kIdYes leads to attempts 6 and 7 failing and attempt 8 opening. That adds 2 gaps, for 1200
    // ms in all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes from the previous case are cleared so index 0 is this case's box.
        boxes_.captions.clear();
        boxes_.texts.clear();
        boxes_.styles.clear();
        boxes_.answer = c.answer;
        auto wave = MakeWave(c.direction == Direction::Capture ? RC_AudioWave::kInput
                                                                : RC_AudioWave::kOutput);
        // Attempt counters accumulate across cases on the same device, so the difference is
        // compared.
        const int before = backend_->OpenAttempts(c.direction, c.device);
        backend_->FailNextOpens(c.direction, c.device, c.failures, c.code);
        const auto start = clock_.Now();
        EXPECT_EQ(wave->Start(), c.started);
        EXPECT_EQ(backend_->OpenAttempts(c.direction, c.device) - before, c.attempts);
        EXPECT_EQ(clock_.Now() - start, c.waitedMs * plat::sys::kNsPerMs); // 200 ms between tries
        ASSERT_EQ(boxes_.captions.size(), 1u);
        EXPECT_EQ(boxes_.captions[0], c.caption);
        if (c.text != nullptr) {
            EXPECT_EQ(boxes_.texts[0], c.text);
        }
        EXPECT_EQ(boxes_.styles[0], c.style);
        // A device is open exactly when Start reported success.
        EXPECT_EQ(wave->InputOpen() || wave->OutputOpen(), c.started == 1);
        // Stopping releases the device before the next case opens it.
        wave->Stop();
    }
}

TEST_F(AudioWaveTest, WithoutMessagesFailuresAreSilent) {
    auto wave = MakeWave(RC_AudioWave::kBoth);
    // With message boxes off, both directions fail five times each, yet no box is recorded.
    wave->ClearFlags(RC_AudioWave::kFlagMessages, 0);
    backend_->FailNextOpens(Direction::Capture, "Line In", 5, Result::Allocated);
    backend_->FailNextOpens(Direction::Playback, "Speakers", 5, Result::Allocated);
    EXPECT_EQ(wave->Start(), 0);
    EXPECT_TRUE(boxes_.captions.empty());
}

TEST_F(AudioWaveTest, RemovedInputIsReportedOnceAndOutputGoesOn) {
    // The capture device disappears once three blocks' worth of bytes have been read.
    backend_->RemoveAfterBytes(Direction::Capture, "Line In", 3 * kBlock);
    {
        PassThrough p;
        auto wave = MakeWave(RC_AudioWave::kBoth);
        // Large enough that allPlayed never fires. This test waits on watchedPlayed instead.
        p.blocksToPlay = 1000;
        wave->SetInputCallback(&OnInput, &p);
        wave->SetOutputCallback(&OnOutput, &p);
        ASSERT_EQ(wave->Start(), 1);
        // shown is manual-reset, so this returns even if the box came before the wait.
        boxes_.shown.Wait();
        ASSERT_EQ(boxes_.texts.size(), 1u);
        EXPECT_EQ(boxes_.texts[0],
                  "The wave-in device in use has been removed.\nYou may have to wait up to 15s "
                  "for the list of wave-in devices to be updated.");
        // Output keeps running without its input.
        EXPECT_TRUE(wave->OutputOpen());
        void* out = wave->GetFreeOutBuffer();
        ASSERT_NE(out, nullptr);
        std::memset(out, 0, kBlock);
        // Stored before Write so OnOutput cannot run first and miss it.
        p.watched = out;
        wave->Write(out, kBlock);
        p.watchedPlayed.Wait(); // buffers play in order: all before it have played too
        EXPECT_EQ(wave->Stop(), 1);
    }
    // Blocks recorded before the removal was seen may be dropped with it; whatever played is the
    // start of the input, then the block written afterwards.
    const auto played = ReadWav(folder_.File("out.wav"));
    // At least one recorded block plus the written one (1024 samples). At most three recorded
    // blocks plus it (2048 samples).
    ASSERT_GE(played.size(), 2u * kBlock / 2);
    ASSERT_LE(played.size(), 4u * kBlock / 2);
    // Everything except the last 512 samples, which belong to the zero block written after the
    // removal.
    const std::size_t recorded = played.size() - kBlock / 2;
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + recorded, input_.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + recorded, played.end(), [](auto v) { return v == 0; }));
    // Still one box after stopping, so the removal was not reported again.
    EXPECT_EQ(boxes_.texts.size(), 1u);
}

TEST_F(AudioWaveTest, BufferRulesAndFormat) {
    RC_AudioWave wave(2, 16, 48000, RC_AudioWave::kOutput);
    // Two channels of 16 bits give 4 bytes per frame, and 48000 * 4 = 192000 bytes per second.
    EXPECT_EQ(lxq_test::ByValue(wave.Format().blockAlign), 4);
    EXPECT_EQ(lxq_test::ByValue(wave.Format().avgBytesPerSec), 192000u);
    EXPECT_EQ(wave.OutBufferCount(), 32u);
    EXPECT_EQ(wave.InBufferCount(), 0u);
    // Values below 32 are raised to 32, while 40 is kept.
    wave.SetOutBufferCount(31);
    EXPECT_EQ(wave.OutBufferCount(), 32u);
    wave.SetOutBufferCount(40);
    EXPECT_EQ(wave.OutBufferCount(), 40u);
    // Sizes are rounded up: 1023 to 1024 and 1 to 4.
    wave.SetOutBufferSize(1023);
    EXPECT_EQ(wave.OutBufferSize(), 1024u);
    wave.SetInBufferSize(1);
    EXPECT_EQ(wave.InBufferSize(), 4u);
    wave.SetBitsPerSample(12); // ignored
    wave.SetChannels(3);       // ignored
    EXPECT_EQ(lxq_test::ByValue(wave.Format().bitsPerSample), 16);
    EXPECT_EQ(lxq_test::ByValue(wave.Format().channels), 2);
    // One channel is accepted, giving 8000 * 2 = 16000 bytes per second.
    wave.SetChannels(1);
    wave.SetSampleRate(8000);
    EXPECT_EQ(lxq_test::ByValue(wave.Format().avgBytesPerSec), 16000u);
    EXPECT_EQ(wave.InDevice(), -1);
    // No device is open, so there is no buffer to hand out.
    EXPECT_EQ(wave.GetFreeOutBuffer(), nullptr); // nothing open
}

TEST_F(AudioWaveTest, DefaultEntryTogglesWithoutChangingTheDevice) {
    RC_AudioWave wave(1, 16, 8000, RC_AudioWave::kBoth);
    // The default entry plus Speakers and Headphones.
    ASSERT_EQ(wave.OutDeviceNames().Count(), 3u);
    EXPECT_STREQ(wave.OutDeviceNames().Item(0), "Windows default");
    wave.SetOutDevice(0);
    // The default entry maps to kWaveMapper, and entry 2 (Headphones) maps to the backend's second
    // playback device, id 1.
    EXPECT_EQ(wave.DeviceIdFor(0, wave.OutDeviceNames()), static_cast<long>(kWaveMapper));
    wave.SetOutDevice(2);
    EXPECT_EQ(wave.DeviceIdFor(2, wave.OutDeviceNames()), 1);

    // Dropping the default entry shifts every index down by one. The selection follows the name,
    // moving from 2 to 1.
    wave.SetFlags(RC_AudioWave::kFlagNoDefaultEntry, 0);
    ASSERT_EQ(wave.OutDeviceNames().Count(), 2u);
    EXPECT_EQ(wave.OutDevice(), 1);
    EXPECT_STREQ(wave.OutDeviceNames().Item(1), "Headphones");
    EXPECT_EQ(wave.DeviceIdFor(1, wave.OutDeviceNames()), 1);

    // Restoring the entry moves the selection back to 2.
    wave.ClearFlags(RC_AudioWave::kFlagNoDefaultEntry, 0);
    EXPECT_EQ(wave.OutDevice(), 2);
    EXPECT_STREQ(wave.OutDeviceNames().Item(0), "Windows default");
}

TEST_F(AudioWaveTest, DeviceKindFollowsTheName) {
    const struct {
        const char* name;
        bool input;
        int kind;
    } cases[] = {
        {"Talvenor Virtual Card I", true, RC_AudioWave::kVirtualWave},
        {"Talvenor Virtual Card O", false, RC_AudioWave::kVirtualWave},
        {"Talvenor Virtual Card O", true, RC_AudioWave::kVirtualDevice},
        {"Talvenor Audio 2", false, RC_AudioWave::kVirtualDevice},
        {"talvenor Card I", true, RC_AudioWave::kPlain},
        {"Line In", true, RC_AudioWave::kPlain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RC_AudioWave::KindOfName(c.name, c.input), c.kind) << c.name;
}

TEST_F(AudioWaveTest, ReEnumerationKeepsSelectionsByName) {
    RC_AudioWave wave(1, 16, 8000, RC_AudioWave::kBoth);
    wave.SetOutDeviceByName("Headphones");
    wave.SetInDeviceByName("Line In");
    backend_->AddDevice(Direction::Playback, "HDMI", folder_.File("hdmi.wav"));
    backend_->RemoveDevice(Direction::Playback, "Speakers");
    backend_->RemoveDevice(Direction::Capture, "Line In");
    // The output list is now the default entry, Headphones and HDMI, so Headphones is index 1.
    wave.EnumerateDevices();
    EXPECT_STREQ(wave.OutDeviceNames().Item(static_cast<std::size_t>(wave.OutDevice())),
                 "Headphones");
    EXPECT_EQ(wave.OutDevice(), 1);
    // The selected input is gone, so the selection falls back to the default entry.
    EXPECT_EQ(wave.InDevice(), 0); // gone: the default entry
    EXPECT_EQ(wave.SetOutDeviceByName("Speakers"), -1);
}

TEST_F(AudioWaveTest, CanOpenAsksTheDevicesWithoutOpening) {
    auto wave = MakeWave(RC_AudioWave::kBoth);
    // Each CanOpen queries the devices, and neither query counts as an open.
    EXPECT_EQ(wave->CanOpen(), 1);
    wave->SetChannels(2); // the input file is mono
    EXPECT_EQ(wave->CanOpen(), 0);
    // The two queries from the two CanOpen calls above.
    EXPECT_EQ(backend_->OpenAttempts(Direction::Capture, "Line In"), 2); // queries only
    // The output alone opens: the devices run, and the input's failure is reported.
    EXPECT_EQ(wave->Start(), 1);
    EXPECT_FALSE(wave->InputOpen());
    EXPECT_TRUE(wave->OutputOpen());
    ASSERT_EQ(boxes_.captions.size(), 1u);
    EXPECT_EQ(boxes_.captions[0], "RC_AudioWave Wave-in Error");
}

TEST_F(AudioWaveTest, VirtualCardWaveDeviceTakesItsOwnFormatTag) {
    // Added after Line In, so it becomes input entry 2.
    backend_->AddDevice(Direction::Capture, "Talvenor Virtual Card I", folder_.File("in.wav"));
    RC_AudioWave wave(1, 16, 8000, RC_AudioWave::kInput);
    wave.SetInBufferCount(2);
    ASSERT_EQ(wave.SetInDeviceByName("Talvenor Virtual Card I"), 2);
    EXPECT_EQ(wave.InKind(), RC_AudioWave::kVirtualWave);
    // Both the input selector and 3 get 0 from QueryVirtualFormat.
    EXPECT_EQ(wave.QueryVirtualFormat(RC_AudioWave::kInput), 0); // no such card answers here
    EXPECT_EQ(wave.QueryVirtualFormat(3), 0);
    // A plain sound card does not take that format, so the device refuses it.
    EXPECT_EQ(wave.Start(), 0);
    ASSERT_EQ(boxes_.texts.size(), 1u);
    EXPECT_EQ(boxes_.texts[0], "The specified format is not supported or cannot be translated.");
    // Switching back to the plain device lets Start open with the ordinary format.
    wave.SetInDeviceByName("Line In");
    EXPECT_EQ(wave.InKind(), RC_AudioWave::kPlain);
    EXPECT_EQ(wave.Start(), 1);
}
