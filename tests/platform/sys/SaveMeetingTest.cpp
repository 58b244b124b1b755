// Writers meeting at one name: threads and processes saving one file at once, and whatever a
// stranger put under the names a save's temporary takes. Each save either replaces the file whole
// or says why not; no save takes another's half-written temporary, and none waits on what it finds.

#include "platform/sys/AtomicFile.h"
#include "platform/sys/LockFile.h"
#include "platform/sys/ProfileFile.h"
#include "platform/sys/SettingsStore.h"

#include "tests/platform/sys/SaveTargets.h"
#include "tests/platform/sys/TempFolder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace plat::sys {
namespace {

namespace fs = std::filesystem;
using testing::PlacedTarget;

// One way of saving, with what a whole file of it looks like.
struct Writer {
    const char* name;
    const char* file;
    // Saves the `n`th content of writer `who`; false when the save said it did not save.
    std::function<bool(const std::string& path, int who, int n)> save;
    // Whether the text is one whole save of this writer.
    std::function<bool(const std::string& text)> whole;
    // Writers that read, change and write back keep every writer's last value (they write one at
    // a time); the others keep whole files only.
    bool keepsEveryValue = false;
};

// Sizes far apart, so that a small save renamed over a large one's half-written temporary (or
// the other way round) shows.
std::string Content(int who, int n) { return std::string(who == 0 ? 1 << 18 : 16, static_cast<char>('a' + (n + who) % 26)); }

bool UniformContent(const std::string& text) {
    if (text.size() != (1u << 18) && text.size() != 16) return false;
    return text.find_first_not_of(text.front()) == std::string::npos;
}

bool ProfileLinesWhole(const std::string& text) {
    // "[S]\nk0=..\nk1=..\n" in some order, every line complete.
    if (text.empty() || text.back() != '\n' || text.rfind("[S]\n", 0) != 0) return false;
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) ++lines;
    return lines >= 2 && lines <= 3;
}

const Writer kWriters[] = {
    {"whole-file save", "Q7memory.45m",
     [](const std::string& path, int who, int n) { return WriteFileAtomically(path, Content(who, n)); }, UniformContent},
    {"profile file", "LXQ745.ini",
     [](const std::string& path, int who, int n) {
         return ProfileFile(path).WriteString("S", "k" + std::to_string(who), std::to_string(n));
     },
     ProfileLinesWhole, true},
    {"settings store", "settings.ini",
     [](const std::string& path, int who, int n) {
         return SettingsStore(path).WriteString("S", "k" + std::to_string(who), std::to_string(n));
     },
     ProfileLinesWhole, true},
};

constexpr int kSavesEach = 60;

TEST(SaveMeeting, TwoThreadsSavingOneFileEachSaveWholeAndNoneSaysItFailed) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        testing::TempFolder dir;
        const std::string path = dir.File(writer.file);
        ASSERT_TRUE(writer.save(path, 1, 0));
        std::atomic<int> failed{0}, torn{0}, writing{2};
        std::vector<std::thread> threads;
        for (int who = 0; who < 2; ++who)
            threads.emplace_back([&, who] {
                for (int n = 0; n < kSavesEach; ++n)
                    if (!writer.save(path, who, n)) ++failed;
                --writing;
            });
        // A reader sees one whole save at every moment.
        while (writing > 0)
            if (!writer.whole(PlacedTarget::Slurp(path))) ++torn;
        for (auto& t : threads) t.join();
        EXPECT_EQ(failed, 0) << "a save said it did not save";
        EXPECT_EQ(torn, 0) << "a reader saw a file no save wrote whole";
        EXPECT_TRUE(writer.whole(PlacedTarget::Slurp(path)));
        if (writer.keepsEveryValue) {
            const SettingsStore store(path);
            EXPECT_EQ(store.ReadString("S", "k0"), std::to_string(kSavesEach - 1)) << "a value was lost";
            EXPECT_EQ(store.ReadString("S", "k1"), std::to_string(kSavesEach - 1)) << "a value was lost";
        }
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST(SaveMeeting, TwoProcessesSavingOneFileEachSaveWhole) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        testing::TempFolder dir;
        const std::string path = dir.File(writer.file);
        ASSERT_TRUE(writer.save(path, 1, 0));
        std::vector<pid_t> children;
        for (int who = 0; who < 2; ++who) {
            const pid_t child = fork();
            if (child == 0) {
                int failed = 0;
                for (int n = 0; n < kSavesEach; ++n)
                    if (!writer.save(path, who, n)) ++failed;
                _exit(failed == 0 ? 0 : 1);
            }
            children.push_back(child);
        }
        int torn = 0;
        for (int running = 2; running > 0;) {
            if (!writer.whole(PlacedTarget::Slurp(path))) ++torn;
            running = 0;
            for (pid_t& child : children) {
                int status = 0;
                if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save said it did not save";
                    child = 0;
                }
                if (child > 0) ++running;
            }
        }
        EXPECT_EQ(torn, 0);
        if (writer.keepsEveryValue) {
            const SettingsStore store(path);
            EXPECT_EQ(store.ReadString("S", "k0"), std::to_string(kSavesEach - 1)) << "a value was lost";
            EXPECT_EQ(store.ReadString("S", "k1"), std::to_string(kSavesEach - 1)) << "a value was lost";
        }
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// The temporary names the next saves of `path` by this process would take.
std::vector<std::string> NextTemporaries(const std::string& path, int count) {
    PendingSave probe;
    EXPECT_TRUE(BeginSave(path.c_str(), probe));
    const std::string taken = probe.temporary;
    AbandonSave(probe);
    const auto dot = taken.rfind('.');
    const unsigned long next = std::stoul(taken.substr(dot + 1)) + 1;
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k) names.push_back(taken.substr(0, dot + 1) + std::to_string(next + k));
    return names;
}

TEST(SaveMeeting, WhatStandsUnderATemporarysNameIsPassedOverAndLeftAsItWas) {
    testing::TempFolder dir;
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string path = dir.File(writer.file);
        ASSERT_TRUE(writer.save(path, 1, 0));
        PlacedTarget victim(testing::Found::File, dir.File("victim"), dir.File("aside"), "the user's own");
        // The name earlier versions used, and the next ones this process takes: a link to the
        // user's file, a named pipe (nobody reads it), a folder, a link to nothing.
        const std::vector<std::string> next = NextTemporaries(path, 3);
        const std::vector<std::pair<testing::Found, std::string>> strangers = {
            {testing::Found::LinkToFile, path + ".tmp"},
            {testing::Found::LinkToFile, next[0]},
            {testing::Found::Pipe, next[1]},
            {testing::Found::Folder, next[2]},
        };
        std::vector<std::unique_ptr<PlacedTarget>> placed;
        for (const auto& [found, name] : strangers)
            placed.push_back(std::make_unique<PlacedTarget>(found, name, dir.File("aside"), "the user's own"));
        // Opened for writing, the pipe would hold the save until a reader came: for good. A save
        // that waited on it a while would pass the longest wait a save has of its own (a lock's);
        // its writes and syncs on a busy disk take seconds at most.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(writer.save(path, 0, 1));
        EXPECT_LT(std::chrono::steady_clock::now() - started, kLockWaitBound) << "no wait on a pipe";
        EXPECT_TRUE(writer.whole(PlacedTarget::Slurp(path)));
        for (const auto& stranger : placed) {
            SCOPED_TRACE(stranger->Path());
            EXPECT_TRUE(stranger->LeftAsItWas());
            EXPECT_EQ(fs::is_symlink(stranger->Path()) ? PlacedTarget::Slurp(stranger->Path()) : "the user's own",
                      "the user's own");
        }
        for (const auto& [found, name] : strangers) fs::remove_all(name);
        fs::remove_all(dir.File("aside"));
    }
}

} // namespace
} // namespace plat::sys
