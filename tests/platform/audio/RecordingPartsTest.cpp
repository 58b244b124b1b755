// A recording when the world is not kind: a disk that refuses writes, a file at the largest size
// a WAV file has, a format change or a file another program holds when the recording goes on, and
// many recorders of one file starting together. Nothing that reached the disk is lost, nothing is
// recorded over, and every part is told.

#include "platform/audio/WavFile.h"

#include "tests/platform/audio/AudioTestKit.h"
#include "tests/platform/sys/FileSizeLimit.h"
#include "tests/platform/sys/MountedImage.h"
#include "tests/platform/sys/SaveTargets.h"
#include "tests/platform/sys/TempFolder.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

using namespace plat::audio;
using namespace plat::audio::testing;

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBlock = 320;  // 20 ms of 16-bit mono at 8 kHz

// Sample k of the recording is k: which samples a file keeps shows what was lost or doubled.
std::vector<std::int16_t> Counting(std::size_t from, std::size_t count) {
    std::vector<std::int16_t> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<std::int16_t>(from + i);
    return v;
}

using plat::sys::testing::FileSizeLimit;

std::vector<std::string> Entries(const AudioFolder& folder, const std::string& except = "debug.txt") {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(folder.File("")).parent_path()))
        if (entry.path().filename() != except) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file whose header says how much it holds, and holds exactly that.
::testing::AssertionResult WholeWav(const std::string& path) {
    WavReader reader;
    if (!reader.Open(path)) return ::testing::AssertionFailure() << path << ": " << reader.Error();
    const auto size = fs::file_size(path);
    if (size != sizeof(WavFileHeader) + reader.DataBytes())
        return ::testing::AssertionFailure() << path << " holds " << size << " bytes, its header says " << reader.DataBytes() << " of data";
    return ::testing::AssertionSuccess();
}

// The disk refuses a write part way through a block (a size limit: real short writes): the part
// is completed with the whole samples that reached it, and the recording goes on at once in the
// next part, which the limit lets hold as much; nothing is lost. Then the disk takes nothing, also
// after the recording's device is opened again (as after a sleep, with a new writer): the trouble
// is told once, the rest goes to the debug output, and the time lost is counted from the refusal
// across the writers.
TEST(RecordingParts, AWriteTheDiskRefusesKeepsWhatReachedItAndTheRecordingGoesOnWhenItTakesMore) {
    AudioFolder folder;
    plat::sys::testing::CapturedDebugOutput debug(folder.File("debug.txt"));
    const auto format = MakePcmFormat(1, 16, 8000);
    const std::string rec = folder.File("rec.wav"), second = folder.File("rec-2.wav"), third = folder.File("rec-3.wav");
    const auto episode = std::make_shared<RecordingEpisode>();
    auto writer = std::make_unique<WavWriter>(WavWriter::kMaxDataBytes, episode);
    ASSERT_TRUE(writer->Open(rec, format));
    std::size_t block = 0;
    const auto write = [&] {
        const auto samples = Counting(block++ * kBlock / 2, kBlock / 2);
        return writer->Write(samples.data(), kBlock);
    };
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(write());
    FileSizeLimit disk;
    // The disk takes a file up to part way through block 53 (and a sample): the block is cut short
    // and its rest goes into the next part.
    ASSERT_TRUE(disk.Set(sizeof(WavFileHeader) + 53 * kBlock + 41));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(write()) << "nothing is lost under a size limit";
    const std::string toldAtTheLimit = writer->TakeNotice();
    EXPECT_EQ(toldAtTheLimit, rec + " takes no more of the recording (File too large): it is kept with the 1.1 s that reached the disk.\n"
                              "The recording goes on in " + second + ".");
    EXPECT_NE(debug.Take().find(toldAtTheLimit), std::string::npos);
    EXPECT_TRUE(WholeWav(rec));
    EXPECT_EQ(ReadWav(rec), Counting(0, (53 * kBlock + 40) / 2)) << "whole samples only";

    // The disk takes nothing for two seconds, across a new writer of the recording.
    ASSERT_TRUE(disk.Set(0));
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(write());
    EXPECT_FALSE(writer->Close()) << "audio was lost";
    const std::string recorded = writer->Path();
    EXPECT_EQ(recorded, second);
    writer = std::make_unique<WavWriter>(WavWriter::kMaxDataBytes, episode);
    ASSERT_TRUE(writer->Continue(recorded, rec, format));
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(write());
    EXPECT_EQ(writer->TakeNotice(), "") << "told once: the episode goes on";
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"rec-2.wav", "rec.wav"})) << "nothing half-made is left";
    EXPECT_TRUE(WholeWav(second));
    EXPECT_EQ(ReadWav(second), Counting((53 * kBlock + 40) / 2, (kBlock - 40) / 2));

    // Room again: the recording goes on in the next free part, and the debug output says what
    // was lost since the refusal, by both writers.
    disk.Set(RLIM_INFINITY);
    const std::size_t resumedAt = block;
    ASSERT_TRUE(write());
    EXPECT_EQ(writer->Path(), third);
    EXPECT_EQ(writer->TakeNotice(), "");
    EXPECT_NE(debug.Take().find("The recording goes on in " + third + "; 2.0 s were lost meanwhile."), std::string::npos);
    for (int i = 0; i < 49; ++i) ASSERT_TRUE(write());
    EXPECT_FALSE(writer->Close()) << "audio was lost";
    EXPECT_TRUE(WholeWav(third));
    EXPECT_EQ(ReadWav(third), Counting(resumedAt * kBlock / 2, 50 * kBlock / 2));
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"rec-2.wav", "rec-3.wav", "rec.wav"}));
}

// A recording that waits for room when its device is closed goes on in its part when the device
// is opened again and the disk takes more: the debug output says what was lost, by both writers.
TEST(RecordingParts, ARecordingThatWaitedForRoomGoesOnInItsPartAfterARestart) {
    AudioFolder folder;
    plat::sys::testing::CapturedDebugOutput debug(folder.File("debug.txt"));
    const auto format = MakePcmFormat(1, 16, 8000);
    const std::string rec = folder.File("rec.wav");
    const auto episode = std::make_shared<RecordingEpisode>();
    const auto samples = Counting(0, 50 * kBlock / 2);  // a second: its header covers it
    {
        WavWriter writer(WavWriter::kMaxDataBytes, episode);
        ASSERT_TRUE(writer.Open(rec, format));
        ASSERT_TRUE(writer.Write(samples.data(), 50 * kBlock));
        FileSizeLimit disk(0);
        for (int i = 0; i < 25; ++i) EXPECT_FALSE(writer.Write(samples.data(), kBlock));
        EXPECT_NE(writer.TakeNotice(), "");
        EXPECT_FALSE(writer.Close());
    }
    WavWriter again(WavWriter::kMaxDataBytes, episode);
    ASSERT_TRUE(again.Continue(rec, rec, format));
    ASSERT_TRUE(again.Write(samples.data(), kBlock));
    EXPECT_EQ(again.TakeNotice(), "") << "the episode was told";
    EXPECT_NE(debug.Take().find("The recording goes on in " + rec + "; 0.5 s were lost meanwhile."), std::string::npos);
    EXPECT_TRUE(again.Close());
    EXPECT_EQ(ReadWav(rec).size(), 51 * kBlock / 2);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"rec.wav"});
}

// Trouble told once is told again only after the recording went on untroubled for a minute: a
// disk full on and off stacks no messages, one that fills again much later is news.
TEST(RecordingParts, TroubleIsToldOnceAnEpisodeAndAgainAfterAQuietMinute) {
    AudioFolder folder;
    plat::sys::testing::CapturedDebugOutput debug(folder.File("debug.txt"));
    const auto format = MakePcmFormat(1, 16, 8000);
    WavWriter writer;
    ASSERT_TRUE(writer.Open(folder.File("rec.wav"), format));
    const std::vector<std::int16_t> samples(kBlock / 2, 1);
    FileSizeLimit disk;
    int told = 0;
    const auto onAndOff = [&](int blocksBetween) {
        for (int time = 0; time < 5; ++time) {
            ASSERT_TRUE(disk.Set(0));
            EXPECT_FALSE(writer.Write(samples.data(), kBlock));
            disk.Set(RLIM_INFINITY);
            for (int i = 0; i < blocksBetween; ++i) ASSERT_TRUE(writer.Write(samples.data(), kBlock));
            told += !writer.TakeNotice().empty();
        }
    };
    onAndOff(50);  // a second between
    EXPECT_EQ(told, 1);
    onAndOff(3100);  // more than a minute between: news each time, from the second on
    EXPECT_EQ(told, 5);
    EXPECT_FALSE(writer.Close());
}

// Seconds lost or kept are said to the nearest tenth.
TEST(RecordingParts, SecondsAreSaidToTheNearestTenth) {
    AudioFolder folder;
    plat::sys::testing::CapturedDebugOutput debug(folder.File("debug.txt"));
    const auto format = MakePcmFormat(1, 16, 8000);  // 16000 bytes a second
    WavWriter writer;
    ASSERT_TRUE(writer.Open(folder.File("rec.wav"), format));
    const std::vector<std::int16_t> samples(1520, 1);  // 0.19 s
    ASSERT_TRUE(writer.Write(samples.data(), 3040));
    FileSizeLimit disk(0);
    EXPECT_FALSE(writer.Write(samples.data(), 3040));
    EXPECT_NE(writer.TakeNotice().find("it is kept with the 0.2 s that reached the disk"), std::string::npos);
    disk.Set(RLIM_INFINITY);
    ASSERT_TRUE(writer.Write(samples.data(), 3040));
    EXPECT_NE(debug.Take().find("; 0.2 s were lost meanwhile."), std::string::npos);
    EXPECT_FALSE(writer.Close());
}

// Every next name taken, by files or by what stands at their temporaries' names (links, named
// pipes): the writer looks for a free one a bounded time of each block, remembers the names it
// found taken, says once that there is none, and keeps up with the sound card meanwhile.
TEST(RecordingParts, WithEveryNextNameTakenTheWriterKeepsUpAndSaysSoOnce) {
    const auto format = MakePcmFormat(2, 16, 48000);
    constexpr std::uint32_t kCardBlock = 3840;  // 20 ms
    constexpr int kBlocks = 500;                // 10 s
    enum class Taken { ByFiles, ByPipesAtTheTemporaries };
    for (const Taken taken : {Taken::ByFiles, Taken::ByPipesAtTheTemporaries}) {
        SCOPED_TRACE(taken == Taken::ByFiles ? "files" : "named pipes at the temporaries");
        AudioFolder folder;
        plat::sys::testing::CapturedDebugOutput debug(folder.File("debug.txt"));
        const std::string rec = folder.File("rec.wav");
        for (int n = 2; n <= 9999; ++n) {
            const std::string name = folder.File("rec-" + std::to_string(n) + ".wav");
            if (taken == Taken::ByFiles) ::close(::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
            else ASSERT_EQ(::mkfifo((name + ".tmp").c_str(), 0600), 0);
        }
        WavWriter writer;
        ASSERT_TRUE(writer.Open(rec, format));
        const std::vector<std::int16_t> samples(kCardBlock / 2, 1);
        ASSERT_TRUE(writer.Write(samples.data(), kCardBlock));
        FileSizeLimit disk(sizeof(WavFileHeader) + kCardBlock + kCardBlock / 2);
        // The writer's own processor time, which the machine's load does not stretch.
        const auto cpu = [] {
            timespec now{};
            ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
        };
        const auto started = cpu();
        for (int i = 0; i < kBlocks; ++i) writer.Write(samples.data(), kCardBlock);
        const auto spent = cpu() - started;
        // Ten seconds of audio; a writer that tried every name at each block took 14 s and more.
        EXPECT_LT(spent, std::chrono::seconds(2)) << "for 10 s of audio";
        const std::string said = debug.Take();
        const std::string none = "Every name from " + folder.File("rec-2.wav") + " to " + folder.File("rec-9999.wav") +
                                 " is taken: the recording is lost until one of them is free.";
        EXPECT_NE(said.find(none), std::string::npos) << said.substr(0, 2000);
        EXPECT_EQ(said.find(none), said.rfind(none)) << "said once";
        EXPECT_FALSE(writer.Close());
        EXPECT_TRUE(WholeWav(rec));
    }
}

TEST(RecordingParts, AFileAtTheLargestSizeIsCompletedAndTheRecordingGoesOnInTheNextFile) {
    AudioFolder folder;
    plat::sys::testing::CapturedDebugOutput debug(folder.File("debug.txt"));
    const auto format = MakePcmFormat(1, 16, 8000);
    const std::string rec = folder.File("rec.wav");
    // A file a user already has at the first numbered name is passed over, not recorded over.
    WriteWav(folder.File("rec-2.wav"), format, Ramp(10));
    // The largest size, as a file system's size limit, brought down to a test's scale.
    WavWriter writer(16001);
    ASSERT_TRUE(writer.Open(rec, format));
    const auto samples = Counting(0, 20000);  // two and a half files
    for (std::size_t at = 0; at < samples.size(); at += kBlock / 2) ASSERT_TRUE(writer.Write(&samples[at], kBlock));
    EXPECT_EQ(writer.TakeNotice(),
              rec + " holds as much as a WAV file can (1.0 s).\nThe recording goes on in " + folder.File("rec-3.wav") + ".\n" +
              folder.File("rec-3.wav") + " holds as much as a WAV file can (1.0 s).\nThe recording goes on in " + folder.File("rec-4.wav") + ".");
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadWav(rec), Counting(0, 8000));
    EXPECT_EQ(ReadWav(folder.File("rec-3.wav")), Counting(8000, 8000));
    EXPECT_EQ(ReadWav(folder.File("rec-4.wav")), Counting(16000, 4000));
    EXPECT_EQ(ReadWav(folder.File("rec-2.wav")), Ramp(10));
    for (const char* part : {"rec.wav", "rec-3.wav", "rec-4.wav"}) EXPECT_TRUE(WholeWav(folder.File(part)));
    // The real limit: the sizes of a full file still fit their 32-bit fields.
    EXPECT_EQ(WavWriter::kMaxDataBytes + sizeof(WavFileHeader), 0xFFFFFFFFull);
}

// A recording that goes on (a device opened again after a sleep) adds to its file when it can;
// when the format changed or another program holds the file it goes on beside it, never over it.
TEST(RecordingParts, ARecordingThatGoesOnNeverRecordsOverItsEarlierPart) {
    AudioFolder folder;
    plat::sys::testing::CapturedDebugOutput debug(folder.File("debug.txt"));
    const auto before = MakePcmFormat(1, 16, 8000), other = MakePcmFormat(1, 16, 11025);
    const std::string rec = folder.File("rec.wav");
    WriteWav(rec, before, Counting(0, 100));
    {
        WavWriter same;
        ASSERT_TRUE(same.Continue(rec, rec, before));
        EXPECT_EQ(same.Path(), rec);
        EXPECT_EQ(same.Notice(), "");
        const auto more = Counting(100, 50);
        ASSERT_TRUE(same.Write(more.data(), 100));
        ASSERT_TRUE(same.Close());
        EXPECT_EQ(ReadWav(rec), Counting(0, 150));
    }
    const struct {
        const char* what;
        WaveFormat format;
        bool held;
        std::string why;
        std::string part;
    } cases[] = {
        {"the format changed", other, false,
         rec + " is kept as it is: the sound now comes as 11025 Hz, 16-bit, 1 channel, not as it holds it.", "rec-2.wav"},
        {"another program holds it", before, true, rec + " cannot be added to now (another program holds it); it is kept as it is.",
         "rec-3.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int holder = ::open(rec.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        if (c.held) {
            ASSERT_EQ(::flock(holder, LOCK_SH), 0);
        }
        {
            // A stream closed before any audio (a wake cut short) leaves no empty part.
            WavWriter unused;
            ASSERT_TRUE(unused.Continue(rec, rec, c.format));
            EXPECT_EQ(unused.Path(), rec);
            EXPECT_TRUE(unused.Close());
            EXPECT_FALSE(fs::exists(folder.File(c.part)));
        }
        WavWriter next;
        ASSERT_TRUE(next.Continue(rec, rec, c.format));
        EXPECT_EQ(next.Notice(), "") << "the part is made, and told, with the first audio";
        const auto more = Counting(500, 60);
        ASSERT_TRUE(next.Write(more.data(), 120));
        EXPECT_EQ(next.Path(), folder.File(c.part));
        EXPECT_EQ(next.Notice(), c.why + "\nThe recording goes on in " + folder.File(c.part) + ".");
        EXPECT_NE(debug.Take().find(next.Notice()), std::string::npos);
        ASSERT_TRUE(next.Close());
        ::close(holder);
        EXPECT_EQ(ReadWav(rec), Counting(0, 150)) << "the earlier part as it was";
        WaveFormat kept{};
        EXPECT_EQ(ReadWav(folder.File(c.part), &kept), more);
        EXPECT_EQ(kept.samplesPerSec, c.format.samplesPerSec);
    }
}

// Recorders of one file started at once, in threads and in processes, in a folder of `parent`:
// each claims its name with its lock, so none takes another's live recording for an ended run's,
// every close succeeds and each file holds one recorder's audio.
void RecordersStartedTogether(const std::string& parent, int rounds) {
    constexpr int kProcesses = 6, kThreads = 6;
    const auto format = MakePcmFormat(1, 16, 8000);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const plat::sys::testing::TempFolder folder(parent);
        const std::string rec = folder.File("rec.wav");
        int go[2], opened[2], finish[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(opened), 0);
        ASSERT_EQ(::pipe(finish), 0);
        // Each records samples of its own number, opens at the word, and closes once all opened.
        const auto record = [&](int id) {
            char c;
            if (::read(go[0], &c, 1) != 0) return false;
            WavWriter writer;
            const bool open = writer.Open(rec, format);
            const std::vector<std::int16_t> samples(400, static_cast<std::int16_t>(id));
            const bool written = open && writer.Write(samples.data(), 800);
            (void)!::write(opened[1], "o", 1);
            if (::read(finish[0], &c, 1) != 0) return false;
            return written && writer.Close();
        };
        std::vector<pid_t> children;
        for (int p = 0; p < kProcesses; ++p) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(go[1]);
                ::close(finish[1]);
                _exit(record(100 + p) ? 0 : 1);
            }
            children.push_back(child);
        }
        std::vector<std::thread> threads;
        std::vector<char> closed(kThreads, 0);
        for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { closed[t] = record(200 + t) ? 1 : 0; });
        ::close(go[1]);
        for (int n = 0; n < kProcesses + kThreads; ++n) {
            char c;
            ASSERT_EQ(::read(opened[0], &c, 1), 1);
        }
        ::close(finish[1]);
        for (auto& t : threads) t.join();
        for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(closed[t]) << "thread " << t;
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << child;
        }
        for (const int fd : {go[0], opened[0], opened[1], finish[0]}) ::close(fd);

        std::set<int> recorders;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path())) names.push_back(entry.path().filename().string());
        EXPECT_EQ(names.size(), static_cast<std::size_t>(kProcesses + kThreads));
        for (const auto& name : names) {
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
            EXPECT_EQ(name.find(".unfinished"), std::string::npos) << name;
            EXPECT_TRUE(WholeWav(folder.File(name)));
            const auto samples = ReadWav(folder.File(name));
            ASSERT_EQ(samples.size(), 400u) << name;
            EXPECT_EQ(std::count(samples.begin(), samples.end(), samples[0]), 400) << name << " holds one recorder's audio";
            EXPECT_TRUE(recorders.insert(samples[0]).second) << name << " repeats recorder " << samples[0];
        }
    }
}

TEST(RecordingParts, RecordersOfOneFileStartedTogetherEachKeepTheirOwnFile) {
    RecordersStartedTogether(fs::temp_directory_path().string(), 15);
}

// On a stick (FAT, exFAT) no file is made without a name or linked: the recorders make the
// temporary's name itself, and still none takes another's.
TEST(RecordingParts, RecordersOfOneFileStartedTogetherOnAFatAndAnExFatStickEachKeepTheirOwnFile) {
    for (const plat::sys::testing::ImageMedium& medium : plat::sys::testing::kImageMedia) {
        SCOPED_TRACE(medium.name);
        const plat::sys::testing::MountedImage stick(medium.kind);
        if (!stick.Unavailable().empty()) GTEST_SKIP() << medium.name << " cannot be mounted here: " << stick.Unavailable();
        RecordersStartedTogether(stick.Path(), 15);
    }
}

} // namespace
