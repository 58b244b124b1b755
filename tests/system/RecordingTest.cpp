// What the loudspeaker of the file sound card records stays recorded when the demodulator starts
// again, as it does after every sleep and wake; when a second panel records into the same file;
// and when a panel is killed while recording and started again.

#include "app/receiver/TmyKVRserver.h"
#include "platform/audio/WavFile.h"
#include "tests/system/FrontPanelRig.h"
#include "tests/system/SystemRig.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace lxq::systemtest {
namespace {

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
    // Panel 1 opens the USB receiver, panel 2 the serial one.
    lxq_test::ChildProgram StartPanel(int which) {
        lxq_test::ChildSetup setup;
        setup.args = {"lxq745", which == 1 ? "/#SIMU0001" : "/#SIMS0001"};
        setup.output = false;
        setup.deathSignal = SIGKILL;
        setup.environment = {"LXQ_WIN_BACKEND=headless", "XDG_CONFIG_HOME=" + folder_.File("config"),
                             "XDG_DOCUMENTS_DIR=" + folder_.File("documents" + std::to_string(which)),
                             "LXQ745_AUDIO=file", "LXQ745_AUDIO_PACED=1", "LXQ745_AUDIO_OUT=" + Wav(),
                             "LXQ745_DEBUG_OUTPUT=" + DebugOutput(which)};
        return lxq_test::ChildProgram(std::move(setup));
    }
    static int Ends(lxq_test::ChildProgram& panel) {
        std::optional<int> status;
        if (!Eventually([&] { return (status = panel.Ended()).has_value(); })) return -1;
        return lxq_test::ChildProgram::ExitCode(*status);
    }
    static std::uintmax_t Size(const std::string& path) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        return ec ? 0 : size;
    }
    // Whole seconds of audio in a WAV file.
    static double Seconds(const std::string& path) {
        plat::audio::WavReader reader;
        if (!reader.Open(path) || reader.Format().avgBytesPerSec == 0) return 0;
        return static_cast<double>(reader.DataBytes()) / reader.Format().avgBytesPerSec;
    }
    std::string Text(const std::string& path) const {
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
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

} // namespace
} // namespace lxq::systemtest
