// The front panel program as a user runs it, in a process of its own (headless, with the sound
// card of files that scripts/run uses on a machine without one), ended by the stop signals a
// terminal or a session's end sends: also while a plug-in holds it busy, or while its stop hangs.

#include "platform/audio/WavFile.h"
#include "tests/system/SystemRig.h"
#include "tests/system/ToneAnalysis.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace lxq::systemtest {
namespace {

class PanelProcess : public ::testing::Test {
protected:
    PanelProcess() {
        std::filesystem::create_directories(folder_.File("config/lxq745"));
        // The plug-in folder as an installation sets it: the build's, with the demodulator in it.
        std::ofstream(folder_.File("config/lxq745/settings.ini")) << "[Software\\KVR]\nSearchPath=" << BuildFolder() << "\n";
    }
    // `fileSizeLimit`: the panel's file-size limit in bytes, as `ulimit -f` in its shell sets it.
    void StartPanel(const std::vector<std::string>& args = {}, const std::vector<std::string>& environment = {},
                    std::optional<rlim_t> fileSizeLimit = std::nullopt) {
        lxq_test::ChildSetup setup;
        setup.fileSizeLimit = fileSizeLimit;
        setup.args = {"lxq745"};
        setup.args.insert(setup.args.end(), args.begin(), args.end());
        setup.output = false;
        setup.deathSignal = SIGKILL;
        setup.environment = {"LXQ_WIN_BACKEND=headless", "XDG_CONFIG_HOME=" + folder_.File("config"),
                             "XDG_DOCUMENTS_DIR=" + folder_.File("documents"), "LXQ745_AUDIO=file",
                             "LXQ745_AUDIO_PACED=1", "LXQ745_AUDIO_OUT=" + Wav(),
                             "LXQ745_DEBUG_OUTPUT=" + DebugOutput()};
        setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
        panel_.emplace(std::move(setup));
    }
    // Waits for the panel to end; its exit status, or -1 when it did not end by itself (a signal,
    // or still running).
    int PanelEnds() {
        const std::optional<int> status = PanelEndsWith();
        return status ? lxq_test::ChildProgram::ExitCode(*status) : -1;
    }
    // Waits for the panel to end; its wait status, none while it runs.
    std::optional<int> PanelEndsWith() {
        std::optional<int> status;
        Eventually([&] { return (status = panel_->Ended()).has_value(); });
        return status;
    }
    // The tone of the last second of the finished recording, left channel; 0 when there is none.
    double LastSecondsTone() const {
        plat::audio::WavReader reader;
        if (!reader.Open(Wav())) {
            ADD_FAILURE() << reader.Error();
            return 0;
        }
        const auto& format = reader.Format();
        std::vector<std::int16_t> frames(reader.DataBytes() / 2);
        frames.resize(reader.Read(frames.data(), static_cast<std::uint32_t>(frames.size() * 2)) / 2);
        const std::size_t second = format.samplesPerSec * format.channels;
        if (format.channels == 0 || frames.size() < second) {
            ADD_FAILURE() << "a recording of " << frames.size() << " samples";
            return 0;
        }
        std::vector<std::int16_t> left;
        for (std::size_t i = frames.size() - second; i + format.channels <= frames.size(); i += format.channels)
            left.push_back(frames[i]);
        return FitTone(left, format.samplesPerSec, 300, 3000).hz;
    }
    std::uintmax_t Size(const std::string& path) const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        return ec ? 0 : size;
    }
    std::string Wav() const { return folder_.File("run-audio.wav"); }
    std::string DebugOutput() const { return folder_.File("debug-output.txt"); }
    std::string Text(const std::string& path) const {
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }
    std::string SettingsFile() const { return folder_.File("documents/Talvenor/Q745/LXQ745.ini"); }

    plat::sys::test::ScopedChannelNamespace ns_{"panel-process"};
    Folder folder_;
    // A fresh panel starts at 1 MHz: a station there plays its tone from the start. Another one,
    // of another tone, is for a panel tuned away.
    DriverHost host_{"usb",
                     "noise -125\nstation 1000000 -60 am tone=1000 depth=0.5\n"
                     "station 1500000 -60 am tone=700 depth=0.5\n",
                     folder_};
    std::optional<lxq_test::ChildProgram> panel_;
};

TEST_F(PanelProcess, SigtermClosesThePanelInOrderKeepingTheRecordingAndTheSettings) {
    ASSERT_FALSE(std::filesystem::exists(SettingsFile()));
    StartPanel();
    // Two seconds of audio on their way into the file (48 kHz stereo 16-bit at most).
    ASSERT_TRUE(Eventually([&] { return Size(Wav() + ".tmp") > 44 + 2 * 48000 * 4; }))
        << "the panel plays into " << Wav() << ".tmp";
    EXPECT_FALSE(std::filesystem::exists(SettingsFile())) << "the panel saves its settings as it closes";

    panel_->Signal(SIGTERM);
    ASSERT_EQ(PanelEnds(), 0) << "the panel closes as its window's close box closes it";

    EXPECT_FALSE(std::filesystem::exists(Wav() + ".tmp"));
    plat::audio::WavReader reader;
    ASSERT_TRUE(reader.Open(Wav())) << reader.Error();
    const auto& format = reader.Format();
    ASSERT_GT(format.avgBytesPerSec, 0u);
    EXPECT_GE(reader.DataBytes(), 2 * format.avgBytesPerSec) << "the audio up to the signal";
    EXPECT_NEAR(LastSecondsTone(), 1000, 5) << "the station's tone up to the end";

    std::stringstream settings;
    settings << std::ifstream(SettingsFile()).rdbuf();
    EXPECT_NE(settings.str().find("Freq=1000000"), std::string::npos) << settings.str();
}

// Under a file-size limit (`ulimit -f 1024`, as a shell or a service manager sets it) the panel
// lives: each part of the recording holds what the limit lets it, complete, the recording goes on
// in the next part at once, the trouble is told once, and the settings are saved at close.
TEST_F(PanelProcess, UnderAFileSizeLimitThePanelRecordsIntoWholePartsAndSavesItsSettings) {
    constexpr rlim_t kLimit = 1024 * 1024;
    const auto part = [&](int n) { return n == 1 ? Wav() : folder_.File("run-audio-" + std::to_string(n) + ".wav"); };
    StartPanel({}, {}, kLimit);
    // 16 s of 48 kHz stereo: the limit's parts hold about 5.5 s each; the fourth is under way.
    std::optional<int> ended;
    ASSERT_TRUE(Eventually([&] { return Size(part(4) + ".tmp") > 44 + 48000 * 4 / 2 || (ended = panel_->Ended()); },
                           std::chrono::seconds(60)));
    ASSERT_FALSE(ended) << "the panel ended with status " << *ended << "\n" << Text(DebugOutput());
    panel_->Signal(SIGTERM);
    ASSERT_EQ(PanelEnds(), 0) << "the panel closes as its window's close box closes it\n" << Text(DebugOutput());

    double seconds = 0;
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(part(n));
        EXPECT_FALSE(std::filesystem::exists(part(n) + ".tmp"));
        plat::audio::WavReader reader;
        ASSERT_TRUE(reader.Open(part(n))) << reader.Error();
        ASSERT_GT(reader.Format().avgBytesPerSec, 0u);
        EXPECT_EQ(Size(part(n)), 44 + reader.DataBytes()) << "complete: its header covers what it holds";
        EXPECT_LE(Size(part(n)), kLimit);
        seconds += static_cast<double>(reader.DataBytes()) / reader.Format().avgBytesPerSec;
    }
    EXPECT_GE(seconds, 15.0) << "the parts hold the recording together";
    EXPECT_FALSE(std::filesystem::exists(part(5)));
    const std::string said = Text(DebugOutput());
    EXPECT_NE(said.find(Wav() + " takes no more of the recording (File too large)"), std::string::npos) << said;
    EXPECT_NE(Text(SettingsFile()).find("Freq=1000000"), std::string::npos) << "the settings are saved at close";
}

TEST_F(PanelProcess, APanelEndedTogetherWithTheHostStillClosesInOrder) {
    // As at the end of a session: every program gets SIGTERM at once, so the receiver goes while
    // the panel closes. The panel must not wait for it to come back.
    StartPanel();
    ASSERT_TRUE(Eventually([&] { return Size(Wav() + ".tmp") > 44 + 48000 * 4; }));
    kill(host_.Pid(), SIGTERM);
    panel_->Signal(SIGTERM);
    ASSERT_EQ(PanelEnds(), 0) << "the panel ends by itself";
    // (Its settings are written only while the receiver is there: whether the host went before
    // the panel saved them is a matter of who ran first.)
    EXPECT_TRUE(std::filesystem::exists(Wav())) << "the recording is in place";
    EXPECT_FALSE(std::filesystem::exists(Wav() + ".tmp"));
}

TEST_F(PanelProcess, SigtermClosesThePanelWhileAStartUpNoticeShows) {
    // No plug-in where the panel looks: start-up stops on "The demodulator failed to start."
    std::filesystem::create_directories(folder_.File("no-plugins"));
    std::ofstream(folder_.File("config/lxq745/settings.ini"))
        << "[Software\\KVR]\nSearchPath=" << folder_.File("no-plugins") << "\n";
    StartPanel({"/g"}); // its debug lines say how far start-up got
    ASSERT_TRUE(Eventually([&] { return Text(DebugOutput()).find("Starting ") != std::string::npos; }))
        << Text(DebugOutput());
    panel_->Signal(SIGTERM);
    EXPECT_EQ(PanelEnds(), 0) << "the notice is closed with the panel";
}

TEST_F(PanelProcess, APanelKilledWhilePlayingLeavesWhatItPlayedPlayable) {
    StartPanel();
    ASSERT_TRUE(Eventually([&] { return Size(Wav() + ".tmp") > 44 + 3 * 48000 * 4; }));
    panel_->Kill();
    plat::audio::WavReader reader;
    ASSERT_TRUE(reader.Open(Wav() + ".tmp")) << reader.Error();
    const auto& format = reader.Format();
    EXPECT_GE(reader.DataBytes(), format.avgBytesPerSec) << "up to its last whole second at least";
    std::vector<std::int16_t> frames(reader.DataBytes() / 2);
    EXPECT_EQ(reader.Read(frames.data(), reader.DataBytes()), reader.DataBytes()) << "all of it on disk";
}

// The panel with a plug-in beside its demodulator that holds it busy, tunes it, and hangs in its
// close, each at the test's word (tests/app/receiver/plugin/HoldingPlugin.cpp).
class HeldPanel : public PanelProcess {
protected:
    HeldPanel() {
        const std::string plugins = folder_.File("plugins");
        std::filesystem::create_directories(plugins);
        std::filesystem::create_directories(Holder());
        std::filesystem::copy_file(DEMOD_PLUGIN_PATH, plugins + "/Q745DemodPro.kvr");
        std::filesystem::copy_file(HOLDER_PLUGIN_PATH, plugins + "/holder.kvr");
        std::ofstream(folder_.File("config/lxq745/settings.ini")) << "[Software\\KVR]\nSearchPath=" << plugins << "\n";
    }
    void StartHeldPanel() {
        StartPanel({}, {"LXQ745_TEST_HOLDER=" + Holder()});
        ASSERT_TRUE(Eventually([&] { return Journaled("started"); })) << "the holder starts with the panel";
        ASSERT_TRUE(Eventually([&] { return Size(Wav() + ".tmp") > 44 + 48000 * 4; }))
            << "the panel plays into " << Wav() << ".tmp";
    }
    std::string Holder() const { return folder_.File("holder"); }
    std::string Journal() const { return Text(Holder() + "/journal"); }
    bool Journaled(const std::string& line) const {
        return ("\n" + Journal()).find("\n" + line + "\n") != std::string::npos;
    }
    // Notifications the holder had on the panel's window thread so far.
    std::uintmax_t Ticks() const { return Size(Holder() + "/ticks"); }
    void Ask(const std::string& file, const std::string& text = {}) { std::ofstream(Holder() + "/" + file) << text; }
    void Unask(const std::string& file) { std::filesystem::remove(Holder() + "/" + file); }

    // Sends a stop signal and waits until the panel has dealt with it: its listener has taken it
    // (it is no longer pending; it posts its request to the window thread in the same step) and
    // the window thread has gone on through a good many notifications since (about a quarter of
    // a second of them). The window thread handles its messages in the order they come, and the
    // request and the close it leads to come early among them.
    ::testing::AssertionResult SignalDealtWith(int signal) {
        panel_->Signal(signal);
        if (!Eventually([&] { return !Pending(signal); }))
            return ::testing::AssertionFailure() << "the panel's listener never took the signal";
        const std::uintmax_t ticks = Ticks();
        if (!Eventually([&] { return Ticks() >= ticks + 30 || panel_->Ended(); }))
            return ::testing::AssertionFailure() << "the panel's window thread stands still";
        return ::testing::AssertionSuccess();
    }
    // Whether a signal sent to the whole panel waits to be taken.
    bool Pending(int signal) const {
        std::ifstream status("/proc/" + std::to_string(panel_->Pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("ShdPnd:"))
                return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
        return false;
    }
};

TEST_F(HeldPanel, ASigtermRefusedWhileAPluginHoldsThePanelLeavesTheNextOneAnOrderlyClose) {
    StartHeldPanel();
    // The change that must survive: the holder tunes the panel to the 700 Hz station.
    Ask("tune", "1500000");
    ASSERT_TRUE(Eventually([&] { return Journaled("tuned 1500000"); })) << Journal();
    Ask("hold");
    ASSERT_TRUE(Eventually([&] { return Journaled("holding"); })) << Journal();

    ASSERT_TRUE(SignalDealtWith(SIGTERM));
    // Refused, and nothing more: the panel plays on, tells its plug-ins nothing, saves nothing.
    ASSERT_FALSE(panel_->Ended().has_value()) << "a busy panel refuses the stop";
    const std::uintmax_t recorded = Size(Wav() + ".tmp");
    EXPECT_TRUE(Eventually([&] { return Size(Wav() + ".tmp") > recorded + 12000 * 4; })) << "it plays on";
    EXPECT_FALSE(Journaled("close")) << Journal();
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    // Asked again while still held: refused again. The panel answered; it is not hanging.
    ASSERT_TRUE(SignalDealtWith(SIGTERM));
    ASSERT_FALSE(panel_->Ended().has_value()) << "a second refusal, not the end of a panel that hangs";

    Unask("hold");
    ASSERT_TRUE(Eventually([&] { return Journaled("let go"); })) << Journal();
    // The refused stop is over: this one is a first request again, not the second of two.
    panel_->Signal(SIGTERM);
    ASSERT_EQ(PanelEnds(), 0) << "the panel closes in order (a second stop signal would end it by the signal)";

    EXPECT_TRUE(Journaled("close")) << "the plug-ins are told as the panel closes\n" << Journal();
    EXPECT_FALSE(std::filesystem::exists(Wav() + ".tmp")) << "the recording is finished";
    EXPECT_NEAR(LastSecondsTone(), 700, 5) << "the recording holds the tuned station up to its end";
    EXPECT_NE(Text(SettingsFile()).find("Freq=1500000"), std::string::npos) << Text(SettingsFile());

    // Started again, the panel is where it was left.
    std::filesystem::remove(Wav());
    StartHeldPanel();
    ASSERT_TRUE(Eventually([&] { return Size(Wav() + ".tmp") > 44 + 2 * 48000 * 4; }));
    panel_->Signal(SIGTERM);
    ASSERT_EQ(PanelEnds(), 0);
    EXPECT_NEAR(LastSecondsTone(), 700, 5) << "the restarted panel plays the station it was tuned to";
}

TEST_F(HeldPanel, ASecondSigtermWhileTheStopIsStillRunningEndsThePanelAtOnce) {
    StartHeldPanel();
    Ask("stall-close"); // the stop hangs in the holder's close
    panel_->Signal(SIGTERM);
    ASSERT_TRUE(Eventually([&] { return Journaled("close"); })) << "the stop reaches the plug-ins\n" << Journal();

    panel_->Signal(SIGTERM);
    const std::optional<int> status = PanelEndsWith();
    ASSERT_TRUE(status.has_value()) << "a panel whose stop hangs ends at the second signal";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "ended by the signal, status " << *status;
    EXPECT_FALSE(Journaled("close released")) << "not by waiting for the plug-in\n" << Journal();
    EXPECT_NE(Text(SettingsFile()).find("Freq=1000000"), std::string::npos)
        << "the settings were saved before the plug-ins were stopped";
}

} // namespace
} // namespace lxq::systemtest
