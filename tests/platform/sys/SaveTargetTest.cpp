// Every way the program saves a file (whole-file saves, settings and profile files, recordings,
// pictures, random-access files) meets what a user's folder may hold under the file's name, a
// disk that takes no more, another writer starting at the same moment and a change of format:
// only a plain file, under the name or at the end of a link, is ever replaced, nothing is lost or
// replaced unsaid, and the save says why, in its answer and in the debug output.

#include "demod/dsp/RC_File.h"
#include "platform/audio/WavFile.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/PngFile.h"
#include "platform/sys/AtomicFile.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/ProfileFile.h"
#include "platform/sys/SettingsStore.h"

#include "tests/platform/sys/FileSizeLimit.h"
#include "tests/platform/sys/MountedImage.h"
#include "tests/platform/sys/SaveTargets.h"
#include "tests/platform/sys/TempFolder.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace plat::sys {
namespace {

namespace fs = std::filesystem;
using testing::CapturedDebugOutput;
using testing::PlacedTarget;

namespace save_rule {

// What each writer does: saves bytes of the test's (as a whole-file save, a settings value, the
// samples of a recording, the pixels of a picture, the bytes of a random-access file) and reads
// back what a save left. A new writer of the program is a new row.
enum class OnAFullDisk { KeepsTheOldFile, KeepsWhatReachedTheDisk };

struct Writer {
    const char* name;
    const char* file;
    OnAFullDisk full;
    std::function<bool(const std::string& path, const std::string& content)> save;
    std::function<std::string(const std::string& path)> read;
    // Goes on with a save of another format where that means anything (a recording after the
    // sound's format changed); null where it does not.
    std::function<bool(const std::string& path, const std::string& content)> saveInAnotherFormat;
};

std::string ReadRecording(const std::string& path) {
    audio::WavReader reader;
    if (!reader.Open(path)) return {};
    std::string bytes(reader.DataBytes(), '\0');
    bytes.resize(reader.Read(bytes.data(), reader.DataBytes()));
    return bytes;
}

bool Record(const std::string& path, const std::string& content, std::uint32_t rate, bool goOn) {
    audio::WavWriter writer;
    const auto format = audio::MakePcmFormat(1, 16, rate);
    return (goOn ? writer.Continue(path, path, format) : writer.Open(path, format)) &&
           writer.Write(content.data(), static_cast<std::uint32_t>(content.size())) && writer.Close();
}

// A picture 16 pixels wide, a row for each 48 bytes of the content, its pixels noise drawn from
// the content's bytes: as large compressed as the content is.
bool SavePicture(const std::string& path, const std::string& content) {
    const int height = std::max<int>(1, static_cast<int>(content.size() / 48));
    const auto bitmap = gdi::Bitmap::Create(16, height, 24);
    if (!bitmap) return false;
    std::uint32_t noise = content.empty() ? 1u : static_cast<unsigned char>(content[0]);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 16; ++x) {
            noise = noise * 1664525u + 1013904223u;
            bitmap->SetPixel(x, y, gdi::Rgb(static_cast<std::uint8_t>(noise >> 24), static_cast<std::uint8_t>(noise >> 16),
                                            static_cast<std::uint8_t>(noise >> 8)));
        }
    return gdi::SavePng(*bitmap, path);
}

bool SaveRandomAccess(const std::string& path, const std::string& content) {
    RC_File file(path, true);
    return file.IsOpen() && file.WriteAt(0, content.data(), static_cast<std::uint32_t>(content.size())) &&
           file.Resize(content.size());
}

const Writer kWriters[] = {
    {"whole-file save", "Q7memory.45m", OnAFullDisk::KeepsTheOldFile,
     [](const std::string& p, const std::string& c) { return WriteFileAtomically(p, c); }, PlacedTarget::Slurp, nullptr},
    {"profile file", "LXQ745.ini", OnAFullDisk::KeepsTheOldFile,
     [](const std::string& p, const std::string& c) { return ProfileFile(p).WriteString("S", "k", c); },
     [](const std::string& p) { return ProfileFile(p).ReadString("S", "k").value_or("(none)"); }, nullptr},
    {"settings store", "settings.ini", OnAFullDisk::KeepsTheOldFile,
     [](const std::string& p, const std::string& c) { return SettingsStore(p).WriteString("Software\\KVR", "k", c); },
     [](const std::string& p) { return SettingsStore(p).ReadString("Software\\KVR", "k").value_or("(none)"); }, nullptr},
    {"recording", "out.wav", OnAFullDisk::KeepsWhatReachedTheDisk,
     [](const std::string& p, const std::string& c) { return Record(p, c, 8000, false); }, ReadRecording,
     [](const std::string& p, const std::string& c) { return Record(p, c, 11025, true); }},
    {"picture", "screen.png", OnAFullDisk::KeepsTheOldFile, SavePicture, PlacedTarget::Slurp, nullptr},
    {"random-access file", "Demod_Config.dat", OnAFullDisk::KeepsTheOldFile, SaveRandomAccess, PlacedTarget::Slurp, nullptr},
};

// The content of a save: even-sized (whole samples), one byte repeated.
std::string Content(char tag, std::size_t bytes) { return std::string(bytes, tag); }

// What a writer leaves of `content` in a file of its own: what a save of it must read back as.
std::string SavedAs(const Writer& w, const testing::TempFolder& dir, const std::string& content) {
    const std::string scratch = dir.File("scratch");
    fs::create_directories(scratch);
    const std::string path = scratch + "/" + w.file;
    EXPECT_TRUE(w.save(path, content));
    const std::string saved = w.read(path);
    fs::remove_all(scratch);
    return saved;
}

void ExpectNothingLeftBeside(const testing::TempFolder& dir) {
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << entry.path();
        EXPECT_EQ(name.find(".unfinished"), std::string::npos) << entry.path();
        EXPECT_EQ(name.find(".lock"), std::string::npos) << entry.path();
    }
}

using Meet = std::function<void(const Writer&, testing::TempFolder&, CapturedDebugOutput&)>;

// What a user's folder may hold under the file's name: only a plain file, under the name or at
// the end of a link, is ever replaced; anything else stays as it was and the save says why, in
// its answer and in the debug output, without waiting on it.
Meet AtTarget(const testing::SaveCase& c) {
    return [c](const Writer& w, testing::TempFolder& dir, CapturedDebugOutput& debug) {
        const std::string path = dir.File(w.file);
        const PlacedTarget target(c.found, path, dir.File("ends"));
        debug.Take();
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(w.save(path, Content('s', 64)), c.replaced);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "no wait on a pipe";
        const std::string said = debug.Take();
        if (c.replaced) {
            EXPECT_TRUE(target.Replaced());
        } else {
            EXPECT_TRUE(target.LeftAsItWas());
            EXPECT_NE(said.find(path), std::string::npos) << said;
            EXPECT_NE(said.find("not saved"), std::string::npos) << said;
        }
        ExpectNothingLeftBeside(dir);
    };
}

// A disk that takes no more (a file size limit: real short writes, then EFBIG): a whole-file save
// keeps the old file whole and says so; a recording keeps what reached the disk, as a file that
// plays, and says so.
void OnAFullDiskMeet(const Writer& w, testing::TempFolder& dir, CapturedDebugOutput& debug) {
    const std::string path = dir.File(w.file);
    ASSERT_TRUE(w.save(path, Content('a', 64)));
    const std::string before = w.read(path);
    debug.Take();
    bool saved = true;
    {
        const testing::FileSizeLimit disk(4096);
        saved = w.save(path, Content('b', 16384));
    }
    EXPECT_FALSE(saved);
    const std::string said = debug.Take();
    EXPECT_NE(said.find(path), std::string::npos) << said;
    if (w.full == OnAFullDisk::KeepsTheOldFile) {
        EXPECT_NE(said.find("not saved"), std::string::npos) << said;
        EXPECT_EQ(w.read(path), before);
    } else {
        EXPECT_NE(said.find("that reached the disk"), std::string::npos) << said;
        EXPECT_EQ(w.read(path), Content('b', 4096 - sizeof(audio::WavFileHeader)));
    }
    ExpectNothingLeftBeside(dir);
}

// Two writers of one file starting at the same moment: both succeed, and no file is a mix of the
// two; a recording is not replaced by one made at the same moment but goes beside it.
void TwoWritersTogether(const Writer& w, testing::TempFolder& dir, CapturedDebugOutput&) {
    const std::string x = SavedAs(w, dir, Content('x', 2048)), y = SavedAs(w, dir, Content('y', 2048));
    for (int round = 0; round < 10; ++round) {
        const std::string folder = dir.File("round" + std::to_string(round));
        fs::create_directories(folder);
        const std::string path = folder + "/" + w.file;
        bool saved[2] = {};
        std::thread other([&] { saved[1] = w.save(path, Content('y', 2048)); });
        saved[0] = w.save(path, Content('x', 2048));
        other.join();
        EXPECT_TRUE(saved[0] && saved[1]);
        const std::string now = w.read(path);
        EXPECT_TRUE(now == x || now == y) << "one writer's whole content";
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// The format changes between two saves of a run: the earlier file is never saved over.
void FormatChange(const Writer& w, testing::TempFolder& dir, CapturedDebugOutput& debug) {
    if (!w.saveInAnotherFormat) return;  // this writer's files have no format
    const std::string path = dir.File(w.file);
    ASSERT_TRUE(w.save(path, Content('a', 64)));
    const std::string before = w.read(path);
    debug.Take();
    EXPECT_TRUE(w.saveInAnotherFormat(path, Content('c', 64)));
    EXPECT_EQ(w.read(path), before) << "the earlier part as it was";
    EXPECT_NE(debug.Take().find("goes on in"), std::string::npos);
}

// What meets each writer; `onlyFilesAndFolders` for a file system that holds nothing else (no
// links, no named pipes, no devices).
std::vector<std::pair<std::string, Meet>> Faults(bool onlyFilesAndFolders = false) {
    std::vector<std::pair<std::string, Meet>> faults;
    for (const auto& c : testing::kSaveCases) {
        if (!onlyFilesAndFolders || c.found == testing::Found::File || c.found == testing::Found::Folder)
            faults.emplace_back(c.name, AtTarget(c));
    }
    for (const auto& f : testing::kSaveFaults) {
        switch (f.fault) {
        case testing::Fault::FullDisk: faults.emplace_back(f.name, OnAFullDiskMeet); break;
        case testing::Fault::TwoWritersTogether: faults.emplace_back(f.name, TwoWritersTogether); break;
        case testing::Fault::FormatChange: faults.emplace_back(f.name, FormatChange); break;
        }
    }
    return faults;
}

// Every writer meets every fault in folders of `parent` (the temporary folder when empty).
void EveryWriterMeetsEveryFault(const std::string& parent, const std::vector<std::pair<std::string, Meet>>& faults) {
    for (const Writer& writer : kWriters) {
        for (const auto& [fault, meet] : faults) {
            SCOPED_TRACE(std::string(writer.name) + " meets " + fault);
            testing::TempFolder dir = parent.empty() ? testing::TempFolder() : testing::TempFolder(parent);
            CapturedDebugOutput debug(dir.File("debug.txt"));
            meet(writer, dir, debug);
        }
    }
}

} // namespace save_rule

TEST(SaveTargets, EveryWriterMeetsEveryTargetAndFaultWithoutLosingOrReplacingAnythingUnsaid) {
    save_rule::EveryWriterMeetsEveryFault({}, save_rule::Faults());
}

// A stick's file system (FAT, exFAT) makes no file without a name, no second link of a file and
// no rename that refuses to replace, nor holds links or named pipes: what may stand at a name
// there (a file, a folder) and every fault meet every writer as on the local disk.
TEST(SaveTargets, OnAFatAndAnExFatStickEveryWriterMeetsEveryTargetAndFaultAsOnTheLocalDisk) {
    std::vector<std::pair<std::string, save_rule::Meet>> faults;
    for (auto& [name, meet] : save_rule::Faults(/*onlyFilesAndFolders=*/true)) faults.emplace_back(name, std::move(meet));
    for (const testing::ImageMedium& medium : testing::kImageMedia) {
        SCOPED_TRACE(medium.name);
        const testing::MountedImage image(medium.kind);
        if (!image.Unavailable().empty()) GTEST_SKIP() << medium.name << " cannot be mounted here: " << image.Unavailable();
        save_rule::EveryWriterMeetsEveryFault(image.Path(), faults);
    }
}

// A name a stick's file system does not take (FAT and exFAT refuse ':' and the like, and call it
// a want of permission or a missing folder): every writer says that the name is the cause.
TEST(SaveTargets, OnAFatAndAnExFatStickANameTheFileSystemDoesNotTakeIsSaidToBeTheCause) {
    for (const testing::ImageMedium& medium : testing::kImageMedia) {
        SCOPED_TRACE(medium.name);
        const testing::MountedImage image(medium.kind);
        if (!image.Unavailable().empty()) GTEST_SKIP() << medium.name << " cannot be mounted here: " << image.Unavailable();
        for (const save_rule::Writer& writer : save_rule::kWriters) {
            SCOPED_TRACE(writer.name);
            const testing::TempFolder dir(image.Path());
            CapturedDebugOutput debug(dir.File("debug.txt"));
            const std::string path = dir.File(std::string("12:30 ") + writer.file);
            EXPECT_FALSE(writer.save(path, save_rule::Content('s', 64)));
            const std::string said = debug.Take();
            EXPECT_NE(said.find(path), std::string::npos) << said;
            EXPECT_NE(said.find("the file system there takes no such name (none with \", *, :, <, >, ?, \\ or |)"),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find("Operation not permitted"), std::string::npos) << said;
            EXPECT_EQ(said.find("No such file or directory"), std::string::npos) << said;
        }
    }
}

// The kernel's rule for links in shared folders, kept whatever the machine's setting: a link in a
// sticky folder everyone may write in is followed when it is the user's own or the folder owner's,
// never when it is a third user's; outside such a folder every link is followed as before.
TEST(SaveTargets, ALinkInASharedFolderIsFollowedOnlyWhenTheUserOrTheFoldersOwnerMadeIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "links and folders of other users are made as root only";
    constexpr uid_t kUser = 0, kFolderOwner = 65534, kThird = 54321;
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t linkOwner;
        bool followed;
    } const cases[] = {
        {"the user's own link in a shared folder", 01777, kUser, true},
        {"the folder owner's link in a shared folder", 01777, kFolderOwner, true},
        {"a third user's link in a shared folder", 01777, kThird, false},
        {"a third user's link in a folder open to all but not sticky", 0777, kThird, true},
        {"a third user's link in a sticky folder only its owner writes in", 01755, kThird, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder dir;
        const std::string folder = dir.File("shared");
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), kFolderOwner, kFolderOwner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const std::string mine = dir.File("Q7memory.45m");
        std::ofstream(mine) << "the user's own";
        const std::string link = folder + "/Q7memory.45m";
        fs::create_symlink(mine, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        std::string why;
        EXPECT_EQ(WriteFileAtomically(link, "saved", &why), c.followed) << why;
        EXPECT_EQ(PlacedTarget::Slurp(mine), c.followed ? "saved" : "the user's own");
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
        if (!c.followed) {
            EXPECT_EQ(why, link + " is a link that another user (uid " + std::to_string(kThird) + ") put in the shared folder " +
                               folder + "; it is not followed; not saved");
        }
        EXPECT_EQ(WriteTarget(link).has_value(), c.followed) << "a log file or a lock beside it is not put there either";
    }
}

TEST(SaveTargets, AReadOnlyFileIsNotReplacedAndTheReasonIsGiven) {
    testing::TempFolder dir;
    CapturedDebugOutput debug(dir.File("debug.txt"));
    const std::string path = dir.File("Q7memory.45m");
    const PlacedTarget target(testing::Found::File, path, dir.File("ends"), "kept");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    std::string why;
    EXPECT_FALSE(WriteFileAtomically(path, "new", &why));
    EXPECT_EQ(why, path + " is read-only; not saved");
    EXPECT_EQ(debug.Take(), why + "\n");
    EXPECT_EQ(PlacedTarget::Slurp(path), "kept");
    // Through a link the reason names both.
    fs::create_symlink(path, dir.File("linked.45m"));
    EXPECT_FALSE(WriteFileAtomically(dir.File("linked.45m"), "new", &why));
    EXPECT_EQ(why, dir.File("linked.45m") + " (a link to " + path + ") is read-only; not saved");
}

// A program's own log file (the panel's debug log) keeps the same rule: it is started afresh
// only in a plain file; a device, a named pipe or a folder at its name is neither opened, waited
// on, nor replaced, and the log says where it is not kept.
TEST(SaveTargets, ALogFileIsKeptOnlyInAPlainFile) {
    testing::TempFolder dir;
    for (const auto& c : testing::kSaveCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("Debug-SIMU0001.log");
        const PlacedTarget target(c.found, path, dir.File("ends"), "an earlier run's lines\n");
        const auto started = std::chrono::steady_clock::now();
        std::string why;
        EXPECT_EQ(StartLogFile(path, &why), c.replaced);
        EXPECT_EQ(AppendToLogFile(path, "1.000: started\n"), c.replaced);
        EXPECT_EQ(AppendToLogFile(path, "2.000: ended\n"), c.replaced);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "no wait on a pipe";
        if (c.replaced) {
            EXPECT_EQ(PlacedTarget::Slurp(path), "1.000: started\n2.000: ended\n");
        } else {
            EXPECT_TRUE(target.LeftAsItWas());
            EXPECT_EQ(why.rfind(path, 0), 0u) << why;
        }
        fs::remove_all(path);
        fs::remove_all(dir.File("ends"));
    }
}

} // namespace
} // namespace plat::sys
