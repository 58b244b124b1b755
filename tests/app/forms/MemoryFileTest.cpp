/*
 * Checks the memory-channel file and the smaller record files that sit beside it. Records are
 * written back to back as raw fixed-size structs, each with a stored checksum. On reading,
 * damaged, truncated or zero-filled records are dropped and counted. The helpers build valid
 * channels (Channel), byte images of records (Raw) and whole-file contents (ReadAll), and each
 * test gets a fresh temporary folder. Further tests cover renumbering of duplicate channel
 * numbers, hotkey cleanup and number lookup, keeping the old file when a write fails, and the
 * generic record file used for auto-step ranges and exclusions.
 */
#include <sys/resource.h>

#include <csignal>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <cstring>
#include <fstream>
#include <sstream>

#include "app/forms/MemoryList.h"
#include "app/forms/RecordFile.h"
#include "app/forms/TExclusionRecord.h"
#include "app/forms/TRangeRecord.h"
#include "tests/platform/sys/FileSizeLimit.h"
#include "tests/platform/sys/TempFolder.h"

namespace lxq {
namespace {

// The checksum is computed last so it matches the fields set above. A test can then break the
// record by changing only the checksum or one field.
TMemoryRecord Channel(std::int32_t number, std::int64_t hz, std::int32_t hotkey = 0) {
    TMemoryRecord r = NewMemoryRecord();
    r.number = number;
    r.frequency = hz;
    r.hotkey = hotkey;
    r.checksum = MemoryChecksum(r);
    return r;
}

std::string Raw(const std::vector<TMemoryRecord>& records) {
    std::string bytes;
    // Copies each record's in-memory bytes, padding included, so the string is exactly what the
    // tests expect on disk: records back to back with no header.
    for (const auto& r : records) bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    return bytes;
}

std::string ReadAll(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

class MemoryFileTest : public ::testing::Test {
protected:
    void WriteRaw(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    plat::sys::testing::TempFolder dir;
    // Declared after dir, so the folder exists when File builds this path. Reordering the two
    // members would call File on a folder not yet constructed.
    std::string path = dir.File("Q7memory.45m");
};

TEST_F(MemoryFileTest, SavedChannelsLoadBackWithTheirChecksums) {
    MemoryList list;
    list.push_back(std::make_unique<TMemoryRecord>(Channel(3, 145'500'000, 5)));
    list.push_back(std::make_unique<TMemoryRecord>(Channel(1, 7'100'000)));
    list[0]->checksum = 0; // stale in memory: saving stores it
    std::strcpy(list[1]->comments, "forty metres");
    ASSERT_TRUE(WriteMemoryFile(path, list));
    EXPECT_EQ(list[0]->checksum, MemoryChecksum(*list[0]));
    const std::string bytes = ReadAll(path);
    // Two channels give 200 bytes, so each record is taken as 100 bytes and nothing comes before
    // the first one.
    ASSERT_EQ(bytes.size(), 200u) << "plain records, no header";
    EXPECT_EQ(std::memcmp(bytes.data(), list[0].get(), 100), 0);

    auto loaded = ReadMemoryFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->damaged, 0u);
    ASSERT_EQ(loaded->list.size(), 2u);
    EXPECT_EQ(std::memcmp(loaded->list[0].get(), list[0].get(), 100), 0);
    EXPECT_EQ(std::memcmp(loaded->list[1].get(), list[1].get(), 100), 0);
}

TEST_F(MemoryFileTest, DamagedAndShortRecordsAreDroppedAndCounted) {
    // Three records of 100 bytes cut at 250: the first is good, the second fails its checksum, and
    // only 50 bytes of the third remain.
    TMemoryRecord bad = Channel(2, 2);
    bad.checksum += 1;
    // 250 bytes: two whole records and half of a third.
    WriteRaw(Raw({Channel(1, 1), bad, Channel(4, 4)}).substr(0, 250));
    auto loaded = ReadMemoryFile(path);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->list.size(), 1u);
    EXPECT_EQ(loaded->list[0]->number, 1);
    // damaged is 2: one for the checksum failure and one for the partial third record. Only
    // channel 1 loads.
    EXPECT_EQ(loaded->damaged, 2u);

    WriteRaw(Raw({Channel(1, 1), Channel(4, 4)}).substr(0, 150));
    loaded = ReadMemoryFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->list.size(), 1u) << "150 bytes: one channel, 50 bytes ignored";

    EXPECT_FALSE(ReadMemoryFile(dir.File("absent.45m"))) << "no file is not an empty file";
}

// Zeros sum to the checksum they hold; no channel is all zeros, so zeros where records should be
// (a file a crash extended, a damaged block) are damage, not channels at 0 Hz.
TEST_F(MemoryFileTest, ZeroFilledRecordsAreDamageNotChannels) {
    // Layout is channel 3, then 200 zero bytes, then channel 4. Both zero blocks count as damage,
    // and the good records on either side load in file order.
    WriteRaw(Raw({Channel(3, 3)}) + std::string(2 * sizeof(TMemoryRecord), '\0') + Raw({Channel(4, 4)}));
    auto loaded = ReadMemoryFile(path);
    ASSERT_TRUE(loaded);
    std::vector<std::int32_t> numbers;
    for (const auto& r : loaded->list) numbers.push_back(r->number);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(loaded->damaged, 2u);
}

TEST_F(MemoryFileTest, ATakenNumberGetsTheLowestFreeOne) {
    // Numbers 5, 1, 5, 1 are read in file order. The second 5 takes 2, the lowest number not yet
    // used. The second 1 then takes 3, because 2 is now in use.
    WriteRaw(Raw({Channel(5, 1), Channel(1, 2), Channel(5, 3), Channel(1, 4)}));
    auto loaded = ReadMemoryFile(path);
    ASSERT_TRUE(loaded);
    std::vector<std::int32_t> numbers;
    for (const auto& r : loaded->list) numbers.push_back(r->number);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{5, 1, 2, 3}));
}

TEST(MemoryListTest, HotkeysOutsideTwoToTwelveBecomeNone) {
    MemoryList list;
    for (std::int32_t key : {1, 2, 12, 13, -1, 7, 0})
        list.push_back(std::make_unique<TMemoryRecord>(Channel(static_cast<std::int32_t>(list.size()) + 1, 0, key)));
    HotkeyTable used;
    used.fill(true);
    // The table starts all true, so the check below proves RebuildHotkeys clears the table rather
    // than only setting bits.
    RebuildHotkeys(list, used);
    std::vector<std::int32_t> keys;
    for (const auto& r : list) keys.push_back(r->hotkey);
    // Keys 1, 13 and -1 fall outside 2 to 12 and become 0. Keys 2, 12 and 7 stay, and 0 stays 0.
    EXPECT_EQ(keys, (std::vector<std::int32_t>{0, 2, 12, 0, 0, 7, 0}));
    // Only slots 2, 7 and 12 remain set. Slot 0 stays clear even though hotkey 0 appears in the
    // list, so 0 marks no key.
    for (std::size_t k = 0; k < used.size(); ++k) EXPECT_EQ(used[k], k == 2 || k == 7 || k == 12) << k;
}

TEST(MemoryListTest, LookupByNumberAndTheLowestFreeNumber) {
    MemoryList list;
    for (std::int32_t n : {2, 1, 4}) list.push_back(std::make_unique<TMemoryRecord>(Channel(n, 0)));
    EXPECT_EQ(IndexOfNumber(list, 4), 2);
    EXPECT_EQ(IndexOfNumber(list, 3), -1);
    // With numbers 2, 1 and 4, lookup returns the list position (number 4 is at index 2), and 3 is
    // the lowest unused number.
    EXPECT_EQ(LowestFreeNumber(list), 3);
    list.clear();
    // With every number from 1 to 9999 taken, no number is free and the result is empty.
    for (std::int32_t n = 1; n <= 9999; ++n) list.push_back(std::make_unique<TMemoryRecord>(Channel(n, 0)));
    EXPECT_FALSE(LowestFreeNumber(list));
}

TEST_F(MemoryFileTest, AFailedWriteKeepsTheOldFile) {
    MemoryList list;
    list.push_back(std::make_unique<TMemoryRecord>(Channel(1, 1)));
    ASSERT_TRUE(WriteMemoryFile(path, list));
    const std::string before = ReadAll(path);
    list.push_back(std::make_unique<TMemoryRecord>(Channel(2, 2)));
    // The disk takes no more than the old file's size: the new content cannot be written whole.
    bool written = true;
    {
        // The one-record file is 100 bytes, so the limit of 110 bytes is below the 200 bytes of
        // two records and the write must fail partway. The inner scope lifts the limit before the
        // file is read back.
        const plat::sys::testing::FileSizeLimit disk(before.size() + 10);
        written = WriteMemoryFile(path, list);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(path), before);
    // Scans the folder to prove the failed write removed its temporary file. Only names containing
    // .tmp are checked.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "no temporary is left";
}

TEST_F(MemoryFileTest, AutoStepAndExclusionFilesRoundTrip) {
    std::vector<TRangeRecord> steps(2, TRangeRecord{});
    steps[0].lower = 118'000'000;
    steps[0].upper = 137'000'000;
    steps[0].step = 8333;
    std::strcpy(steps[1].description, "Marine");
    ASSERT_TRUE(WriteRecordFile<TRangeRecord>(dir.File("autostep.45s"), steps));
    auto s = ReadRecordFile<TRangeRecord>(dir.File("autostep.45s"));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->records.size(), 2u);
    EXPECT_EQ(s->records[0].step, 8333);
    EXPECT_STREQ(s->records[1].description, "Marine");
    // The test never set this record's checksum, yet it reads back with one that matches its
    // fields and passes the reader's check.
    EXPECT_EQ(s->records[1].checksum, RangeChecksum(s->records[1]));

    std::vector<TExclusionRecord> ex = {{100, 200, 0}, {300, 400, 0}};
    ASSERT_TRUE(WriteRecordFile<TExclusionRecord>(dir.File("exclusions.45e"), ex));
    std::string bytes = ReadAll(dir.File("exclusions.45e"));
    // Two exclusion records take 40 bytes, so each is 20 bytes and byte 20 is the first byte of
    // the second record.
    ASSERT_EQ(bytes.size(), 40u);
    bytes[20] ^= 1; // damage the second record
    std::ofstream(dir.File("exclusions.45e"), std::ios::binary) << bytes;
    auto e = ReadRecordFile<TExclusionRecord>(dir.File("exclusions.45e"));
    ASSERT_TRUE(e);
    ASSERT_EQ(e->records.size(), 1u);
    // The surviving record is the first one, {100, 200, 0}, so its to field is 200.
    EXPECT_EQ(e->records[0].to, 200u);
    EXPECT_EQ(e->damaged, 1u);
}

} // namespace
} // namespace lxq
