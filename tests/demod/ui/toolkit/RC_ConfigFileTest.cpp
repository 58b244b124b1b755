/*
 * Tests the keyed record file that settings are saved in, and the folder maker it relies on. Each
 * record is a four-byte key and a four-byte length, both little-endian, followed by the data. The
 * fixture writes raw bytes with Put and reads them back with Get. It calls the library's write and
 * read through Write and Read, on a file in a folder of the test's own. The cases fix where a
 * rewritten record ends up, that a cut-short file is refused and left unchanged, how a read fits
 * the caller's buffer, the sound-card record's fallback name, and that two processes writing at
 * once both keep their records.
 */
#include <gtest/gtest.h>

#include "demod/ui/toolkit/RC_ConfigFile.h"
#include "demod/ui/toolkit/RC_CreateDirectoryPath.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds one record as the file lays it out, least significant byte first. For key 1 and 10 bytes,
// the header is 01 00 00 00 0A 00 00 00 and the record is 18 bytes in all.
Bytes Record(std::uint32_t key, const Bytes& data) {
    Bytes out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(key >> (8 * i)));
    const auto n = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes Filled(std::size_t n, std::uint8_t value) { return Bytes(n, value); }

// Takes the left side by value, so joining r1 + r2 in the cases builds a new vector and leaves the
// named records as they were.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test and emptied first, so a file left by an earlier run cannot
        // change the starting content.
        folder_ = fs::path(::testing::TempDir()) /
                  ("lxq_config_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = (folder_ / "Q745Demod_Config.dat").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    void Put(const Bytes& content) const {
        // Truncating means Put of an empty vector leaves a zero-length file, which the "empty
        // file" case needs.
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    }
    Bytes Get() const {
        std::ifstream in(path_, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    int Write(std::uint32_t key, const Bytes& data) const {
        // The key goes by address with a length of 4, the same four bytes the record header
        // stores.
        return ConfigWriteRecord(path_.c_str(), data.data(), static_cast<std::uint32_t>(data.size()), &key, 4);
    }
    int Read(std::uint32_t key, Bytes& buffer) const {
        return ConfigReadRecord(path_.c_str(), buffer.data(), static_cast<std::uint32_t>(buffer.size()), &key, 4);
    }

    fs::path folder_;
    std::string path_;
};

TEST_F(ConfigFileTest, WritesProduceTheExpectedFile) {
    struct Case {
        const char* name;
        Bytes before;
        std::uint32_t key;
        Bytes data;
        Bytes after;
    };
    // These records are 18, 13 and 15 bytes long.
    const Bytes r1 = Record(1, Filled(10, 0x11)), r2 = Record(2, Filled(5, 0x22)), r3 = Record(3, Filled(7, 0x33));
    // The cases show the placement rule. A record keeps its place only when its length is
    // unchanged; otherwise it is removed and appended. For example, r1 shrinking from 10 to 4
    // bytes lets r2 and r3 move up, and the new record follows them.
    const Case cases[] = {
        {"new key into an empty file", {}, 9, Filled(6, 0x99), Record(9, Filled(6, 0x99))},
        {"new key appended", r1 + r2, 3, Filled(7, 0x33), r1 + r2 + r3},
        {"same length in place", r1 + r2 + r3, 2, Filled(5, 0x55), r1 + Record(2, Filled(5, 0x55)) + r3},
        {"first of three shrinks", r1 + r2 + r3, 1, Filled(4, 0x44), r2 + r3 + Record(1, Filled(4, 0x44))},
        {"middle grows", r1 + r2 + r3, 2, Filled(9, 0x66), r1 + r3 + Record(2, Filled(9, 0x66))},
        {"empty data", r1, 1, {}, Record(1, {})},
        // A second record of the key (two versions wrote it) would be read in place of the new
        // one once the first moved: the file keeps one record of a key.
        {"a second of the key goes with a changed length", r1 + r2 + Record(1, Filled(3, 0x77)), 1, Filled(4, 0x44),
         r2 + Record(1, Filled(4, 0x44))},
        {"a second of the key goes with the same length", r1 + r2 + Record(1, Filled(10, 0x77)), 1, Filled(10, 0x44),
         Record(1, Filled(10, 0x44)) + r2},
    };
    // Each case starts from its own file content and also reads the written data back through
    // Read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.before);
        EXPECT_EQ(Write(c.key, c.data), 1);
        EXPECT_EQ(Get(), c.after);
        Bytes back(c.data.size());
        EXPECT_EQ(Read(c.key, back), 1);
        EXPECT_EQ(back, c.data) << "what was written reads back";
    }
}

TEST_F(ConfigFileTest, WriteCreatesAMissingFileAndItsFolders) {
    path_ = (folder_ / "a" / "b" / "SoundCard_Config.dat").string();
    ASSERT_EQ(Write(7, Filled(3, 1)), 1);
    EXPECT_EQ(Get(), Record(7, Filled(3, 1)));
}

TEST_F(ConfigFileTest, CutShortFilesAreRefusedAndLeftAsTheyWere) {
    const Bytes whole = Record(1, Filled(10, 0x11)) + Record(2, Filled(5, 0x22));
    // The whole file is 31 bytes. Keeping 30 cuts the last data byte, 24 keeps 6 of the second
    // header's 8 bytes, and 3 keeps part of the first key.
    const Bytes broken[] = {
        Bytes(whole.begin(), whole.end() - 1),           // data of the last record cut
        Bytes(whole.begin(), whole.begin() + 18 + 6),    // header of the second record cut
        Bytes(whole.begin(), whole.begin() + 3),         // key cut
    };
    for (const Bytes& content : broken) {
        SCOPED_TRACE(content.size());
        Put(content);
        // A new key, a same-length rewrite and a changed-length rewrite are all refused with 0.
        EXPECT_EQ(Write(3, Filled(2, 3)), 0);
        EXPECT_EQ(Write(2, Filled(5, 3)), 0);
        // Also a key whose record lies before the cut: appended behind the cut, the new record
        // would be swallowed by the cut one and the read find nothing of it.
        EXPECT_EQ(Write(1, Filled(4, 3)), 0);
        EXPECT_EQ(Get(), content);
    }
    // After the refused writes, the data file is still found in the folder under its own name.
    EXPECT_TRUE(fs::directory_iterator(folder_)->path().filename() == "Q745Demod_Config.dat");
}

TEST_F(ConfigFileTest, ReadCopiesWhatFitsAndLeavesTheRest) {
    // Key 5 has two records here, and the read returns the first one, 2000 bytes of 0x55.
    Put(Record(1, Filled(3, 0x11)) + Record(5, Filled(2000, 0x55)) + Record(5, Filled(4, 0x77)));
    Bytes big(2504, 0xEE);
    // The buffer of 2504 bytes is larger than the record, so only 2000 bytes are copied and the
    // last 504 keep 0xEE.
    EXPECT_EQ(Read(5, big), 1);
    EXPECT_EQ(Bytes(big.begin(), big.begin() + 2000), Filled(2000, 0x55));
    EXPECT_EQ(Bytes(big.begin() + 2000, big.end()), Filled(504, 0xEE));

    Bytes small(2, 0);
    // A 2-byte buffer gets just the first two bytes of the record.
    EXPECT_EQ(Read(5, small), 1);
    EXPECT_EQ(small, Filled(2, 0x55));

    Bytes untouched(4, 0xAB);
    EXPECT_EQ(Read(8, untouched), 1) << "a missing key still answers that the file was read";
    EXPECT_EQ(untouched, Filled(4, 0xAB));
}

TEST_F(ConfigFileTest, ReadOfAMissingFileAnswersZero) {
    Bytes buffer(4, 0xAB);
    path_ = (folder_ / "none.dat").string();
    // Zero comes only when the file itself cannot be read, and the buffer is then left untouched.
    EXPECT_EQ(Read(1, buffer), 0);
    EXPECT_EQ(buffer, Filled(4, 0xAB));
}

TEST_F(ConfigFileTest, ReadOfACutShortRecordTakesWhatTheFileHolds) {
    const Bytes whole = Record(4, Filled(10, 0x44));
    // The header still claims 10 bytes, but only 6 follow it in the file.
    Put(Bytes(whole.begin(), whole.end() - 4));
    Bytes buffer(10, 0);
    EXPECT_EQ(Read(4, buffer), 1);
    EXPECT_EQ(buffer, Filled(6, 0x44) + Filled(4, 0));
}

TEST_F(ConfigFileTest, SoundCardRecordWithoutWaveOutNameTakesTheWaveInName) {
    struct Case {
        std::string in, out, expectedOut;
    };
    const std::string longName(60, 'x');
    const Case cases[] = {
        {"Line In", "", "Line In"},
        {"Line In", "Speakers", "Speakers"},
        {longName, "", std::string(31, 'x')}, // cut to the wave-out field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + "/" + c.out);
        // The 160-byte record holds the wave-in name at offset 0 and the wave-out name at 128. A
        // fallback copy of a 60-character wave-in name comes back as 31 characters.
        Bytes record(160, 0);
        std::memcpy(record.data(), c.in.data(), c.in.size());
        std::memcpy(record.data() + 128, c.out.data(), c.out.size());
        Put(Record(3, record));
        Bytes read(160, 0);
        std::uint32_t key = 3;
        EXPECT_EQ(ConfigReadSoundCardRecord(path_.c_str(), read.data(), &key, 4), 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.data())), c.in);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.data() + 128)), c.expectedOut);
    }
}

TEST_F(ConfigFileTest, CreateDirectoryPathMakesEveryFolder) {
    const std::string base = folder_.string();
    // The leading spaces are passed on, and true makes the last part a file name, which is not
    // created as a folder.
    RC_CreateDirectoryPath(("  " + base + "/x/y/file.dat").c_str(), true);
    EXPECT_TRUE(fs::is_directory(folder_ / "x" / "y"));
    EXPECT_FALSE(fs::exists(folder_ / "x" / "y" / "file.dat"));
    // Backslashes serve as separators too, and false makes every part a folder.
    RC_CreateDirectoryPath((base + "\\p\\q").c_str(), false);
    EXPECT_TRUE(fs::is_directory(folder_ / "p" / "q"));
    RC_CreateDirectoryPath((base + "/p/q").c_str(), false); // existing: no harm
    EXPECT_TRUE(fs::is_directory(folder_ / "p" / "q"));
}


// Two programs, each with its own receiver, write their records into the shared files at once (as
// two panels closing together do): both records are there afterwards, every time. Each writes its
// record a few times with changing lengths, so that records move within the file.
TEST_F(ConfigFileTest, TwoProcessesWritingTheirReceiversRecordsAtOnceBothKeepThem) {
    constexpr int kRuns = 20, kWrites = 10;
    // The final write's content. For key 0x11111111 the key modulo 7 is 3, giving 2000+3+9 = 2012
    // bytes of 0x11; for 0x22222222 it is 6, giving 2015 bytes of 0x22.
    const auto last = [](std::uint32_t key) { return Filled(2000 + key % 7 + kWrites - 1, static_cast<std::uint8_t>(key)); };
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // Each run starts without the file, so both children race to create it.
        fs::remove(path_);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (const std::uint32_t key : {0x11111111u, 0x22222222u}) {
            const pid_t child = fork();
            if (child == 0) {
                close(go[1]);
                char c;
                // Blocks until every write end is closed; the parent closes its own at the next
                // lines, which releases both children together. A byte arriving instead ends the
                // child with 3.
                if (read(go[0], &c, 1) != 0) _exit(3);  // all start when the pipe closes
                int failed = 0;
                for (int n = 0; n < kWrites; ++n)
                    if (Write(key, Filled(2000 + key % 7 + n, static_cast<std::uint8_t>(key))) != 1) ++failed;
                // The child ends with its failure count and never returns into the test, so it
                // does not run TearDown, which would remove the shared folder.
                _exit(failed);
            }
            children.push_back(child);
        }
        close(go[0]);
        close(go[1]);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
        }
        for (const std::uint32_t key : {0x11111111u, 0x22222222u}) {
            Bytes read(4000, 0);
            ASSERT_EQ(Read(key, read), 1);
            read.resize(last(key).size());
            EXPECT_EQ(read, last(key)) << std::hex << key << " lost";
        }
        // Exactly two records remain, 16 + 2012 + 2015 = 4043 bytes, so no stale copy of either
        // key was left behind.
        EXPECT_EQ(Get().size(), 2 * 8 + last(0x11111111u).size() + last(0x22222222u).size());
    }
}

} // namespace
