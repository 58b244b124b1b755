/*
 * Tests for WavWriter and WavReader, driven only through their public calls and the kit's
 * WriteWav, ReadWav and Ramp helpers. The writer is seen to record into the name plus ".tmp",
 * which reads back during recording, and to put the finished file at its name only on Close.
 * Recorders meeting at one name go to numbered names beside it; what a killed run left at the
 * temporary is kept under an ".unfinished" name; anything a user placed at the temporary is left
 * alone. Each such move is told twice, as the writer's Notice and, with a newline, in the captured
 * debug output. The reader is checked against odd chunk layouts, non-WAV input and files that
 * could block it.
 */
#include "platform/audio/WavFile.h"

#include "tests/platform/audio/AudioTestKit.h"
#include "tests/platform/sys/MountedImage.h"
#include "tests/platform/sys/SaveTargets.h"
#include "tests/platform/sys/TempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>

using namespace plat::audio;
using namespace plat::audio::testing;

// Round trip of a stereo file: the derived header fields and the file size are checked, not only
// the samples.
TEST(WavFile, WrittenSamplesAndFormatReadBack) {
    AudioFolder folder;
    const auto format = MakePcmFormat(2, 16, 22050);
    const auto samples = Ramp(1000);
    WriteWav(folder.File("a.wav"), format, samples);
    WaveFormat read{};
    EXPECT_EQ(ReadWav(folder.File("a.wav"), &read), samples);
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.samplesPerSec, 22050u);
    // blockAlign is 2 channels × 2 bytes = 4, and avgBytesPerSec is 22050 × 4 = 88200.
    EXPECT_EQ(read.blockAlign, 4);
    EXPECT_EQ(read.avgBytesPerSec, 88200u);
    // The 1000 values of Ramp(1000) are 16-bit, so 2000 data bytes follow the 44-byte header.
    EXPECT_EQ(std::filesystem::file_size(folder.File("a.wav")), 44u + 2000u);
}

// A writer over an existing file that is destroyed without Close must leave the earlier file as it
// was and remove its temporary.
TEST(WavFile, UnfinishedWriteKeepsTheEarlierFile) {
    AudioFolder folder;
    const auto format = MakePcmFormat(1, 16, 8000);
    WriteWav(folder.File("a.wav"), format, Ramp(10));
    {
        WavWriter writer;
        ASSERT_TRUE(writer.Open(folder.File("a.wav"), format));
        const auto other = Ramp(50, 100);
        // Write takes a byte count: 100 bytes are the 50 samples of other.
        writer.Write(other.data(), 100);
        // No Close: as if the program ended mid-write.
    }
    EXPECT_EQ(ReadWav(folder.File("a.wav")), Ramp(10));
    EXPECT_FALSE(std::filesystem::exists(folder.File("a.wav.tmp")));
}

// The temporary must open as a valid, empty WAV right after Open, so a killed run never leaves a
// broken file.
TEST(WavFile, TheFileBeingWrittenPlaysUpToItsLastWholeSecond) {
    // What a process killed while recording leaves behind: the temporary file as it is.
    AudioFolder folder;
    const auto format = MakePcmFormat(1, 16, 8000); // 16000 bytes a second
    WavWriter writer;
    ASSERT_TRUE(writer.Open(folder.File("a.wav"), format));
    {
        WavReader empty;
        ASSERT_TRUE(empty.Open(folder.File("a.wav.tmp"))) << "an empty recording, not a broken one: " << empty.Error();
        EXPECT_EQ(empty.DataBytes(), 0u);
        EXPECT_EQ(empty.Format().samplesPerSec, 8000u);
    }
    const auto samples = Ramp(20000); // two and a half seconds, written in blocks of 20 ms
    // Each step is 160 samples = 320 bytes = 20 ms at 16000 bytes a second, so 125 blocks give 2.5
    // s.
    for (std::size_t i = 0; i < samples.size(); i += 160) ASSERT_TRUE(writer.Write(&samples[i], 320));
    const std::vector<std::int16_t> twoSeconds(samples.begin(), samples.begin() + 16000);
    // Only the first 16000 samples, two whole seconds, are readable in the temporary; the last
    // half second is not yet covered by its header.
    EXPECT_EQ(ReadWav(folder.File("a.wav.tmp")), twoSeconds);
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(ReadWav(folder.File("a.wav")), samples) << "a clean close still gives the whole file";
    EXPECT_FALSE(std::filesystem::exists(folder.File("a.wav.tmp")));
}

TEST(WavFile, ReaderSkipsUnknownChunksAndStopsAtTheRealEnd) {
    AudioFolder folder;
    // RIFF, a LIST chunk of odd size (padded), fmt, then a data chunk that claims more than is there.
    std::string bytes = "RIFF____WAVE";
    // The LIST chunk's size of 3 is odd, so a pad byte follows and the chunk takes 12 bytes; the
    // reader must skip the pad to find fmt.
    bytes += std::string("LIST\x03\0\0\0abc\0", 12);
    WavFileHeader h{};
    std::memcpy(h.fmt.id, "fmt ", 4);
    h.fmt.size = 16;
    h.formatTag = 1;
    h.channels = 1;
    h.samplesPerSec = 8000;
    h.avgBytesPerSec = 16000;
    h.blockAlign = 2;
    h.bitsPerSample = 16;
    std::memcpy(h.data.id, "data", 4);
    h.data.size = 1000;
    // Copying from h.fmt leaves out the header's first 12 bytes, the RIFF part that bytes already
    // holds.
    bytes.append(reinterpret_cast<const char*>(&h.fmt), sizeof h - 12);
    // Only 4 of the 1000 bytes the data chunk claims are present.
    bytes.append("\x01\x00\x02\x00", 4);
    std::ofstream(folder.File("b.wav"), std::ios::binary) << bytes;

    WavReader reader;
    ASSERT_TRUE(reader.Open(folder.File("b.wav"))) << reader.Error();
    std::int16_t out[8] = {};
    // Read takes a buffer size in bytes (16 here) and returns the bytes read: 4, the two samples
    // that exist, then 0 at the real end.
    EXPECT_EQ(reader.Read(out, sizeof out), 4u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(reader.Read(out, sizeof out), 0u);
}

// Each case must fail in Open itself, before any Read.
TEST(WavFile, ReaderRefusesWhatIsNotPcmWave) {
    AudioFolder folder;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not riff", "JUNKxxxxWAVE"},
        {"no data", std::string("RIFF\0\0\0\0WAVE", 12)},
        {"data before fmt", std::string("RIFF\0\0\0\0WAVEdata\x02\0\0\0\0\0", 22)},
    };
    for (const auto& c : cases) {
        std::ofstream(folder.File("c.wav"), std::ios::binary | std::ios::trunc) << c.bytes;
        WavReader reader;
        EXPECT_FALSE(reader.Open(folder.File("c.wav"))) << c.name;
    }
    WavReader missing;
    EXPECT_FALSE(missing.Open(folder.File("missing.wav")));
    // A named pipe (nobody writing, or a writer that sends a header and stalls) and a device are
    // refused at once, never waited on.
    ASSERT_EQ(mkfifo(folder.File("pipe.wav").c_str(), 0600), 0);
    // This nonblocking read end is held open because a nonblocking open of a FIFO for writing
    // fails when nobody has it open for reading.
    const int reader = ::open(folder.File("pipe.wav").c_str(), O_RDONLY | O_NONBLOCK);
    for (const bool writing : {false, true}) {
        const int writer = writing ? ::open(folder.File("pipe.wav").c_str(), O_WRONLY | O_NONBLOCK) : -1;
        if (writing) {
            ASSERT_EQ(::write(writer, "RIFF\0\0\0\0WAVE", 12), 12);
        }
        const auto started = std::chrono::steady_clock::now();
        WavReader piped;
        EXPECT_FALSE(piped.Open(folder.File("pipe.wav")));
        // Open on a pipe must return within two seconds, both with nothing written and with a
        // header sent and the writer stalled.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        if (writer >= 0) ::close(writer);
    }
    ::close(reader);
    WavReader device;
    // A device that never ends is refused as well.
    EXPECT_FALSE(device.Open("/dev/zero"));
}

// Recorders meeting at one file: none replaces or loses another's recording, and each says where
// its own went.
TEST(WavFile, ASecondRecorderOfAFileInUseRecordsBesideItAndSaysSo) {
    AudioFolder folder;
    plat::sys::testing::CapturedDebugOutput debug(folder.File("debug.txt"));
    const auto format = MakePcmFormat(1, 16, 8000);
    WavWriter first, second;
    ASSERT_TRUE(first.Open(folder.File("a.wav"), format));
    // The second Open of a name a live writer holds succeeds, but at a-2.wav.
    ASSERT_TRUE(second.Open(folder.File("a.wav"), format));
    EXPECT_EQ(first.Path(), folder.File("a.wav"));
    EXPECT_EQ(second.Path(), folder.File("a-2.wav"));
    const std::string said = folder.File("a.wav") + " is being recorded by another program.\nThis recording goes to " +
                             folder.File("a-2.wav") + ".";
    EXPECT_EQ(second.Notice(), said);
    EXPECT_EQ(debug.Take(), said + "\n");
    const auto one = Ramp(3000, 1), two = Ramp(2000, 5000);
    ASSERT_TRUE(first.Write(one.data(), 6000));
    ASSERT_TRUE(second.Write(two.data(), 4000));
    // The first to finish does not take the other's half-made file, nor the other's it.
    ASSERT_TRUE(second.Close());
    ASSERT_TRUE(first.Close());
    EXPECT_EQ(ReadWav(folder.File("a.wav")), one);
    EXPECT_EQ(ReadWav(folder.File("a-2.wav")), two);
}

TEST(WavFile, ARecordingAKilledRunLeftIsKeptAndTheNextStartSaysWhere) {
    AudioFolder folder;
    plat::sys::testing::CapturedDebugOutput debug(folder.File("debug.txt"));
    const auto format = MakePcmFormat(1, 16, 8000);  // 16000 bytes a second
    const auto heard = Ramp(20000);
    // The pipe lets the parent kill the child only after it has written all 2.5 s.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        WavWriter writer;
        if (!writer.Open(folder.File("a.wav"), format)) _exit(1);
        for (std::size_t i = 0; i < heard.size(); i += 160) writer.Write(&heard[i], 320);
        (void)!write(ready[1], "r", 1);
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);

    WavWriter next;
    // Open finds the killed run's temporary and moves it aside, yet still records at a.wav itself.
    ASSERT_TRUE(next.Open(folder.File("a.wav"), format));
    EXPECT_EQ(next.Path(), folder.File("a.wav"));
    const std::string said = folder.File("a.wav.tmp") +
                             " held a recording of a run that ended before completing it.\nIt is kept as " +
                             folder.File("a.unfinished.wav") + ".";
    EXPECT_EQ(next.Notice(), said);
    EXPECT_EQ(debug.Take(), said + "\n");
    // All it heard up to its last whole second, in a file that says so.
    const auto kept = ReadWav(folder.File("a.unfinished.wav"));
    // At least the two whole seconds must survive, and each kept sample must match the start of
    // what was heard.
    ASSERT_GE(kept.size(), 16000u);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), heard.begin()));
    ASSERT_TRUE(next.Write(heard.data(), 100));
    ASSERT_TRUE(next.Close());
    // 100 bytes are 50 samples; the new recording does not disturb the kept file.
    EXPECT_EQ(ReadWav(folder.File("a.wav")).size(), 50u);
    EXPECT_EQ(ReadWav(folder.File("a.unfinished.wav")), kept);
}

// On a stick (FAT, exFAT) a recording is moved aside with neither a no-replace rename nor a link:
// what a killed run left is kept all the same, beside an earlier one it never replaces.
TEST(WavFile, OnAFatAndAnExFatStickARecordingAKilledRunLeftIsKeptBesideAnEarlierOne) {
    for (const plat::sys::testing::ImageMedium& medium : plat::sys::testing::kImageMedia) {
        SCOPED_TRACE(medium.name);
        const plat::sys::testing::MountedImage stick(medium.kind);
        if (!stick.Unavailable().empty()) GTEST_SKIP() << medium.name << " cannot be mounted here: " << stick.Unavailable();
        const plat::sys::testing::TempFolder folder(stick.Path());
        const auto format = MakePcmFormat(1, 16, 8000);  // 16000 bytes a second
        const auto heard = Ramp(20000);
        const std::string earlier = folder.File("a.unfinished.wav");
        // A plain-text file already at a.unfinished.wav, so the move must pick the next numbered
        // name.
        std::ofstream(earlier) << "an earlier run's";
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            WavWriter writer;
            if (!writer.Open(folder.File("a.wav"), format)) _exit(1);
            for (std::size_t i = 0; i < heard.size(); i += 160) writer.Write(&heard[i], 320);
            (void)!write(ready[1], "r", 1);
            pause();
            _exit(0);
        }
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(ready[0]);
        close(ready[1]);

        WavWriter next;
        ASSERT_TRUE(next.Open(folder.File("a.wav"), format)) << next.Notice();
        // The killed run's temporary goes to a.unfinished-2.wav, and the earlier file's text is
        // compared byte for byte.
        EXPECT_EQ(next.Notice(), folder.File("a.wav.tmp") + " held a recording of a run that ended before completing it.\nIt is kept as " +
                                     folder.File("a.unfinished-2.wav") + ".");
        const auto kept = ReadWav(folder.File("a.unfinished-2.wav"));
        ASSERT_GE(kept.size(), 16000u);
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), heard.begin()));
        EXPECT_EQ(plat::sys::testing::PlacedTarget::Slurp(earlier), "an earlier run's");
        ASSERT_TRUE(next.Write(heard.data(), 100));
        ASSERT_TRUE(next.Close());
        EXPECT_EQ(ReadWav(folder.File("a.wav")).size(), 50u);
    }
}

TEST(WavFile, WhatStandsAtARecordingsTemporaryIsLeftAndTheRecordingGoesBesideIt) {
    using plat::sys::testing::Found;
    using plat::sys::testing::PlacedTarget;
    // Two kinds of link, a named pipe and a folder stand at the temporary's name; each must send
    // the recording to a-2.wav.
    const Found strangers[] = {Found::LinkToFile, Found::Pipe, Found::Folder, Found::LinkToNothing};
    const auto format = MakePcmFormat(1, 16, 8000);
    for (const Found found : strangers) {
        AudioFolder folder;
        SCOPED_TRACE(static_cast<int>(found));
        const PlacedTarget stranger(found, folder.File("a.wav.tmp"), folder.File("aside"), "the user's own");
        const auto started = std::chrono::steady_clock::now();
        WavWriter writer;
        ASSERT_TRUE(writer.Open(folder.File("a.wav"), format));
        EXPECT_EQ(writer.Path(), folder.File("a-2.wav"));
        EXPECT_NE(writer.Notice().find("This recording goes to " + folder.File("a-2.wav") + "."), std::string::npos);
        const auto samples = Ramp(100);
        ASSERT_TRUE(writer.Write(samples.data(), 200));
        ASSERT_TRUE(writer.Close());
        // The bound shows the writer never waited to open the pipe at the temporary's name.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "no wait on a pipe";
        EXPECT_EQ(ReadWav(folder.File("a-2.wav")), samples);
        EXPECT_TRUE(stranger.LeftAsItWas());
        if (found == Found::LinkToFile) {
            // A link to a file must not be written through: the linked file still holds its text.
            EXPECT_EQ(PlacedTarget::Slurp(folder.File("a.wav.tmp")), "the user's own");
        }
    }
}
