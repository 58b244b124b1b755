/*
 * Tests TmyStringList: sorting, its line limit, the shares it takes of a TmyString, change
 * notifications, and saving to a file. The save tests loop over case and fault tables from the
 * platform tests (kSaveCases, kSaveFaults), so the list's save is held to the same expectations as
 * those checks. Files live under the test temporary folder or in a TempFolder per test.
 */
#include "crashreport/text/TmyStringList.h"

#include "platform/sys/AtomicFile.h"
#include "tests/crashreport/TmyStringPrinter.h"
#include "tests/platform/sys/FileSizeLimit.h"
#include "tests/platform/sys/SaveTargets.h"
#include "tests/platform/sys/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

using errvane::TmyString;
using errvane::TmyStringList;

namespace {

// Binary mode keeps each CR LF as written, since the save tests compare bytes exactly; a missing
// file reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process id is appended with no separator, e.g. "list" and pid 1234 give "list1234", so test
// processes running side by side do not share a file.
std::string TempPath(const char* name) { return std::string(testing::TempDir()) + name + std::to_string(getpid()); }

}  // namespace

TEST(TmyStringList, SortsModuleLinesByAddress) {
    TmyStringList list(4, 100);
    // The lines differ in length, so the order is plain text order as Compare gives it: "\t0" is a
    // prefix of "\t00400000" and comes first.
    const char* lines[] = {"\t7f0000001000 - x", "\t00400000 - y", "\t7e0000000000 - z", "\t00400000 - a",
                           "\tffff", "\t0"};
    for (const char* line : lines) list.Add(line);
    list.Sort();
    ASSERT_EQ(list.Count(), 6u);
    for (std::size_t i = 1; i < list.Count(); ++i)
        EXPECT_LE(list.Line(i - 1).Compare(list.Line(i).Text()), 0) << i;
    EXPECT_EQ(list.Line(0), "\t0");
    // An index past Count gives an empty line, not a failure.
    EXPECT_EQ(list.Line(99), "");
}

TEST(TmyStringList, RefusesLinesBeyondItsMaximum) {
    TmyStringList list(1, 2);
    // Add returns 0 when it takes the line and -1 once the maximum of 2 is reached.
    EXPECT_EQ(list.Add("one"), 0);
    // The second argument places "two" at index 0, ahead of "one", as the Line(0) check confirms.
    EXPECT_EQ(list.Add("two", 0), 0);
    EXPECT_EQ(list.Add("three"), -1);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Line(0), "two");
}

TEST(TmyStringList, HoldsAReferenceOfItsOwn) {
    TmyString line("shared");
    {
        TmyStringList list(2, 10);
        list.Add(line);
        // The list shares the caller's string instead of copying it, so the count rises to 2;
        // Remove gives that share back.
        EXPECT_EQ(line.ShareCount(), 2);
        list.Remove(0);
        EXPECT_EQ(line.ShareCount(), 1);
        list.Add(line);
    }
    // The second Add's share is released when the list is destroyed at the end of the block.
    EXPECT_EQ(line.ShareCount(), 1);
}

TEST(TmyStringList, NotifiesEveryChange) {
    TmyStringList list(2, 10);
    int changes = 0;
    list.SetChangeHandler([](void* context, TmyStringList&) { ++*static_cast<int*>(context); }, &changes);
    list.Add("b");
    list.Add("a");
    list.Sort();
    list.Remove(0);
    // Two adds, one sort and one remove each call the handler once, giving 4; the context pointer
    // is handed back unchanged.
    EXPECT_EQ(changes, 4);
}

TEST(TmyStringList, SavesWithCrLfAndReplacesOrAppends) {
    const std::string path = TempPath("list");
    TmyStringList empty(1, 10);
    // Saving an empty list succeeds and leaves an empty file.
    ASSERT_TRUE(empty.SaveToFile(path.c_str(), false));
    EXPECT_EQ(ReadFile(path), "");
    TmyStringList list(1, 10);
    list.Add("first");
    list.Add("");
    ASSERT_TRUE(list.SaveToFile(path.c_str(), false));
    ASSERT_TRUE(list.SaveToFile(path.c_str(), true));
    // An empty line still ends in CR LF; appending adds after the earlier content, and replacing
    // drops it again.
    EXPECT_EQ(ReadFile(path), "first\r\n\r\nfirst\r\n\r\n");
    ASSERT_TRUE(list.SaveToFile(path.c_str(), false));
    EXPECT_EQ(ReadFile(path), "first\r\n\r\n");
    // No ".tmp" file may remain beside the report after a save.
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);
    std::remove(path.c_str());
    EXPECT_FALSE(list.SaveToFile("/nonexistent-folder/x.log", false));
}

// The report's own save keeps the rule of every save of the system, case for case: only a plain
// file (or one at the end of a link) is written, whole or appended to; anything else is left as it
// is, without a wait, and the reason is given.
TEST(TmyStringList, SavesOnlyWhereEveryOtherSaveWouldAndSaysWhyNot) {
    plat::sys::testing::TempFolder dir;
    TmyStringList list(1, 10);
    list.Add("report");
    for (const bool append : {false, true}) {
        for (const auto& c : plat::sys::testing::kSaveCases) {
            SCOPED_TRACE(std::string(c.name) + (append ? ", appending" : ", replacing"));
            const std::string path = dir.File("prog_except.log");
            const plat::sys::testing::PlacedTarget target(c.found, path, dir.File("ends"), "old\r\n");
            char reason[plat::sys::kSaveReasonBytes] = {};
            const auto started = std::chrono::steady_clock::now();
            EXPECT_EQ(list.SaveToFile(path.c_str(), append, reason), c.replaced);
            // A save that waited to open a named pipe would exceed this two-second bound.
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "no wait on a pipe";
            if (c.replaced) {
                EXPECT_EQ(ReadFile(path), append ? "old\r\nreport\r\n" : "report\r\n");
            } else {
                EXPECT_TRUE(target.LeftAsItWas());
                // The reason must begin with the path itself.
                EXPECT_EQ(std::string(reason).rfind(path, 0), 0u) << reason;
                EXPECT_NE(std::string(reason).find("not saved"), std::string::npos) << reason;
            }
            // remove_all, because a case may have left a folder at the path.
            std::filesystem::remove_all(path);
            std::filesystem::remove_all(dir.File("ends"));
        }
    }
}

// The report's own save meets every fault the system's other writers meet, from the same list: a
// disk that takes no more keeps the old report whole and says why; two reports saved at one moment
// both succeed and the file holds one of them whole, with nothing left beside it.
TEST(TmyStringList, SavesThroughEveryFaultEveryOtherSaveMeets) {
    plat::sys::testing::TempFolder dir;
    TmyStringList a(4, 1000), b(4, 1000), x(4, 1000), y(4, 1000);
    // Each line is 62 characters plus CR LF, 64 bytes: a is 64 bytes, b is 16384 (over the 4096
    // limit below), and x and y are 2048 each.
    auto fill = [](TmyStringList& list, char tag, std::size_t lines) {
        for (std::size_t i = 0; i < lines; ++i) list.Add(TmyString(std::string(62, tag).c_str()));
    };
    fill(a, 'a', 1);
    fill(b, 'b', 256);
    fill(x, 'x', 32);
    fill(y, 'y', 32);
    const std::string path = dir.File("prog_except.log");
    for (const auto& f : plat::sys::testing::kSaveFaults) {
        SCOPED_TRACE(f.name);
        std::filesystem::remove(path);
        switch (f.fault) {
        case plat::sys::testing::Fault::FullDisk: {
            ASSERT_TRUE(a.SaveToFile(path.c_str(), false));
            char reason[plat::sys::kSaveReasonBytes] = {};
            bool saved = true;
            {
                // The limit is scoped so that it is lifted before the file is read back.
                const plat::sys::testing::FileSizeLimit disk(4096);
                saved = b.SaveToFile(path.c_str(), false, reason);
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(std::string(reason).rfind(path, 0), 0u) << reason;
            EXPECT_NE(std::string(reason).find("not saved"), std::string::npos) << reason;
            EXPECT_EQ(ReadFile(path), std::string(62, 'a') + "\r\n");
            break;
        }
        case plat::sys::testing::Fault::TwoWritersTogether:
            // Ten rounds give the two saves several chances to overlap.
            for (int round = 0; round < 10; ++round) {
                bool saved[2] = {};
                std::thread other([&] { saved[1] = y.SaveToFile(path.c_str(), false); });
                saved[0] = x.SaveToFile(path.c_str(), false);
                other.join();
                EXPECT_TRUE(saved[0] && saved[1]);
                const std::string now = ReadFile(path);
                std::string xs, ys;
                for (int i = 0; i < 32; ++i) xs += std::string(62, 'x') + "\r\n", ys += std::string(62, 'y') + "\r\n";
                EXPECT_TRUE(now == xs || now == ys) << "one writer's whole report";
            }
            break;
        case plat::sys::testing::Fault::FormatChange: break;  // a report has no format to change
        }
        // Checked after every fault: only the report itself may remain in the folder.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().filename().string(), "prog_except.log") << "nothing left beside it";
    }
}
