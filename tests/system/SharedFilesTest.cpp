// The files that several programs read, change and write back whole, each keeping its own
// receiver's part there: the settings store, the panel's settings file and the plug-in's two
// keyed-record files. Programs in different object namespaces (two installations, two test runs)
// update one file at once; every program's last value is there afterwards, every time.

#include "app/forms/DataFolder.h"
#include "app/forms/SettingsFileUpdate.h"
#include "app/forms/TPanelSettings.h"
#include "demod/ui/DemodConfig.h"
#include "platform/components/TIniFile.h"
#include "platform/sys/SettingsStore.h"
#include "tests/system/SystemRig.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lxq::systemtest {
namespace {

constexpr const char* kSerials[] = {"SIMU0001", "SIMS0001"};

// One file shared by the programs of several receivers, with its real writer and reader.
struct SharedFile {
    const char* what;
    std::function<std::string()> path;
    // Stores value `n` as the receiver's own; false when the write said it failed.
    std::function<bool(const char* serial, int n)> update;
    // The receiver's value as a program of it reads it back; -1 when it has none.
    std::function<int(const char* serial)> value;
};

const SharedFile kSharedFiles[] = {
    {"settings store", [] { return plat::sys::SettingsStore().Path(); },
     [](const char* serial, int n) { return plat::sys::SettingsStore().WriteInt("Software\\KVR", serial, n); },
     [](const char* serial) {
         const auto v = plat::sys::SettingsStore().ReadInt("Software\\KVR", serial);
         return v ? static_cast<int>(*v) : -1;
     }},
    {"panel settings file", [] { return GetDataFolder() + kSettingsFileName; },
     [](const char* serial, int n) {
         SettingsFileUpdate update(GetDataFolder() + kSettingsFileName, 60000);
         TPanelSettings s;
         s.sweepStep = n;
         return update.Locked() && WritePanelSettings(update.Ini(), serial, s) && update.Write();
     },
     [](const char* serial) {
         const plat::comp::TIniFile ini(GetDataFolder() + kSettingsFileName);
         return ReadPanelSettings(ini, serial, "").sweepStep;  // 10000 when it has none
     }},
    {"demodulator settings", [] { return UserSettingsFile(); },
     [](const char* serial, int n) {
         DemodSettings s;
         SetDefaultSettings(s);
         s.volume = static_cast<std::uint32_t>(n);
         return SaveDemodSettings(s, ReceiverKey(serial));
     },
     [](const char* serial) {
         DemodSettings s;
         LoadDemodSettings(s, ReceiverKey(serial));
         DemodSettings defaults;
         SetDefaultSettings(defaults);
         return std::memcmp(&s, &defaults, sizeof s) == 0 ? -1 : static_cast<int>(s.volume);
     }},
    {"sound-card settings", [] { return UserSoundCardFile(); },
     [](const char* serial, int n) {
         SoundCardSettings s{};
         std::snprintf(s.waveIn, sizeof s.waveIn, "%s %d", serial, n);
         return SaveSoundCardSettings(s, ReceiverKey(serial));
     },
     [](const char* serial) {
         SoundCardSettings s{};
         LoadSoundCardSettings(s, ReceiverKey(serial));
         const std::string in = s.waveIn, mine = std::string(serial) + " ";
         return in.rfind(mine, 0) == 0 ? std::atoi(in.c_str() + mine.size()) : -1;
     }},
};

class SharedFiles : public ::testing::Test {
protected:
    SharedFiles() {
        setenv("XDG_CONFIG_HOME", folder_.File("config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", folder_.File("documents").c_str(), 1);
        std::filesystem::create_directories(folder_.File("documents"));
    }
    ~SharedFiles() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DOCUMENTS_DIR");
    }

    Folder folder_;
};

// The two programs of one file: started once, then set off together for each run, each by a byte
// on a pipe of its own (one pipe for both would let the quicker take the other's byte). Forking a
// sanitized test process costs a tenth of a second, so they are not started anew for every run.
class TwoPrograms {
public:
    explicit TwoPrograms(const SharedFile& file) {
        for (int who = 0; who < 2; ++who)
            if (pipe(go_[who]) != 0 || pipe(done_[who]) != 0) return;
        for (int who = 0; who < 2; ++who) {
            const pid_t child = fork();
            if (child == 0) Serve(file, who);
            pids_.push_back(child);
        }
        for (int who = 0; who < 2; ++who) {
            close(go_[who][0]);
            close(done_[who][1]);
        }
    }
    ~TwoPrograms() {
        for (auto& go : go_) close(go[1]); // each program ends when its pipe closes
        for (const pid_t child : pids_) {
            int status = 0;
            waitpid(child, &status, 0);
        }
        for (auto& done : done_) close(done[0]);
    }
    TwoPrograms(const TwoPrograms&) = delete;
    TwoPrograms& operator=(const TwoPrograms&) = delete;

    // One run: how many of the two programs' updates said they failed; -1 when a program is gone.
    int Run() {
        for (auto& go : go_)
            if (write(go[1], "g", 1) != 1) return -1;
        int failed = 0;
        for (auto& done : done_) {
            char n;
            if (read(done[0], &n, 1) != 1) return -1;
            failed += n;
        }
        return failed;
    }

    static constexpr int kUpdates = 4;

private:
    [[noreturn]] void Serve(const SharedFile& file, int who) {
        // Each its own namespace, as two installations or two test runs have.
        setenv("LXQ745_NS", ("shared-files-" + std::to_string(getppid()) + "-" + std::to_string(who)).c_str(), 1);
        for (int other = 0; other < 2; ++other) {
            close(go_[other][1]);
            close(done_[other][0]);
            if (other == who) continue;
            close(go_[other][0]);
            close(done_[other][1]);
        }
        char c;
        while (read(go_[who][0], &c, 1) == 1) {
            char failed = 0;
            for (int n = 0; n < kUpdates; ++n)
                if (!file.update(kSerials[who], n)) ++failed;
            if (write(done_[who][1], &failed, 1) != 1) _exit(3);
        }
        _exit(0);
    }

    int go_[2][2] = {{-1, -1}, {-1, -1}};
    int done_[2][2] = {{-1, -1}, {-1, -1}};
    std::vector<pid_t> pids_;
};

TEST_F(SharedFiles, ProgramsInDifferentNamespacesUpdatingOneFileAtOnceKeepEachOthersValues) {
    constexpr int kRuns = 20, kLast = TwoPrograms::kUpdates - 1;
    for (const SharedFile& file : kSharedFiles) {
        SCOPED_TRACE(file.what);
        int whole = 0;
        {
            TwoPrograms programs(file);
            for (int run = 0; run < kRuns; ++run) {
                std::filesystem::remove(file.path());
                ASSERT_EQ(programs.Run(), 0) << "an update said it failed";
                if (file.value(kSerials[0]) == kLast && file.value(kSerials[1]) == kLast) ++whole;
            }
        }
        EXPECT_EQ(whole, kRuns) << "runs that kept both programs' last values";
        const std::string lock = file.path() + ".lock";
        EXPECT_FALSE(std::filesystem::exists(lock)) << "the lock file is removed by its last holder";
    }
}

} // namespace
} // namespace lxq::systemtest
