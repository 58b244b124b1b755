// The lock of a file's read-modify-write: it belongs to the file, so every name of the file and
// every namespace meet in it, and other files never do; its lock file goes with its last holder;
// and whatever a stranger put at the lock's name is refused without waiting and left as it was,
// while the update goes on.

#include "platform/sys/FileUpdateLock.h"
#include "platform/sys/ProfileFile.h"

#include "tests/platform/sys/SaveTargets.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"
#include "tests/platform/sys/TempFolder.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace plat::sys {
namespace {

namespace fs = std::filesystem;

TEST(FileUpdateLock, EveryNameOfTheFileAndEveryNamespaceMeetInItAndOtherFilesDoNot) {
    testing::TempFolder dir;
    const std::string file = dir.File("LXQ745.ini"), link = dir.File("link.ini");
    std::ofstream(file) << "[S]\n";
    fs::create_symlink(file, link);
    FileUpdateLock holder(file);
    ASSERT_TRUE(holder.Valid()) << holder.Refusal();
    holder.Lock();
    EXPECT_EQ(holder.Path(), file + ".lock");
    {
        FileUpdateLock throughTheLink(link);
        EXPECT_FALSE(throughTheLink.TryLock()) << "a link to the file is the file";
    }
    {
        test::ScopedChannelNamespace elsewhere("another-installation");
        FileUpdateLock otherNamespace(file);
        EXPECT_FALSE(otherNamespace.TryLock()) << "a namespace names the programs' objects, not the user's files";
    }
    FileUpdateLock otherFile(dir.File("settings.ini"));
    EXPECT_TRUE(otherFile.TryLock());
    otherFile.Unlock();
    holder.Unlock();
}

TEST(FileUpdateLock, TheLastHolderRemovesItsFileAndAWaiterOnTheRemovedFileTakesTheNewOne) {
    testing::TempFolder dir;
    const std::string file = dir.File("Demod_Config.dat");
    FileUpdateLock last(file);
    last.Lock();
    FileUpdateLock waiter(file);  // opened the lock file that is about to lose its name
    last.Unlock();
    EXPECT_FALSE(fs::exists(file + ".lock")) << "no lock file is left beside the user's file";
    waiter.Lock();
    FileUpdateLock newcomer(file);  // finds the name's new file
    EXPECT_FALSE(newcomer.TryLock()) << "both would hold the lock at once";
    waiter.Unlock();
    EXPECT_TRUE(newcomer.TryLock());
    newcomer.Unlock();
    EXPECT_FALSE(fs::exists(file + ".lock"));
}

TEST(FileUpdateLock, AUsersOwnFileUnderTheNameWithSomethingInItIsNotRemoved) {
    testing::TempFolder dir;
    const std::string file = dir.File("settings.ini"), mine = file + ".lock";
    std::ofstream(mine) << "the user's own";
    ::chmod(mine.c_str(), 0600);
    FileUpdateLock lock(file);
    ASSERT_TRUE(lock.Valid()) << lock.Refusal();
    lock.Lock();
    lock.Unlock();
    EXPECT_EQ(testing::PlacedTarget::Slurp(mine), "the user's own");
}

// Whatever stands at the lock's name that is no private plain file of the user's: a plain file
// open to others, links, a named pipe, a folder. The lock is refused at once with the reason, the
// thing is left as it was, and the update it guards is made all the same.
TEST(FileUpdateLock, WhatAStrangerPutAtTheLocksNameIsRefusedAndLeftAndTheUpdateGoesOn) {
    for (const testing::SaveCase& c : testing::kSaveCases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder dir;
        const std::string file = dir.File("settings.ini");
        testing::CapturedDebugOutput said(dir.File("debug.txt"));
        testing::PlacedTarget stranger(c.found, file + ".lock", dir.File("aside"), "the user's own");
        if (c.found == testing::Found::File) ::chmod(stranger.Path().c_str(), 0644);  // another's to read
        const auto started = std::chrono::steady_clock::now();
        FileUpdateLock lock(file);
        EXPECT_FALSE(lock.Valid());
        EXPECT_NE(lock.Refusal().find(file + ".lock"), std::string::npos) << lock.Refusal();
        EXPECT_NE(said.Take().find(lock.Refusal() + "; the lock is not used"), std::string::npos);
        EXPECT_TRUE(lock.TryLock()) << "a waiter for a minute would wait in vain";
        lock.Unlock();
        EXPECT_TRUE(ProfileFile(file).WriteString("S", "k", "v"));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "no wait on a pipe";
        EXPECT_EQ(ProfileFile(file).ReadString("S", "k"), "v");
        EXPECT_TRUE(stranger.LeftAsItWas());
    }
}

} // namespace
} // namespace plat::sys
