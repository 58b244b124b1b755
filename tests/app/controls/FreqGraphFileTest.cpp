/*
 * Checks the graph's file format and what a load does with files that are not graphs. A save
 * writes an 82-byte header (a 22-byte signature, the line count, then start, stop and step as
 * 64-bit values, then the caller's 32-byte block), one 92-byte record per line, and then each
 * line's samples as 16-bit values, one more than its capacity. The tests expect a load either to
 * bring back the range, the lines and the block, or to leave the graph as it was. The helpers
 * read, write and probe raw bytes, so a test can check offsets and build damaged files field by
 * field.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/controls/TmyFreqGraph2.h"
#include "platform/sys/MessageBox.h"
#include "tests/app/controls/ControlTestSupport.h"
#include "tests/app/controls/FreqGraphTestSupport.h"

namespace lxq {
namespace {

using namespace plat::comp;
namespace fs = std::filesystem;
using LT = TmyGraphLineType;

// Reads in binary mode to the end, so the vector's size is the file's size byte for byte.
std::vector<char> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A temporary file of a save left beside its target.
bool HasTemporaryBeside(const fs::path& target) {
    // Any entry whose name starts with the target's name plus ".tmp" counts; rfind from position 0
    // can only match at the start, so "scope.q7s.tmpX" matches and "old-scope.q7s.tmp" does not.
    const std::string prefix = target.filename().string() + ".tmp";
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    return false;
}

void WriteAll(const fs::path& p, const std::vector<char>& bytes) {
    // Truncates, so a shorter forged file fully replaces a longer one written earlier under the
    // same name (every bad case reuses "bad.q7s").
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// memcpy copies the field out of the buffer, so an odd offset such as the 64-bit start at 26 needs
// no alignment; the value is read in the host's byte order.
template <typename T> T At(const std::vector<char>& b, std::size_t offset) {
    T v{};
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

class FreqGraphFileTest : public testing::Test {
protected:
    FreqGraphFileTest() {
        // The folder is named after the process id and the test, so test processes running at once
        // never share files; remove_all first clears whatever an interrupted earlier run left.
        dir_ = fs::temp_directory_path() /
               ("lxq-graph-" + std::to_string(::getpid()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        graph_ = new TmyFreqGraph2(nullptr);
        graph_->SetParent(&parent_);
        graph_->SetBounds(0, 0, 600, 240);
        // Fills the caller's block with 0, 7, 14 … 217 (31 × 7 still fits a byte), all different,
        // so a block that is shifted, cut or zeroed on its way through a file does not compare
        // equal.
        for (int i = 0; i < 32; ++i) block_[i] = static_cast<std::uint8_t>(i * 7);
    }
    ~FreqGraphFileTest() override { fs::remove_all(dir_); }

    void AddScopeLines() { test::AddScopeLines(*graph_); }

    fs::path dir_;
    TWinControl parent_{nullptr};
    TmyFreqGraph2* graph_;
    std::uint8_t block_[32];
};

TEST_F(FreqGraphFileTest, FileLayoutByteForByte) {
    graph_->SetRange(1'000, 2'000, 100); // 10 steps, capacity 11
    AddScopeLines();
    graph_->AddSample(0, -70, false);
    graph_->AddSample(0, -65, false);
    graph_->SetLinePos(1, 1234);
    // One hit at step 0 of the hits line; the sample area below shows it counted both as a hit and
    // as a visit.
    graph_->AddHit(4, 0, true, false);
    const fs::path file = dir_ / "scope.q7s";
    ASSERT_EQ(graph_->SaveToFile(file.string(), block_), 1);
    const std::vector<char> b = ReadAll(file);
    const std::size_t lines = 6; // the hits line brings its rounds line
    // 82 bytes of header, six records of 92, and 12 values of 2 bytes per line (capacity 11 plus
    // one): 82 + 552 + 144 = 778 bytes.
    ASSERT_EQ(b.size(), 82 + 92 * lines + lines * 12 * 2);
    // "Q7 Spectrum analyzer" is 20 characters, padded with two zero bytes to fill the 22-byte
    // signature field.
    EXPECT_EQ(std::string(b.data(), 22), std::string("Q7 Spectrum analyzer\0\0", 22));
    // After the signature come the line count at 22, then start, stop and step at 26, 34 and 42,
    // then the caller's block from 50 to 81.
    EXPECT_EQ(At<std::int32_t>(b, 22), 6);
    EXPECT_EQ(At<std::int64_t>(b, 26), 1'000);
    EXPECT_EQ(At<std::int64_t>(b, 34), 2'000);
    EXPECT_EQ(At<std::int64_t>(b, 42), 100);
    EXPECT_EQ(std::memcmp(b.data() + 50, block_, 32), 0);
    const std::size_t r1 = 82 + 92; // the second record
    EXPECT_EQ(At<std::int32_t>(b, r1), 0x00FF00);
    EXPECT_EQ(At<std::uint8_t>(b, r1 + 4), 0);
    EXPECT_EQ(At<std::int32_t>(b, r1 + 8), 11);
    EXPECT_EQ(At<std::int32_t>(b, r1 + 16), 1234);
    EXPECT_STREQ(b.data() + r1 + 20, "Min");
    EXPECT_STREQ(b.data() + r1 + 52, "dBm");
    EXPECT_EQ(At<std::uint8_t>(b, r1 + 88), 1);
    const std::size_t r5 = 82 + 92 * 5; // the rounds line
    // The rounds line's type byte is 4, the highest that a load takes ("line type beyond rounds"
    // writes 5 there and is refused); its byte at 88 is 0.
    EXPECT_EQ(At<std::uint8_t>(b, r5 + 4), 4);
    EXPECT_EQ(At<std::uint8_t>(b, r5 + 88), 0);
    const std::size_t samples = 82 + 92 * lines;
    EXPECT_EQ(At<std::int16_t>(b, samples), -70);
    EXPECT_EQ(At<std::int16_t>(b, samples + 2), -65);
    EXPECT_EQ(At<std::int16_t>(b, samples + 4 * 24), 1) << "hits of step 0";
    EXPECT_EQ(At<std::int16_t>(b, samples + 5 * 24), 1) << "visits of step 0";
    // A save that succeeds leaves no temporary file beside its target.
    EXPECT_FALSE(HasTemporaryBeside(file));
}

TEST_F(FreqGraphFileTest, FmBandLinesHoldAllTheirSteps) {
    graph_->AddGraphLine("Level", "dBm", 0xFF, LT::normal);
    const fs::path file = dir_ / "fm.q7s";
    ASSERT_EQ(graph_->SaveToFile(file.string(), block_), 1);
    const std::vector<char> b = ReadAll(file);
    // With no SetRange the graph's range gives a capacity of 20,001, and the file stores one value
    // more per line: 20,002 values of 2 bytes.
    EXPECT_EQ(At<std::int32_t>(b, 82 + 8), 20'001);
    EXPECT_EQ(b.size(), 82u + 92u + 20'002u * 2u);
}

TEST_F(FreqGraphFileTest, LoadingBringsBackHiddenLinesAndTheCallerBlock) {
    graph_->SetRange(1'000, 2'000, 100);
    AddScopeLines();
    for (int n = 0; n < 5; ++n) graph_->AddSample(3, -100 + n, false);
    const fs::path file = dir_ / "scope.q7s";
    ASSERT_EQ(graph_->SaveToFile(file.string(), block_), 1);
    // Range and lines are both changed before the load, so the checks below can only pass if the
    // load replaced both.
    graph_->SetRange(88'000'000, 108'000'000, 1'000);
    graph_->AddGraphLine("Other", "dBm", 0xFF, LT::normal);
    std::uint8_t back[32] = {};
    ASSERT_EQ(graph_->LoadFromFile(file.string(), back), 1);
    EXPECT_EQ(std::memcmp(back, block_, 32), 0);
    EXPECT_EQ(graph_->Start(), 1'000);
    EXPECT_EQ(graph_->Stop(), 2'000);
    EXPECT_EQ(graph_->Step(), 100);
    ASSERT_EQ(graph_->GetLinesCount(), 6);
    // Lines come back hidden, whatever they were when saved.
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(graph_->GetShowLine(i)) << "the owner shows them";
    EXPECT_EQ(graph_->GetLineLen(3), 5);
    EXPECT_EQ(graph_->GetSampleIndex(3, 4), -96);
    EXPECT_EQ(graph_->GetLineColor(2), 0xFF00FFu);
    // The load sets the zoom back to 1.
    EXPECT_EQ(graph_->Zoom(), 1);
}

TEST_F(FreqGraphFileTest, BadFilesLeaveTheGraphAsItWas) {
    graph_->SetRange(1'000, 2'000, 100);
    AddScopeLines();
    const fs::path good = dir_ / "good.q7s";
    ASSERT_EQ(graph_->SaveToFile(good.string(), block_), 1);
    const std::vector<char> bytes = ReadAll(good);
    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    // Copies the good file and overwrites one 32-bit field, so each case damages exactly one
    // thing.
    auto patched = [&](std::size_t offset, std::int32_t v) {
        std::vector<char> b = bytes;
        std::memcpy(b.data() + offset, &v, sizeof v);
        return b;
    };
    // Only the header: from the lowest to the highest 64-bit frequency in steps of 1 Hz.
    std::vector<char> widest(bytes.begin(), bytes.begin() + 82);
    // A line count of 0 turns the file into a header alone, so only the range fields are under
    // test.
    std::memcpy(widest.data() + 22, "\0\0\0\0", 4);
    // From -2^63 to 2^63 - 1 in 1 Hz steps spans 2^64 - 1 Hz, which no signed 64-bit difference
    // can hold.
    const std::int64_t lowest = INT64_MIN, highest = INT64_MAX, oneHz = 1;
    std::memcpy(widest.data() + 26, &lowest, 8);
    std::memcpy(widest.data() + 34, &highest, 8);
    std::memcpy(widest.data() + 42, &oneHz, 8);
    // Only the header: a span past 2^63 Hz in a step count that fits in 32 bits.
    std::vector<char> wideSteps = widest;
    // -9e18 to 9e18 spans 1.8e19 Hz, beyond 2^63 (about 9.22e18), yet in 1 THz steps it is only
    // 18,000,000 steps, so a step count that fits in 32 bits does not rule it out on its own.
    const std::int64_t minus9e18 = -9'000'000'000'000'000'000, plus9e18 = 9'000'000'000'000'000'000,
                       terahertz = 1'000'000'000'000;
    std::memcpy(wideSteps.data() + 26, &minus9e18, 8);
    std::memcpy(wideSteps.data() + 34, &plus9e18, 8);
    std::memcpy(wideSteps.data() + 42, &terahertz, 8);
    // One line whose range and capacity agree on 2^31 - 3 steps, with next to no samples behind.
    std::vector<char> forged(bytes.begin(), bytes.begin() + 82 + 92);
    // The first record is kept and the file padded to 1 KB; 0 to capacity - 1 in 1 Hz steps is
    // exactly 2,147,483,645 steps, matching the record's capacity, although its samples would take
    // about 4 GB.
    forged.resize(1024);
    const std::int32_t one = 1, capacity = INT32_MAX - 2;
    const std::int64_t from = 0, to = capacity - 1;
    std::memcpy(forged.data() + 22, &one, 4);
    std::memcpy(forged.data() + 26, &from, 8);
    std::memcpy(forged.data() + 34, &to, 8);
    std::memcpy(forged.data() + 42, &oneHz, 8);
    std::memcpy(forged.data() + 82 + 8, &capacity, 4);
    // Only the header, each passing the file's own checks: a range at the top of the 64-bit range
    // (its scale was drawn for ever), one at the bottom, and 2^31 - 3 one-hertz steps (a line of
    // them takes 4 GB).
    auto headerAlone = [&](std::int64_t start, std::int64_t stop, std::int64_t step) {
        std::vector<char> b = widest;
        std::memcpy(b.data() + 26, &start, 8);
        std::memcpy(b.data() + 34, &stop, 8);
        std::memcpy(b.data() + 42, &step, 8);
        return b;
    };
    // A step of just under 1e12 Hz, starting 1e18 Hz below the top of the 64-bit range.
    const std::vector<char> top = headerAlone(highest - 1'000'000'000'000'000, highest - 1'000, 999'999'999'999);
    const std::vector<char> bottom = headerAlone(lowest, lowest + 1'000, 10);
    const std::vector<char> twoGigasteps = headerAlone(0, INT32_MAX - 3, 1);
    // Only the header, consistent in itself, at and beyond the ends of the frequencies the graph
    // takes (+-2^62 Hz): 2^63 steps of 1 Hz, and an end 1 Hz beyond either limit.
    constexpr std::int64_t kLimit = TmyFreqGraph2::kFrequencyLimit;
    const std::vector<char> widestInHertz = headerAlone(-kLimit, kLimit, 1);
    // Both keep a step of kLimit, so each range is exactly two steps, only shifted 1 Hz past one
    // of the limits.
    const std::vector<char> belowTheLimit = headerAlone(-kLimit - 1, kLimit - 1, kLimit);
    const std::vector<char> aboveTheLimit = headerAlone(-kLimit + 1, kLimit + 1, kLimit);
    std::vector<char> signature = bytes;
    // Lower-cases the "S" of "Spectrum", leaving the rest of the good file as it was.
    signature[3] = 's';
    const std::vector<Case> cases = {
        {"eleven lines", patched(22, 11)},
        {"negative line count", patched(22, -1)},
        {"wrong signature", signature},
        {"cut short", std::vector<char>(bytes.begin(), bytes.end() - 1)},
        {"capacity not of the range", patched(82 + 8, 12)},
        {"filled beyond capacity", patched(82 + 12, 13)},
        {"line type beyond rounds", patched(82 + 4, 5)},
        {"empty range", patched(42, 0)},
        {"header alone, range wider than 2^63 Hz", widest},
        {"header alone, 18 million steps of 1 THz over 2^63 Hz", wideSteps},
        {"a forged capacity of 2^31 samples in a 1 KB file", forged},
        {"header alone, 1000 steps ending 1000 Hz below 2^63", top},
        {"header alone, 100 steps from -2^63", bottom},
        {"header alone, 2^31 - 3 steps of 1 Hz", twoGigasteps},
        {"header alone, -2^62..2^62 in steps of 1 Hz", widestInHertz},
        {"header alone, from 1 Hz below -2^62", belowTheLimit},
        {"header alone, to 1 Hz above 2^62", aboveTheLimit},
    };
    // A graph state unlike any of the files: range 0 to 500 in steps of 10, one line, one sample
    // of -77; every refused load must leave all three.
    graph_->SetRange(0, 500, 10);
    graph_->AddGraphLine("Keep", "dBm", 0xFF, LT::normal);
    graph_->AddSample(0, -77, false);
    for (const Case& c : cases) {
        const fs::path file = dir_ / "bad.q7s";
        WriteAll(file, c.bytes);
        std::uint8_t back[32] = {};
        EXPECT_EQ(graph_->LoadFromFile(file.string(), back), 0) << c.what;
        EXPECT_EQ(graph_->Stop(), 500) << c.what;
        EXPECT_EQ(graph_->GetLinesCount(), 1) << c.what;
        EXPECT_EQ(graph_->GetSampleIndex(0, 0), -77) << c.what;
    }
    std::uint8_t back[32] = {};
    // A file that does not exist is refused like the damaged ones.
    EXPECT_EQ(graph_->LoadFromFile((dir_ / "missing.q7s").string(), back), 0);
}

// Ranges at the ends of what the graph takes come back as they were saved, lines and all; the
// widest spans 2^63 Hz, one more than a signed 64-bit difference holds.
TEST_F(FreqGraphFileTest, RangesAtTheEdgesComeBackWhole) {
    constexpr std::int64_t kLimit = TmyFreqGraph2::kFrequencyLimit;
    struct Case {
        std::int64_t start, stop, step;
        int capacity;
    };
    // The capacities follow from the steps: 2 steps of kLimit give 3, 2,048 steps of kLimit / 1024
    // give 2,049, and 1,000 Hz in steps of 100 gives 11.
    const Case cases[] = {
        {-kLimit, kLimit, kLimit, 3},
        {-kLimit, kLimit, kLimit / 1024, 2049},
        {-kLimit, -kLimit + 1'000, 100, 11},
        {kLimit - 1'000, kLimit, 100, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ASSERT_TRUE(graph_->SetRange(c.start, c.stop, c.step));
        AddScopeLines();
        graph_->AddSample(3, -42, false);
        const fs::path file = dir_ / "edge.q7s";
        ASSERT_EQ(graph_->SaveToFile(file.string(), block_), 1);
        // Another range before each load, so the checks below show the load's values and not the
        // ones left over.
        graph_->SetRange(88'000'000, 108'000'000, 1'000);
        std::uint8_t back[32] = {};
        ASSERT_EQ(graph_->LoadFromFile(file.string(), back), 1);
        EXPECT_EQ(graph_->Start(), c.start);
        EXPECT_EQ(graph_->Stop(), c.stop);
        EXPECT_EQ(graph_->Step(), c.step);
        ASSERT_EQ(graph_->GetLinesCount(), 6);
        EXPECT_EQ(graph_->GetLineTotalLen(0), c.capacity);
        EXPECT_EQ(graph_->GetSampleIndex(3, 0), -42);
    }
}

// What the process has read from files so far (0 where the kernel does not count it).
std::uint64_t BytesReadByThisProcess() {
    // rchar counts every byte that this process's read calls returned, from any file; with no such
    // file or line the function gives 0, and the test then skips the bound.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// A device that never ends and a 300 MB file of zeros are no graphs: refused on their first 82
// bytes, without reading on.
TEST_F(FreqGraphFileTest, FilesThatAreNoGraphsAreRefusedOnTheirHeader) {
    const fs::path zeros = dir_ / "zeros.q7s";
    {
        // Sparse: it reads as zeros and takes no room on the disk.
        std::ofstream(zeros, std::ios::binary).put('\0');
        // 300 << 20 is 314,572,800 bytes; growing the file past its end leaves a hole of zeros.
        fs::resize_file(zeros, 300u << 20);
    }
    graph_->SetRange(0, 500, 10);
    graph_->AddGraphLine("Keep", "dBm", 0xFF, LT::normal);
    // /dev/zero never reaches an end, so a load that read on to the end would never return.
    for (const fs::path& file : {fs::path("/dev/zero"), zeros}) {
        SCOPED_TRACE(file.string());
        const std::uint64_t before = BytesReadByThisProcess();
        std::uint8_t back[32] = {};
        EXPECT_EQ(graph_->LoadFromFile(file.string(), back), 0);
        if (before != 0) {
            // 1 MB is far below the 300 MB file and well above an 82-byte header, leaving room for
            // the reads of /proc itself.
            EXPECT_LT(BytesReadByThisProcess() - before, 1u << 20) << "read on past the header";
        }
        EXPECT_EQ(graph_->Stop(), 500);
        EXPECT_EQ(graph_->GetLinesCount(), 1);
    }
}

// A named pipe at the file's name, with nobody writing, or with a writer that sends a graph's
// header and stalls, is no graph: refused at once, without waiting on it.
TEST_F(FreqGraphFileTest, ANamedPipeIsRefusedWithoutWaitingOnIt) {
    graph_->SetRange(1'000, 2'000, 100);
    AddScopeLines();
    const fs::path good = dir_ / "good.q7s";
    ASSERT_EQ(graph_->SaveToFile(good.string(), block_), 1);
    const std::vector<char> header = ReadAll(good);
    for (const bool stalledWriter : {false, true}) {
        SCOPED_TRACE(stalledWriter ? "a writer that stalls after the header" : "nobody writing");
        const fs::path pipe = dir_ / "pipe.q7s";
        // Made again on each round and removed at its end, so both rounds start from an empty
        // FIFO.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        int reader = -1, writer = -1;
        if (stalledWriter) {
            // Opening a FIFO write-only without blocking fails while it has no reader, so a reader
            // is opened first; the 82 header bytes then sit in the pipe, and nothing more ever
            // comes.
            reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
            writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(writer, 0);
            ASSERT_EQ(::write(writer, header.data(), 82), 82);
        }
        const auto started = std::chrono::steady_clock::now();
        std::uint8_t back[32] = {};
        EXPECT_EQ(graph_->LoadFromFile(pipe.string(), back), 0);
        // Opening the FIFO for reading in blocking mode would wait for a writer that never comes;
        // two seconds bounds the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(graph_->Stop(), 2'000) << "the graph as it was";
        if (writer >= 0) ::close(writer);
        if (reader >= 0) ::close(reader);
        fs::remove(pipe);
    }
}

TEST_F(FreqGraphFileTest, ARangeWiderThanSixtyFourBitsIsRefusedAndTheHitsGoOn) {
    graph_->SetRange(1'000, 2'000, 100);
    // The span of 1.8e19 Hz is beyond 2^63, so the range is refused and 1,000 to 2,000 stays.
    EXPECT_FALSE(graph_->SetRange(-9'000'000'000'000'000'000, 9'000'000'000'000'000'000, 1'000'000'000'000));
    EXPECT_EQ(graph_->Start(), 1'000);
    EXPECT_EQ(graph_->Stop(), 2'000);
    graph_->AddHitRound(); // room for the range the graph kept
}

TEST_F(FreqGraphFileTest, FailedSaveKeepsTheOldFile) {
    graph_->AddGraphLine("Level", "dBm", 0xFF, LT::normal);
    // A folder that does not exist: the save reports 0.
    EXPECT_EQ(graph_->SaveToFile((dir_ / "no-such-folder" / "x.q7s").string(), block_), 0);
    // A target that cannot be replaced: the old content stays and no temporary file is left.
    const fs::path target = dir_ / "occupied";
    // A directory with something in it stands at the target's name and cannot be replaced by a
    // file.
    fs::create_directories(target / "inside");
    EXPECT_EQ(graph_->SaveToFile(target.string(), block_), 0);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_FALSE(HasTemporaryBeside(target));
}

// Counts and records the message boxes shown while the hook is set.
int gBoxes = 0;
std::string gText, gCaption;
std::uint32_t gStyle = 0;
// Records the box instead of showing it and answers OK, so Print goes on without waiting for a
// user.
int RecordBox(std::uint32_t, std::string_view text, std::string_view caption, std::uint32_t style) {
    ++gBoxes;
    gText = text;
    gCaption = caption;
    gStyle = style;
    return plat::sys::kIdOk;
}

TEST_F(FreqGraphFileTest, PrintingWithoutAPrinterSaysSoAndRestoresTheGraph) {
    // The hook is set only around Print, and the previous one is put back before any check, so a
    // failing check leaves no hook to later tests.
    const auto previous = plat::sys::SetMessageBoxHook(&RecordBox);
    graph_->SetShowTopLabel(true);
    // Font height and plot width are taken before printing so the checks below can show that Print
    // put them back.
    const int fontHeight = graph_->Font().Height();
    const int plotWidth = graph_->PlotWidth();
    EXPECT_TRUE(graph_->Print());
    plat::sys::SetMessageBoxHook(previous);
    EXPECT_EQ(gBoxes, 1);
    EXPECT_EQ(gText, "No valid printer found");
    EXPECT_EQ(gCaption, "Q7 spectrum scope");
    // The box asks to stay above other windows.
    EXPECT_NE(gStyle & plat::sys::kMbTopMost, 0u);
    EXPECT_TRUE(graph_->ShowTopLabel());
    EXPECT_EQ(graph_->Font().Height(), fontHeight);
    EXPECT_EQ(graph_->PlotWidth(), plotWidth);
    // DisableRedraw answering 1 shows that Print left no disable pending; the EnableRedraw after
    // it undoes this test's own call.
    EXPECT_EQ(graph_->Image().DisableRedraw(), 1) << "redrawing was resumed";
    graph_->Image().EnableRedraw();
}

} // namespace
} // namespace lxq
