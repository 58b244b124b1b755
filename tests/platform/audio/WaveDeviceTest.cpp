/*
 * Tests the wave-in and wave-out device layer, mostly against a file-backed audio backend that
 * stands in for the sound card, and also covers the null backend, pacing on fake clocks,
 * device-change messages and choosing a backend from the environment. The fixture writes a
 * five-block ramp as the capture file and registers one capture and one playback device. It then
 * installs the backend through ScopedAudioBackend, so the static WaveIn and WaveOut calls reach
 * it. Tests give devices headers cut from one byte array and wait on an automatic-reset event,
 * checking each header's done flag after each wake.
 */
#include "platform/audio/AudioSystem.h"
#include "platform/audio/FileAudioBackend.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/audio/WaveIn.h"
#include "platform/audio/WaveOut.h"
#include "platform/sys/Clock.h"
#include "platform/sys/MessageBox.h"
#include "platform/win/MessageApi.h"
#include "platform/win/WindowApi.h"

#include "tests/platform/audio/AudioTestKit.h"
#include "tests/platform/sys/FileSizeLimit.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace plat::audio;
using namespace plat::audio::testing;
using plat::sys::Event;

namespace {

// 256 bytes are 128 samples of 16-bit mono, which last 16 ms at 8 kHz.
constexpr std::uint32_t kBlock = 256; // bytes

class WaveDeviceTest : public ::testing::Test {
protected:
    WaveDeviceTest() {
        format_ = MakePcmFormat(1, 16, 8000);
        // 128 samples a block times 5 gives 640 samples (1280 bytes), so a sixth buffer finds the
        // source ended.
        input_ = Ramp(kBlock / 2 * 5); // five whole blocks
        WriteWav(folder_.File("in.wav"), format_, input_);
        // The capture device reads the ramp just written; the playback device below writes
        // out.wav.
        backend_->AddDevice(Direction::Capture, "Line In", folder_.File("in.wav"));
        backend_->AddDevice(Direction::Playback, "Speakers", folder_.File("out.wav"));
    }

    // Block i of the array sits at byte i * kBlock, so one memcpy of several blocks into bytes
    // fills the headers in order.
    struct Buffers {
        explicit Buffers(std::size_t count) : bytes(count * kBlock), headers(count) {
            for (std::size_t i = 0; i < count; ++i) {
                headers[i].data = bytes.data() + i * kBlock;
                headers[i].bufferLength = kBlock;
            }
        }
        std::vector<unsigned char> bytes;
        std::vector<WaveHeader> headers;
    };

    // Waits until the header is done; each completion sets the event.
    static void WaitDone(Event& event, const WaveHeader& h) {
        while (!(LoadHeaderFlags(h) & kHeaderDone)) event.Wait();
    }

    // Members are built in this order and torn down in reverse, so the backend is uninstalled
    // before the folder and its files go.
    AudioFolder folder_;
    WaveFormat format_{};
    std::vector<std::int16_t> input_;
    std::shared_ptr<FileAudioBackend> backend_ = std::make_shared<FileAudioBackend>();
    // Declared after backend_, so it installs an already constructed backend for the whole test.
    ScopedAudioBackend scope_{backend_};
    // Automatic reset, starting unsignalled: one Wait consumes one signal.
    Event event_{Event::Reset::Automatic, false};
};

} // namespace

TEST_F(WaveDeviceTest, ListsDevicesWithTheirFormats) {
    // The fixture registered exactly one device in each direction.
    ASSERT_EQ(WaveIn::DeviceCount(), 1u);
    ASSERT_EQ(WaveOut::DeviceCount(), 1u);
    WaveCaps caps{};
    ASSERT_EQ(WaveIn::GetCaps(0, caps), Result::NoError);
    EXPECT_STREQ(caps.name, "Line In");
    EXPECT_EQ(caps.nativeFormat.samplesPerSec, 8000u);
    // The mapper id is accepted for capabilities as well as real device ids.
    EXPECT_EQ(WaveIn::GetCaps(kWaveMapper, caps), Result::NoError);
    // Playback has only id 0, so id 1 is out of range.
    EXPECT_EQ(WaveOut::GetCaps(1, caps), Result::BadDeviceId);
}

TEST_F(WaveDeviceTest, RecordsTheFileInOrderThenReportsItsEnd) {
    std::unique_ptr<WaveIn> in;
    ASSERT_EQ(WaveIn::Open(in, 0, format_, &event_), Result::NoError);
    Buffers b(2);
    for (auto& h : b.headers) {
        ASSERT_EQ(in->Prepare(h), Result::NoError);
        ASSERT_EQ(in->AddBuffer(h), Result::NoError);
    }
    // A header already in the queue can be neither queued again nor unprepared.
    EXPECT_EQ(in->AddBuffer(b.headers[0]), Result::StillPlaying);
    EXPECT_EQ(in->Unprepare(b.headers[0]), Result::StillPlaying);
    ASSERT_EQ(in->Start(), Result::NoError);

    std::vector<std::int16_t> recorded;
    // block % 2 alternates headers 0,1,0,1,0,1, and each is requeued after reading, so the device
    // always holds the other one; blocks 0 to 4 carry 256 bytes and block 5 finds 0.
    for (int block = 0; block < 6; ++block) {
        WaveHeader& h = b.headers[block % 2];
        WaitDone(event_, h);
        const auto* s = static_cast<const std::int16_t*>(h.data);
        // bytesRecorded counts bytes, so halving gives 16-bit samples.
        recorded.insert(recorded.end(), s, s + h.bytesRecorded / 2);
        if (block < 5) EXPECT_EQ(h.bytesRecorded, kBlock) << block;
        else EXPECT_EQ(h.bytesRecorded, 0u); // the source has ended
        ASSERT_EQ(in->AddBuffer(h), Result::NoError);
    }
    EXPECT_EQ(recorded, input_);
    // Reset hands back both queued headers, clearing their in-queue flags.
    ASSERT_EQ(in->Reset(), Result::NoError);
    for (auto& h : b.headers) EXPECT_EQ(LoadHeaderFlags(h) & kHeaderInQueue, 0u);
}

TEST_F(WaveDeviceTest, RefusesWhatTheDeviceCannotDo) {
    std::unique_ptr<WaveIn> in;
    // The capture file is mono, and a two-channel request returns BadFormat.
    EXPECT_EQ(WaveIn::Open(in, 0, MakePcmFormat(2, 16, 8000), nullptr), Result::BadFormat);
    EXPECT_EQ(WaveIn::Open(in, 3, format_, nullptr), Result::BadDeviceId);
    // The trailing true only asks whether the format is supported: it returns NoError and leaves
    // in empty.
    EXPECT_EQ(WaveIn::Open(in, 0, format_, nullptr, true), Result::NoError);
    EXPECT_EQ(in, nullptr); // a format query opens nothing
    ASSERT_EQ(WaveIn::Open(in, 0, format_, nullptr), Result::NoError);
    std::unique_ptr<WaveIn> second;
    // While the first handle is open, a second open of the same device returns Allocated.
    EXPECT_EQ(WaveIn::Open(second, 0, format_, nullptr), Result::Allocated);
    WaveHeader unprepared{};
    // A header never passed to Prepare is refused.
    EXPECT_EQ(in->AddBuffer(unprepared), Result::Unprepared);
}

TEST_F(WaveDeviceTest, ScriptedOpenFailuresRunOut) {
    // Two scripted failures, then a real open; the backend counts all three attempts.
    backend_->FailNextOpens(Direction::Playback, "Speakers", 2, Result::Allocated);
    std::unique_ptr<WaveOut> out;
    EXPECT_EQ(WaveOut::Open(out, 0, format_, nullptr), Result::Allocated);
    EXPECT_EQ(WaveOut::Open(out, 0, format_, nullptr), Result::Allocated);
    EXPECT_EQ(WaveOut::Open(out, 0, format_, nullptr), Result::NoError);
    EXPECT_EQ(backend_->OpenAttempts(Direction::Playback, "Speakers"), 3);
}

TEST_F(WaveDeviceTest, RemovedInputDeliversItsLastBlockThenRefusesBuffers) {
    // After 512 bytes the device goes: headers 0 and 1 fill completely and header 2 gets nothing.
    backend_->RemoveAfterBytes(Direction::Capture, "Line In", kBlock * 2);
    std::unique_ptr<WaveIn> in;
    ASSERT_EQ(WaveIn::Open(in, 0, format_, &event_), Result::NoError);
    Buffers b(3);
    for (auto& h : b.headers) {
        in->Prepare(h);
        in->AddBuffer(h);
    }
    in->Start();
    WaitDone(event_, b.headers[1]);
    EXPECT_EQ(b.headers[1].bytesRecorded, kBlock);
    // Once the device is gone, queueing returns NoDriver.
    EXPECT_EQ(in->AddBuffer(b.headers[0]), Result::NoDriver);
    EXPECT_EQ(LoadHeaderFlags(b.headers[2]) & kHeaderDone, 0u); // never filled
    // Reset returns header 2 marked done although nothing was recorded into it.
    in->Reset();
    EXPECT_NE(LoadHeaderFlags(b.headers[2]) & kHeaderDone, 0u); // handed back by the reset
}

TEST_F(WaveDeviceTest, PlayedBuffersMakeTheOutputFile) {
    {
        // out is destroyed at the closing brace, before out.wav is read.
        std::unique_ptr<WaveOut> out;
        ASSERT_EQ(WaveOut::Open(out, 0, format_, &event_), Result::NoError);
        Buffers b(2);
        std::memcpy(b.bytes.data(), input_.data(), 2 * kBlock);
        // With header 0 at 256 bytes and header 1 at 100, the file gets 356 bytes, that is (256 +
        // 100) / 2 = 178 samples.
        b.headers[1].bufferLength = 100; // a short last buffer plays only its length
        for (auto& h : b.headers) {
            out->Prepare(h);
            ASSERT_EQ(out->Write(h), Result::NoError);
        }
        WaitDone(event_, b.headers[1]);
        // Unlike a queued header, a done one unprepares.
        EXPECT_EQ(out->Unprepare(b.headers[1]), Result::NoError);
    }
    std::vector<std::int16_t> expected(input_.begin(), input_.begin() + (kBlock + 100) / 2);
    EXPECT_EQ(ReadWav(folder_.File("out.wav")), expected);
}

TEST_F(WaveDeviceTest, ADeviceOpenedAgainKeepsWhatItPlayedBeforeAndAnEarlierRunsFileGoes) {
    // A file from an earlier run is replaced, as before.
    WriteWav(folder_.File("out.wav"), format_, Ramp(64, 999));
    // Each call opens the device, writes `blocks` blocks starting at block `from` (sample from *
    // 128), waits for the last, and closes it on return; calls (0,2), (2,1) and (3,2) cover all
    // five blocks once.
    auto play = [&](std::size_t from, std::size_t blocks) {
        std::unique_ptr<WaveOut> out;
        ASSERT_EQ(WaveOut::Open(out, 0, format_, &event_), Result::NoError);
        Buffers b(blocks);
        std::memcpy(b.bytes.data(), input_.data() + from * kBlock / 2, blocks * kBlock);
        for (auto& h : b.headers) {
            out->Prepare(h);
            ASSERT_EQ(out->Write(h), Result::NoError);
        }
        WaitDone(event_, b.headers.back());
    };
    // Three opens, as a demodulator restarted twice opens its loudspeaker.
    play(0, 2);
    play(2, 1);
    play(3, 2);
    // The stale 64-sample file is gone, and the three opens add up to the whole ramp.
    EXPECT_EQ(ReadWav(folder_.File("out.wav")), input_) << "every block of every open, in order";
    // No .tmp file is left beside the output after the last close.
    EXPECT_FALSE(std::filesystem::exists(folder_.File("out.wav.tmp")));
}

// A loudspeaker that cannot record into its file (another program's recording is under way
// there) or that finds a recording an ended run left tells the user where the sound goes, in a
// box named after the device; an open that records where it was asked to says nothing.
TEST_F(WaveDeviceTest, ALoudspeakerThatRecordsElsewhereOrKeepsAnEndedRunsRecordingSaysWhereInABox) {
    struct Box {
        std::string caption, text;
    };
    // Static, because the hook lambda captures nothing and can reach only statics.
    static std::vector<Box> boxes;
    boxes.clear();
    // Every box is recorded and answered OK instead of being shown; the previous hook is restored
    // at the end.
    const auto previous = plat::sys::SetMessageBoxHook([](std::uint32_t, std::string_view text, std::string_view caption,
                                                          std::uint32_t) {
        boxes.push_back({std::string(caption), std::string(text)});
        return plat::sys::kIdOk;
    });
    const std::string out = folder_.File("out.wav");
    const struct {
        const char* what;
        std::function<void()> before;
        std::string text;  // empty: no box
    } cases[] = {
        {"nothing there", [] {}, ""},
        {"another program records there", [] {},
         out + " is being recorded by another program.\nThis recording goes to " + folder_.File("out-2.wav") + "."},
        {"an ended run's recording", [&] { WriteWav(folder_.File("ended.wav"), format_, Ramp(64));
                                           // This leaves a complete WAV under out.wav.tmp before
                                           // the device opens.
                                           std::filesystem::rename(folder_.File("ended.wav"), out + ".tmp"); },
         out + ".tmp held a recording of a run that ended before completing it.\nIt is kept as " +
             folder_.File("out.unfinished.wav") + "."},
    };
    // Each case builds its own backend so that its device has not played yet.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A loudspeaker that has not played yet: once it has, it goes on with its own file.
        auto card = std::make_shared<FileAudioBackend>();
        card->AddDevice(Direction::Playback, "Speakers", out);
        // This scope replaces the fixture's backend for this case only.
        ScopedAudioBackend fresh(card);
        boxes.clear();
        c.before();
        WavWriter another;
        // Only the "another program" case holds out.wav open through a second writer before the
        // device opens.
        if (c.text.find("another program") != std::string::npos) {
            ASSERT_TRUE(another.Open(out, format_));
        }
        std::unique_ptr<WaveOut> speakers;
        ASSERT_EQ(WaveOut::Open(speakers, 0, format_, &event_), Result::NoError);
        if (c.text.empty()) {
            EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Speakers");
            EXPECT_EQ(boxes[0].text, c.text);
        }
        speakers.reset();
        boxes.clear();
        // Opening again on the same backend raises no box in any case.
        ASSERT_EQ(WaveOut::Open(speakers, 0, format_, &event_), Result::NoError);
        EXPECT_TRUE(boxes.empty()) << "opened again, it goes on where it recorded: " << boxes.front().text;
        speakers.reset();
        // Releases out.wav before the next case.
        another.Close();
    }
    plat::sys::SetMessageBoxHook(previous);
}

// A loudspeaker recording onto a disk that refuses more keeps what reached it and goes on beside
// it; a disk that then takes nothing, also once the device is opened again (as the demodulator
// does after every sleep), loses what it refuses until it takes more. All of it is one trouble:
// told once, in a box named after the device that asks nothing and keeps nobody from the program;
// the rest goes to the debug output. The sound card plays on all along.
TEST_F(WaveDeviceTest, ALoudspeakerWhoseDiskRefusesSaysSoOnceAcrossItsOpens) {
    // Static for the captureless hook; the mutex is there because boxes may be raised on the
    // device's thread.
    static std::mutex mutex;
    static std::vector<std::string> boxes;  // told on the device's thread
    static std::vector<std::uint32_t> styles;
    boxes.clear();
    styles.clear();
    const auto previous = plat::sys::SetMessageBoxHook([](std::uint32_t, std::string_view text, std::string_view caption,
                                                          std::uint32_t style) {
        std::lock_guard lock(mutex);
        boxes.push_back(std::string(caption) + ": " + std::string(text));
        styles.push_back(style);
        return plat::sys::kIdOk;
    });
    const std::string out = folder_.File("out.wav"), beside = folder_.File("out-2.wav"), third = folder_.File("out-3.wav");
    Buffers b(5);
    std::memcpy(b.bytes.data(), input_.data(), 5 * kBlock);
    // Each entry of room below is passed to disk.Set before its block is played.
    plat::sys::testing::FileSizeLimit disk;
    // Played one at a time; before each, the disk takes: everything, 100 bytes more than the
    // first block, nothing (then the device is opened again), nothing, everything again.
    const rlim_t room[] = {RLIM_INFINITY, sizeof(WavFileHeader) + kBlock + 100, 0, 0, RLIM_INFINITY};
    std::unique_ptr<WaveOut> speakers;
    for (std::size_t i = 0; i < b.headers.size(); ++i) {
        // The device opens before block 0 and again before block 3, the second block that finds no
        // room.
        if (i == 0 || i == 3) {
            speakers.reset();
            ASSERT_EQ(WaveOut::Open(speakers, 0, format_, &event_), Result::NoError);
        }
        // Only a finite room's Set result is checked.
        if (room[i] == RLIM_INFINITY) disk.Set(RLIM_INFINITY);
        else ASSERT_TRUE(disk.Set(room[i]));
        speakers->Prepare(b.headers[i]);
        ASSERT_EQ(speakers->Write(b.headers[i]), Result::NoError);
        WaitDone(event_, b.headers[i]);
    }
    speakers.reset();
    plat::sys::SetMessageBoxHook(previous);
    std::lock_guard lock(mutex);
    // One box in total across both opens and three refusing blocks.
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Speakers: " + out + " takes no more of the recording (File too large): it is kept with the 0.0 s that "
                         "reached the disk.\nThe recording goes on in " + beside + ".",
                     }));
    ASSERT_EQ(styles.size(), 1u);
    // The style carries the modeless flag, so the box does not block the program.
    EXPECT_NE(styles[0] & plat::sys::kMbModeless, 0u) << "a box that keeps nobody from the program";
    // Turns a byte range of the ramp into samples: bytes from to from + bytes become samples from
    // / 2 to (from + bytes) / 2.
    const auto blocks = [&](std::size_t from, std::size_t bytes) {
        return std::vector<std::int16_t>(input_.begin() + from / 2, input_.begin() + (from + bytes) / 2);
    };
    // Blocks 2 and 3 meet a disk that takes nothing and appear in no file; block 4, at byte 1024,
    // goes to the third file.
    EXPECT_EQ(ReadWav(out), blocks(0, kBlock + 100));
    EXPECT_EQ(ReadWav(beside), blocks(kBlock + 100, kBlock - 100)) << "the rest of the block cut short";
    EXPECT_EQ(ReadWav(third), blocks(4 * kBlock, kBlock)) << "what the disk took again";
}

TEST_F(WaveDeviceTest, PacedDevicesKeepRealTimeOnTheClock) {
    plat::sys::FakeClock clock;
    plat::sys::ScopedClock useClock(clock);
    // Real-time pacing makes the device spend the clock time its audio lasts.
    auto paced = std::make_shared<FileAudioBackend>(FileAudioBackend::Pacing::RealTime);
    paced->AddDevice(Direction::Capture, "Line In", folder_.File("in.wav"));
    ScopedAudioBackend scope(paced);
    const auto start = clock.Now();
    std::unique_ptr<WaveIn> in;
    ASSERT_EQ(WaveIn::Open(in, 0, format_, &event_), Result::NoError);
    Buffers b(1);
    in->Prepare(b.headers[0]);
    in->AddBuffer(b.headers[0]);
    in->Start();
    WaitDone(event_, b.headers[0]);
    // 256 bytes of 16-bit mono at 8 kHz last 16 ms.
    EXPECT_EQ(clock.Now() - start, 16 * plat::sys::kNsPerMs);
}

// A fake clock that keeps the time of every wake-up of a sleeper.
class WakeRecordingClock final : public plat::sys::Clock {
public:
    plat::sys::Nanoseconds Now() const override { return now_.load(); }
    void Sleep(plat::sys::Nanoseconds duration) override {
        // fetch_add returns the time before the sleep, so woke is the time of waking; a negative
        // duration leaves the clock where it is.
        const plat::sys::Nanoseconds woke = now_.fetch_add(duration > 0 ? duration : 0) + duration;
        std::lock_guard<std::mutex> hold(mutex_);
        wakes_.push_back(woke);
    }
    bool IsFake() const override { return true; }
    std::vector<plat::sys::Nanoseconds> Wakes() {
        // Returns a copy under the lock, since Sleep may append from another thread.
        std::lock_guard<std::mutex> hold(mutex_);
        return wakes_;
    }

private:
    // Atomic so Now can be read while a sleeper advances it.
    std::atomic<plat::sys::Nanoseconds> now_{0};
    std::mutex mutex_;
    std::vector<plat::sys::Nanoseconds> wakes_;
};

// Eight blocks of 16 ms (128 ms): played in real time, the device wakes once each 50 ms period and
// moves the blocks that are due by its end, not once a block; nothing is moved before it is due
// and every block reaches the file.
TEST_F(WaveDeviceTest, PacedPlaybackMovesItsBlocksAPeriodAtATime) {
    WakeRecordingClock clock;
    plat::sys::ScopedClock useClock(clock);
    auto paced = std::make_shared<FileAudioBackend>(FileAudioBackend::Pacing::RealTime);
    paced->AddDevice(Direction::Playback, "Speakers", folder_.File("paced.wav"));
    ScopedAudioBackend scope(paced);
    const std::vector<std::int16_t> audio = Ramp(kBlock / 2 * 8);
    {
        std::unique_ptr<WaveOut> out;
        ASSERT_EQ(WaveOut::Open(out, 0, format_, &event_), Result::NoError);
        Buffers b(8);
        std::memcpy(b.bytes.data(), audio.data(), 8 * kBlock);
        for (auto& h : b.headers) {
            out->Prepare(h);
            ASSERT_EQ(out->Write(h), Result::NoError);
        }
        WaitDone(event_, b.headers.back());
    }
    constexpr plat::sys::Nanoseconds ms = plat::sys::kNsPerMs;
    // 128 ms of audio needs three 50 ms periods: the wake at 150 ms moves the blocks due by 128
    // ms.
    EXPECT_EQ(clock.Wakes(), (std::vector<plat::sys::Nanoseconds>{50 * ms, 100 * ms, 150 * ms}));
    EXPECT_EQ(ReadWav(folder_.File("paced.wav")), audio);
}

TEST_F(WaveDeviceTest, NullDevicesRecordSilenceAndSwallowPlayback) {
    ScopedAudioBackend scope(std::make_shared<NullAudioBackend>());
    plat::sys::FakeClock clock;
    plat::sys::ScopedClock useClock(clock);
    std::unique_ptr<WaveIn> in;
    // Opens through the mapper id rather than a device index.
    ASSERT_EQ(WaveIn::Open(in, kWaveMapper, format_, &event_), Result::NoError);
    Buffers b(1);
    // A nonzero fill, so zeros afterwards show that the device wrote them.
    std::memset(b.bytes.data(), 0x55, kBlock);
    in->Prepare(b.headers[0]);
    in->AddBuffer(b.headers[0]);
    in->Start();
    WaitDone(event_, b.headers[0]);
    EXPECT_EQ(b.headers[0].bytesRecorded, kBlock);
    // Every byte of the block was overwritten with silence.
    EXPECT_EQ(std::count(b.bytes.begin(), b.bytes.end(), 0), static_cast<long>(kBlock));
}

TEST_F(WaveDeviceTest, DeviceChangesReachRegisteredWindows) {
    using namespace plat::win;
    static std::vector<WParam> events;
    events.clear();
    // Static, because the window procedure captures nothing.
    const Hwnd window = CreateMessageWindow([](Hwnd, std::uint32_t msg, WParam w, LParam) -> LResult {
        if (msg == WM_DEVICECHANGE) events.push_back(w);
        return 0;
    });
    const std::uint32_t registration = RegisterDeviceNotification(window);
    ASSERT_NE(registration, 0u);
    // Each change posts a nodes-changed message followed by an arrival or removal message, in that
    // order.
    backend_->AddDevice(Direction::Capture, "USB Audio", folder_.File("in.wav"));
    backend_->RemoveDevice(Direction::Capture, "Line In");
    Msg msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(msg);
    EXPECT_EQ(events, (std::vector<WParam>{kDeviceNodesChanged, kDeviceArrival,
                                           kDeviceNodesChanged, kDeviceRemoveComplete}));
    WaveCaps caps{};
    // With "Line In" removed, the new device takes index 0.
    ASSERT_EQ(WaveIn::GetCaps(0, caps), Result::NoError);
    EXPECT_STREQ(caps.name, "USB Audio");
    EXPECT_TRUE(UnregisterDeviceNotification(registration));
    // A registration can be undone only once.
    EXPECT_FALSE(UnregisterDeviceNotification(registration));
    DestroyWindow(window);
}

TEST(AudioBackendChoice, EnvironmentNamesTheBackEndAndItsFiles) {
    AudioFolder folder;
    WriteWav(folder.File("in.wav"), MakePcmFormat(1, 16, 8000), Ramp(16));
    const struct {
        const char* kind;
        const char* firstInput;
        std::size_t mixers;
    } cases[] = {{"null", "Null input", 1}, {"file", "File input", 1}};
    for (const auto& c : cases) {
        // The third argument 1 overwrites values left by the previous case.
        setenv("LXQ745_AUDIO", c.kind, 1);
        setenv("LXQ745_AUDIO_IN", folder.File("in.wav").c_str(), 1);
        setenv("LXQ745_AUDIO_OUT", folder.File("out.wav").c_str(), 1);
        auto backend = MakeBackendFromEnvironment();
        const auto inputs = backend->Devices(Direction::Capture);
        ASSERT_EQ(inputs.size(), 1u) << c.kind;
        EXPECT_STREQ(inputs[0].name, c.firstInput);
        // Both kinds report one mixer, and wave-in 0 maps to mixer 0.
        EXPECT_EQ(backend->Mixers().size(), c.mixers);
        EXPECT_EQ(backend->MixerOfWaveIn(0), 0);
    }
    // Unset so that later tests do not pick up this choice.
    unsetenv("LXQ745_AUDIO");
    unsetenv("LXQ745_AUDIO_IN");
    unsetenv("LXQ745_AUDIO_OUT");
}
