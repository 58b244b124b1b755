// What the loudspeaker of the file sound card records stays recorded when the demodulator starts
// again, as it does after every sleep and wake; when a second panel records into the same file;
// and when a panel is killed while recording and started again. A panel whose recording goes
// elsewhere than the file named, or that keeps what a killed panel left, tells its user where.

#include "app/forms/SystemMessageBoxes.h"
#include "app/receiver/TmyKVRserver.h"
#include "platform/components/TApplicationEvents.h"
#include "platform/components/TButton.h"
#include "platform/components/TLabel.h"
#include "platform/components/TMessageForm.h"
#include "platform/sys/MessageBox.h"
#include "platform/win/WindowApi.h"
#include "tests/platform/components/UiTest.h"
#include "platform/audio/WavFile.h"
#include "tests/system/FrontPanelRig.h"
#include "tests/system/SystemRig.h"
#include "tests/platform/sys/FileSizeLimit.h"
#include "tests/platform/sys/MountedImage.h"
#include "tests/platform/sys/StrangerProcess.h"

#include <fcntl.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace lxq::systemtest {
namespace {

// How a panel of its own process ended: its exit code, -1 when it did not end.
int Ends(lxq_test::ChildProgram& panel) {
    std::optional<int> status;
    if (!Eventually([&] { return (status = panel.Ended()).has_value(); })) return -1;
    return lxq_test::ChildProgram::ExitCode(*status);
}
std::uintmax_t Size(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}
// More than `seconds` of the panel's audio (48 kHz, stereo, 16-bit) in a recording under way.
bool Holds(const std::string& recording, int seconds) { return Size(recording) > 44u + seconds * 48000u * 4u; }
// Whole seconds of audio in a WAV file.
double Seconds(const std::string& path) {
    plat::audio::WavReader reader;
    if (!reader.Open(path) || reader.Format().avgBytesPerSec == 0) return 0;
    return static_cast<double>(reader.DataBytes()) / reader.Format().avgBytesPerSec;
}
std::string Text(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

using Recording = FrontPanelSystem;

TEST_F(Recording, TheLoudspeakersFileKeepsEverySecondAcrossDemodulatorRestarts) {
    Start("usb", "noise -125\nstation 1000000 -60 am tone=1000 depth=0.5\n");
    const auto started = std::chrono::steady_clock::now();
    Run(1000);
    for (int restart = 0; restart < 2; ++restart) {
        form->KVR->StopPlugin("Q745 Professional");
        plat::comp::Application().ProcessMessages();
        ASSERT_TRUE(form->StartDemodulator("Q745 Professional"));
        Run(1000);
    }
    const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto played = Played();
    // Each start plays from its first block to its last: all three runs together, less what
    // the starts themselves take.
    EXPECT_GT(played.size() / 48000.0, 0.8 * 3.0) << "of " << ran << " s";
    EXPECT_LE(played.size() / 48000.0, ran + 0.5);
}

// Panels as a user runs them, in processes of their own (headless, with the sound card of files
// that scripts/run uses on a machine without one), all recording into one file.
class PanelRecordings : public ::testing::Test {
protected:
    PanelRecordings() {
        std::filesystem::create_directories(folder_.File("config/lxq745"));
        std::ofstream(folder_.File("config/lxq745/settings.ini")) << "[Software\\KVR]\nSearchPath=" << BuildFolder() << "\n";
    }
    // Panel 1 opens the USB receiver, panel 2 the serial one; each records into `out` (by
    // default the one file Wav()).
    lxq_test::ChildProgram StartPanel(int which, const std::string& out = {}) {
        lxq_test::ChildSetup setup;
        setup.args = {"lxq745", which == 1 ? "/#SIMU0001" : "/#SIMS0001"};
        setup.output = false;
        setup.deathSignal = SIGKILL;
        setup.environment = {"LXQ_WIN_BACKEND=headless", "XDG_CONFIG_HOME=" + folder_.File("config"),
                             "XDG_DOCUMENTS_DIR=" + folder_.File("documents" + std::to_string(which)),
                             "LXQ745_AUDIO=file", "LXQ745_AUDIO_PACED=1", "LXQ745_AUDIO_OUT=" + (out.empty() ? Wav() : out),
                             "LXQ745_DEBUG_OUTPUT=" + DebugOutput(which)};
        return lxq_test::ChildProgram(std::move(setup));
    }
    std::string Wav() const { return folder_.File("run-audio.wav"); }
    std::string DebugOutput(int which) const { return folder_.File("debug-output" + std::to_string(which) + ".txt"); }

    plat::sys::test::ScopedChannelNamespace ns_{"panel-recordings"};
    Folder folder_;
    DriverHost host_{"usb,serial", "noise -125\nstation 1000000 -60 am tone=1000 depth=0.5\n", folder_};
};

TEST_F(PanelRecordings, TwoPanelsRecordingIntoOneFileBothKeepTheirRecordingAndTheSecondSaysWhere) {
    auto first = StartPanel(1);
    ASSERT_TRUE(Eventually([&] { return Size(Wav() + ".tmp") > 44 + 48000 * 4; })) << "the first panel plays";
    auto second = StartPanel(2);
    const std::string beside = folder_.File("run-audio-2.wav");
    ASSERT_TRUE(Eventually([&] { return Size(beside + ".tmp") > 44 + 48000 * 4; }))
        << "the second panel plays beside the first's file: " << Text(DebugOutput(2));
    EXPECT_NE(Text(DebugOutput(2)).find(Wav() + " is being recorded by another program.\nThis recording goes to " + beside + "."),
              std::string::npos)
        << Text(DebugOutput(2));
    // The first ends first, then the second: neither takes the other's file.
    first.Signal(SIGTERM);
    ASSERT_EQ(Ends(first), 0);
    const double firstSeconds = Seconds(Wav());
    EXPECT_GE(firstSeconds, 1.0);
    second.Signal(SIGTERM);
    ASSERT_EQ(Ends(second), 0);
    EXPECT_EQ(Seconds(Wav()), firstSeconds) << "the first panel's recording stays as it was";
    EXPECT_GE(Seconds(beside), 1.0) << "the second panel's recording is kept";
    EXPECT_FALSE(std::filesystem::exists(Wav() + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(beside + ".tmp"));
}

TEST_F(PanelRecordings, APanelKilledWhileRecordingKeepsItsAudioWhenThePanelStartsAgain) {
    auto killed = StartPanel(1);
    ASSERT_TRUE(Eventually([&] { return Size(Wav() + ".tmp") > 44 + 2 * 48000 * 4; }));
    killed.Kill();
    plat::audio::WavReader left;
    ASSERT_TRUE(left.Open(Wav() + ".tmp")) << left.Error();
    const double heard = static_cast<double>(left.DataBytes()) / left.Format().avgBytesPerSec;
    ASSERT_GE(heard, 1.0);

    auto again = StartPanel(1);
    const std::string kept = folder_.File("run-audio.unfinished.wav");
    ASSERT_TRUE(Eventually([&] {
        return Text(DebugOutput(1)).find(Wav() + ".tmp held a recording of a run that ended before completing it.\nIt is kept as " +
                                         kept + ".") != std::string::npos;
    })) << Text(DebugOutput(1));
    ASSERT_TRUE(Eventually([&] { return Size(Wav() + ".tmp") > 44 + 48000 * 4; })) << "the second run plays";
    again.Signal(SIGTERM);
    ASSERT_EQ(Ends(again), 0);
    EXPECT_GE(Seconds(kept), heard) << "the first run's audio is still there, whole";
    EXPECT_GE(Seconds(Wav()), 1.0) << "and the second run's is in the file named";
}

// A WAV file whose header covers exactly the audio it holds: as a recording is left when it was
// completed.
bool Whole(const std::string& path) {
    plat::audio::WavReader reader;
    return reader.Open(path) && reader.DataBytes() + sizeof(plat::audio::WavFileHeader) == Size(path);
}

// A user records onto a stick (FAT, exFAT), where no file is made without a name, linked, or
// renamed without replacing: the panel records as onto the local disk, and what it heard is in
// whole WAV files at its close.
TEST_F(PanelRecordings, APanelRecordingOntoAFatOrAnExFatStickKeepsItsRecordingInWholeFiles) {
    for (const plat::sys::testing::ImageMedium& medium : plat::sys::testing::kImageMedia) {
        SCOPED_TRACE(medium.name);
        const plat::sys::testing::MountedImage stick(medium.kind);
        if (!stick.Unavailable().empty()) GTEST_SKIP() << medium.name << " cannot be mounted here: " << stick.Unavailable();
        const std::string out = stick.Path() + "/rec.wav";
        std::filesystem::remove(DebugOutput(1));
        auto panel = StartPanel(1, out);
        ASSERT_TRUE(Eventually([&] { return Holds(out + ".tmp", 12); }, std::chrono::seconds(60)))
            << "the panel records 12 s: " << Text(DebugOutput(1));
        panel.Signal(SIGTERM);
        ASSERT_EQ(Ends(panel), 0);
        double kept = 0;
        for (const auto& entry : std::filesystem::directory_iterator(stick.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("rec", 0) != 0) continue;
            EXPECT_EQ(entry.path().extension(), ".wav") << name << " is left beside the recording";
            EXPECT_TRUE(Whole(entry.path().string())) << name;
            kept += Seconds(entry.path().string());
        }
        EXPECT_GE(kept, 11.0) << Text(DebugOutput(1));
        EXPECT_TRUE(Whole(out)) << "in the file named: " << Text(DebugOutput(1));
    }
}

// The panel under the test's eyes records into the file a panel of another process records into,
// or finds what a killed panel left there: it tells its user where the sound goes, in a box of
// its own. The other panel is started as a user starts one (headless, with the sound card of
// files that scripts/run uses on a machine without one, into the file this panel's loudspeaker
// records).
class RecordingBesideAnotherPanel : public FrontPanelSystem {
protected:
    RecordingBesideAnotherPanel() {
        InstallSystemMessageBoxes();
        // What the boxes say, as the user reads them, then OK as the user presses it. The
        // recording's boxes stand beside the panel (no box of them is modal): the panel takes
        // clicks while they show.
        boxWatch_->OnIdle = [this](plat::comp::TObject*, bool&) {
            for (auto* form : plat::comp::Application().Forms()) {
                auto* box = dynamic_cast<plat::comp::TMessageForm*>(form);
                if (box == nullptr || !box->Visible()) continue;
                modalBoxes += box == plat::comp::test::TopModal() ||
                              (form && form->HandleAllocated() && !plat::win::IsWindowEnabled(form->Handle()));
                const auto* text = plat::comp::test::FindFirst<plat::comp::TLabel>(*box);
                shown.push_back(box->Caption() + ": " + (text != nullptr ? text->Caption() : std::string()));
                auto* ok = plat::comp::test::FindFirst<plat::comp::TButton>(*box);
                ASSERT_NE(ok, nullptr);
                ok->Click();
                return;
            }
        };
    }
    ~RecordingBesideAnotherPanel() override {
        plat::sys::SetMessageBoxHook(nullptr);
        delete boxWatch_;
    }

    // The other panel, on the USB receiver.
    lxq_test::ChildSetup OtherPanel() const {
        lxq_test::ChildSetup setup;
        setup.args = {"lxq745", "/#SIMU0001"};
        setup.output = false;
        setup.deathSignal = SIGKILL;
        setup.environment = {"LXQ_WIN_BACKEND=headless", "LXQ745_AUDIO=file", "LXQ745_AUDIO_PACED=1",
                             "LXQ745_AUDIO_OUT=" + Wav(), "LXQ745_DEBUG_OUTPUT=" + Scratch("other-panel.txt")};
        return setup;
    }
    // This panel, on the serial receiver, once `before` has run with the host up.
    void StartPanel(std::function<void()> before) {
        before_ = std::move(before);
        Start("usb,serial", "noise -125\nstation 1000000 -60 am tone=1000 depth=0.5\n", {"/#SIMS0001"});
    }
    void HostReady() override { before_(); }
    // Runs the panel until a box has been shown and answered.
    void RunUntilABoxShows() {
        Run(10000, [this] { return !shown.empty(); });
    }

    std::vector<std::string> shown;  // "caption: text" of every box, in order
    int modalBoxes = 0;              // of them, those that kept the user from the panel (modal, or
                                     // with the panel's window disabled)

private:
    std::function<void()> before_;
    plat::comp::TApplicationEvents* boxWatch_ = new plat::comp::TApplicationEvents(nullptr);
};

TEST_F(RecordingBesideAnotherPanel, APanelWhoseFileIsBeingRecordedSaysWhereItsRecordingGoes) {
    std::optional<lxq_test::ChildProgram> other;
    StartPanel([&] {
        other.emplace(OtherPanel());
        ASSERT_TRUE(Eventually([&] { return Holds(Wav() + ".tmp", 1); })) << "the other panel plays";
    });
    const std::string beside = Scratch("speakers-2.wav");
    RunUntilABoxShows();
    EXPECT_EQ(shown, (std::vector<std::string>{"Speakers: " + Wav() +
                                               " is being recorded by another program.\nThis recording goes to " + beside +
                                               "."}));
    RunLooking(10000, 100, [&] { return Holds(beside + ".tmp", 1); });
    EXPECT_TRUE(Holds(beside + ".tmp", 1)) << "this panel plays where it said";
    other->Signal(SIGTERM);
    ASSERT_EQ(Ends(*other), 0);
    form->KVR->StopAll();
    plat::comp::Application().ProcessMessages();
    EXPECT_GE(Seconds(Wav()), 1.0) << "the other panel's recording is whole where it was";
    EXPECT_GE(Seconds(beside), 1.0) << "and this panel's where it said";
}

// The disk refuses a recording's writes past a size (a file size limit: real short writes): the
// panel keeps what reached the disk as a file that plays and goes on recording beside it at once,
// each part as large as the limit lets it. The user is told once, in a box that keeps the panel
// taking clicks, not at each part.
TEST_F(RecordingBesideAnotherPanel, APanelWhoseDiskRefusesMoreKeepsWhatReachedItSaysSoOnceAndGoesOnBesideIt) {
    StartPanel([] {});
    RunLooking(20000, 100, [&] { return Holds(Wav() + ".tmp", 2); });
    ASSERT_TRUE(Holds(Wav() + ".tmp", 2)) << "the panel plays";
    const std::string beside = Scratch("speakers-2.wav"), third = Scratch("speakers-3.wav");
    {
        // About a second more fits; each new file may hold as much.
        plat::sys::testing::FileSizeLimit disk(Size(Wav() + ".tmp") + 48000 * 4 + 3);
        RunLooking(30000, 100, [&] { return Holds(third + ".tmp", 1); });
    }
    ASSERT_TRUE(Holds(third + ".tmp", 1)) << "the recording went on part after part";
    ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(shown);
    EXPECT_EQ(modalBoxes, 0) << "the box keeps nobody from the panel";
    const std::string told = "Speakers: " + Wav() + " takes no more of the recording (File too large): it is kept with the ";
    EXPECT_EQ(shown[0].substr(0, told.size()), told) << shown[0];
    EXPECT_NE(shown[0].find(" that reached the disk.\nThe recording goes on in " + beside + "."), std::string::npos) << shown[0];
    form->KVR->StopAll();
    plat::comp::Application().ProcessMessages();
    EXPECT_GE(Seconds(Wav()), 3.0) << "what reached the disk plays";
    EXPECT_GE(Seconds(beside), 3.0) << "and the recording went on beside it";
    EXPECT_GE(Seconds(third), 1.0) << "and on";
}

TEST_F(RecordingBesideAnotherPanel, APanelStartedAfterOneWasKilledWhileRecordingSaysWhereThatRecordingIsKept) {
    double heard = 0;
    StartPanel([&] {
        lxq_test::ChildProgram killed(OtherPanel());
        ASSERT_TRUE(Eventually([&] { return Holds(Wav() + ".tmp", 2); }));
        killed.Kill();
        heard = Seconds(Wav() + ".tmp");
    });
    ASSERT_GE(heard, 1.0);
    const std::string kept = Scratch("speakers.unfinished.wav");
    RunUntilABoxShows();
    EXPECT_EQ(shown, (std::vector<std::string>{"Speakers: " + Wav() +
                                               ".tmp held a recording of a run that ended before completing it.\nIt is kept as " +
                                               kept + "."}));
    EXPECT_GE(Seconds(kept), heard) << "the killed panel's audio is all there";
}

// Another user puts a link at the name the panel records to, in a shared folder (sticky and open
// to everyone's writing, as /tmp), pointing at one of the user's files: the panel does not record
// through it, whatever the machine's setting for such links; the user's file stays as it was and
// the panel says why it does not record there.
TEST_F(RecordingBesideAnotherPanel, APanelDoesNotRecordThroughAnotherUsersLinkInASharedFolderAndSaysWhy) {
    if (!plat::sys::test::NoStranger().empty()) GTEST_SKIP() << plat::sys::test::NoStranger();
    const std::string folder = std::filesystem::path(Wav()).parent_path().string();
    std::filesystem::create_directories(Scratch("mine"));
    const std::string mine = Scratch("mine/interview.wav");
    std::ofstream(mine) << "the user's own";
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const char* to = mine.c_str();
    {
        const plat::sys::test::StrangerProcess stranger([&] { return ::symlinkat(to, at, "speakers.wav") == 0; });
        ASSERT_TRUE(stranger.Ready());
    }
    ::close(at);
    StartPanel([] {});
    // The sound card's box beside the demodulator's own, which says only that the card failed.
    const std::string why = "Speakers: " + Wav() + " is a link that another user (uid " +
                            std::to_string(plat::sys::test::kStrangerUid) + ") put in the shared folder " + folder +
                            "; it is not followed.\nNothing is recorded.";
    Run(10000, [&] { return std::find(shown.begin(), shown.end(), why) != shown.end(); });
    EXPECT_NE(std::find(shown.begin(), shown.end(), why), shown.end()) << ::testing::PrintToString(shown);
    form->KVR->StopAll();
    plat::comp::Application().ProcessMessages();
    EXPECT_EQ(Text(mine), "the user's own");
    EXPECT_EQ(std::filesystem::read_symlink(Wav()), mine) << "the link is left as it is";
    EXPECT_FALSE(std::filesystem::exists(Wav() + ".tmp"));
}

} // namespace
} // namespace lxq::systemtest
