// Every way the program saves a file (whole-file saves, settings and profile files, recordings,
// pictures) meets what a user's folder may hold under the file's name: only a plain file, under
// the name or at the end of a link, is ever replaced; anything else stays as it was and the save
// says why, in its answer and in the debug output.

#include "platform/audio/WavFile.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/PngFile.h"
#include "platform/sys/AtomicFile.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/ProfileFile.h"
#include "platform/sys/SettingsStore.h"

#include "tests/platform/sys/FileSizeLimit.h"
#include "tests/platform/sys/SaveTargets.h"
#include "tests/platform/sys/TempFolder.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <thread>

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace plat::sys {
namespace {

namespace fs = std::filesystem;
using testing::CapturedDebugOutput;
using testing::PlacedTarget;

bool SaveRecording(const std::string& path) {
    audio::WavWriter writer;
    const std::int16_t samples[4] = {1, 2, 3, 4};
    return writer.Open(path, audio::MakePcmFormat(1, 16, 8000)) && writer.Write(samples, sizeof samples) && writer.Close();
}

bool SavePicture(const std::string& path) {
    const auto bitmap = gdi::Bitmap::Create(4, 4, 24);
    return bitmap && gdi::SavePng(*bitmap, path);
}

TEST(SaveTargets, EverySaveReplacesOnlyAPlainFileAndSaysWhyItLeftAnythingElse) {
    testing::TempFolder dir;
    CapturedDebugOutput debug(dir.File("debug.txt"));
    const struct Save {
        const char* name;
        std::function<bool(const std::string&)> save;
    } saves[] = {
        {"Q7memory.45m", [](const std::string& p) { return WriteFileAtomically(p, "records"); }},
        {"LXQ745.ini", [](const std::string& p) { return ProfileFile(p).WriteString("S", "k", "1"); }},
        {"settings.ini", [](const std::string& p) { return SettingsStore(p).WriteString("Software\\KVR", "k", "v"); }},
        {"out.wav", SaveRecording},
        {"screen.png", SavePicture},
    };
    for (const Save& save : saves) {
        for (const auto& c : testing::kSaveCases) {
            SCOPED_TRACE(std::string(save.name) + " in " + c.name);
            const std::string path = dir.File(save.name);
            const PlacedTarget target(c.found, path, dir.File("ends"));
            debug.Take();
            const auto started = std::chrono::steady_clock::now();
            EXPECT_EQ(save.save(path), c.replaced);
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "no wait on a pipe";
            const std::string said = debug.Take();
            if (c.replaced) {
                EXPECT_TRUE(target.Replaced());
            } else {
                EXPECT_TRUE(target.LeftAsItWas());
                EXPECT_NE(said.find(path), std::string::npos) << said;
                EXPECT_NE(said.find("not saved"), std::string::npos) << said;
            }
            // Nothing is left beside the file: no temporary of a save that was refused or done.
            for (const auto& entry : fs::directory_iterator(dir.Path()))
                EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
            fs::remove_all(path);
            fs::remove_all(dir.File("ends"));
        }
    }
}

// Every writer, meeting the faults of a disk and of other writers: a disk that takes no more (a
// file size limit: real short writes, then EFBIG) and a second writer of the same file starting
// at the same moment. A whole-file save keeps the old file whole and says so; a recording keeps
// what reached the disk, as a file that plays; two writers at once never make a mixed file.
namespace faults {

enum class OnAFullDisk { KeepsTheOldFile, KeepsWhatReachedTheDisk };

struct Writer {
    const char* name;
    OnAFullDisk full;
    std::function<bool(const std::string& path, const std::string& content)> save;
    std::function<std::string(const std::string& path)> read;  // the content as the writer saved it
};

std::string ReadRecording(const std::string& path) {
    audio::WavReader reader;
    if (!reader.Open(path)) return {};
    std::string bytes(reader.DataBytes(), '\0');
    bytes.resize(reader.Read(bytes.data(), reader.DataBytes()));
    return bytes;
}

const Writer kWriters[] = {
    {"whole file", OnAFullDisk::KeepsTheOldFile, [](const std::string& p, const std::string& c) { return WriteFileAtomically(p, c); },
     [](const std::string& p) { return PlacedTarget::Slurp(p); }},
    {"profile file", OnAFullDisk::KeepsTheOldFile, [](const std::string& p, const std::string& c) { return ProfileFile(p).WriteString("S", "k", c); },
     [](const std::string& p) { return ProfileFile(p).ReadString("S", "k").value_or("(none)"); }},
    {"settings store", OnAFullDisk::KeepsTheOldFile,
     [](const std::string& p, const std::string& c) { return SettingsStore(p).WriteString("Software\\KVR", "k", c); },
     [](const std::string& p) { return SettingsStore(p).ReadString("Software\\KVR", "k").value_or("(none)"); }},
    {"recording", OnAFullDisk::KeepsWhatReachedTheDisk,
     [](const std::string& p, const std::string& c) {
         audio::WavWriter writer;
         return writer.Open(p, audio::MakePcmFormat(1, 16, 8000)) && writer.Write(c.data(), static_cast<std::uint32_t>(c.size())) &&
                writer.Close();
     },
     ReadRecording},
};

// What a writer saves: even-sized (whole samples), different for each writer and each call.
std::string Content(char tag, std::size_t bytes) { return std::string(bytes, tag); }

using testing::FileSizeLimit;

void ExpectNoTemporaries(const testing::TempFolder& dir) {
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

const struct Fault {
    const char* name;
    std::function<void(const Writer&, testing::TempFolder&, CapturedDebugOutput&)> meet;
} kFaults[] = {
    {"a disk that takes no more",
     [](const Writer& w, testing::TempFolder& dir, CapturedDebugOutput& debug) {
         const std::string path = dir.File("file");
         ASSERT_TRUE(w.save(path, Content('a', 64)));
         debug.Take();
         bool saved = true;
         {
             const FileSizeLimit disk(4096);
             saved = w.save(path, Content('b', 16384));
         }
         EXPECT_FALSE(saved);
         const std::string said = debug.Take();
         EXPECT_NE(said.find(path), std::string::npos) << said;
         if (w.full == OnAFullDisk::KeepsTheOldFile) {
             EXPECT_NE(said.find("not saved"), std::string::npos) << said;
             EXPECT_EQ(w.read(path), Content('a', 64));
         } else {
             EXPECT_NE(said.find("that reached the disk"), std::string::npos) << said;
             const std::string kept = w.read(path);
             EXPECT_EQ(kept, Content('b', 4096 - sizeof(audio::WavFileHeader)));
         }
         ExpectNoTemporaries(dir);
     }},
    {"two writers starting together",
     [](const Writer& w, testing::TempFolder& dir, CapturedDebugOutput&) {
         for (int round = 0; round < 20; ++round) {
             const std::string path = dir.File("file" + std::to_string(round));
             bool saved[2] = {};
             std::thread other([&] { saved[1] = w.save(path, Content('y', 2048)); });
             saved[0] = w.save(path, Content('x', 2048));
             other.join();
             EXPECT_TRUE(saved[0] && saved[1]);
             const std::string now = w.read(path);
             EXPECT_TRUE(now == Content('x', 2048) || now == Content('y', 2048)) << "one writer's whole content";
             if (w.full == OnAFullDisk::KeepsWhatReachedTheDisk) {
                 // A recording is not replaced by one made at the same moment: it goes beside it.
                 const std::string beside = w.read(dir.File("file" + std::to_string(round) + "-2.wav"));
                 EXPECT_TRUE(beside.empty() || (beside != now && (beside == Content('x', 2048) || beside == Content('y', 2048))));
             }
         }
         ExpectNoTemporaries(dir);
     }},
};

} // namespace faults

TEST(SaveTargets, EveryWriterMeetsAFullDiskAndAnotherWriterWithoutLosingAFileWhole) {
    for (const faults::Writer& writer : faults::kWriters) {
        for (const faults::Fault& fault : faults::kFaults) {
            SCOPED_TRACE(std::string(writer.name) + " meets " + fault.name);
            testing::TempFolder dir;
            CapturedDebugOutput debug(dir.File("debug.txt"));
            fault.meet(writer, dir, debug);
        }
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
