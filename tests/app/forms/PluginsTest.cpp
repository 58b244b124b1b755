// The plug-in side of the front panel, headless on the demonstration receiver: plug-ins land in
// their menus, menu clicks start and stop them, the demodulator is embedded (the real plug-in)
// or refused with its message, and the panel answers the memory and memory-file requests that a
// plug-in sends through the host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/controls/TmyTuningPad.h"
#include "app/controls/TstKnob.h"
#include "app/controls/TstSpeedButton.h"
#include "app/controls/TstFrequencyEdit.h"
#include "app/controls/TmyIntEdit.h"
#include "app/controls/TmyUpDown.h"
#include "app/controls/TstAlignEdit.h"
#include "app/controls/TstPanel.h"
#include "app/forms/MEMORYENTRY.h"
#include "app/forms/TMemoryRecord.h"
#include "app/receiver/RADIODEVCAPS.h"
#include "app/forms/SystemMessageBoxes.h"
#include "app/forms/TQ7form.h"
#include "platform/win/VirtualKeys.h"
#include "app/receiver/MainThread.h"
#include "app/receiver/PackedFrequency.h"
#include "app/receiver/TmyKVRserver.h"
#include "app/receiver/TQ7Facilities.h"
#include "app/receiver/TmyQ745.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/FileAudioBackend.h"
#include "platform/components/Graphics.h"
#include "platform/components/TApplication.h"
#include "platform/components/TForm.h"
#include "platform/components/TMainMenu.h"
#include "platform/components/TMenuItem.h"
#include "platform/sys/Clock.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Module.h"
#include "platform/sys/SettingsStore.h"
#include "platform/win/InputApi.h"
#include "platform/win/ScreenApi.h"
#include "platform/win/Styles.h"
#include "platform/win/WindowApi.h"
#include "tests/app/receiver/plugin/TestPluginState.h"
#include "tests/platform/audio/AudioTestKit.h"
#include "tests/platform/components/UiTest.h"
#include "tests/platform/sys/TempFolder.h"
#include "tests/support/ByValue.h"

namespace lxq {
namespace {

namespace win = plat::win;
using plat::comp::TMenuItem;

// One message box the panel asked to show, recorded by the fixture instead of being displayed.
struct Box {
    std::string text, caption;
};

// Builds a headless panel on private folders. Documents, configuration and plug-ins each live in a
// temporary folder, and the working directory moves into the documents folder. A file-backed audio
// backend offers a silent line input and a playback file. Tests add plug-ins to the folder first,
// then call StartPanel. They reach a loaded plug-in's live state through State and send host
// requests through that state.
class PluginSide : public ::testing::Test {
protected:
    PluginSide() {
        RecordMainThread();
        // Pointing these variables at temporary folders keeps the settings file and other
        // documents inside this test. The start-up tests write and read the settings file under
        // dir for this reason.
        setenv("XDG_DOCUMENTS_DIR", dir.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        std::filesystem::current_path(dir.Path());
        plat::comp::Application().ResetTerminated();
        // The host searches the folder named under this settings key. The copies AddPlugin makes
        // are therefore what StartPanel loads.
        plat::sys::SettingsStore().WriteString("Software\\KVR", "SearchPath", plugins.Path());
        // A sound card of files with an empty line input, for the real demodulator.
        plat::audio::testing::WriteWav(dir.File("in.wav"), plat::audio::MakePcmFormat(2, 16, 48000), {});
        // WriteWav with no samples gives an empty capture file. The real demodulator can open the
        // line input but receives no audio.
        backend->AddDevice(plat::audio::Direction::Capture, "Line In", dir.File("in.wav"));
        backend->AddDevice(plat::audio::Direction::Playback, "Speakers", dir.File("out.wav"));
    }
    // Plug-ins are stopped and the form destroyed before the working directory and environment are
    // restored, so the next test starts from the same state.
    ~PluginSide() override {
        if (form) form->KVR->StopAll();
        form.reset();
        std::filesystem::current_path(startFolder);
        unsetenv("XDG_DOCUMENTS_DIR");
        unsetenv("XDG_CONFIG_HOME");
    }
    // Puts a test plug-in built for these tests into the plug-in folder.
    void AddPlugin(const std::string& file) {
        // Copies a prebuilt test plug-in from the build's plug-in directory. copy_file throws if
        // the target already exists, so each plug-in can be added only once per test.
        std::filesystem::copy_file(std::string(LXQ_FORMS_MENU_PLUGIN_DIR) + "/" + file + ".kvr",
                                   plugins.File(file + ".kvr"));
    }
    void AddDemodulator() { std::filesystem::copy_file(DEMOD_PLUGIN_PATH, plugins.File("Q745DemodPro.kvr")); }
    // The state of a test plug-in in the folder (the library is the one the host loaded).
    TestPluginState& State(const std::string& file) {
        // The module handle stays in modules for the whole test, so the library stays loaded and
        // the returned reference remains valid after this call.
        modules.push_back(plat::sys::Module::Load(plugins.File(file + ".kvr")));
        return *reinterpret_cast<TestPluginStateProc>(modules.back()->Symbol("testPluginState"))();
    }
    void StartPanel(std::vector<std::string> args = {"/sd"}) {
        // With the default "/sd" argument these tests start no demodulator at start-up. The
        // start-up tests pass no arguments so that one is started.
        form = std::make_unique<TQ7form>(nullptr, std::move(args));
        // Boxes are recorded and answered with 1 without being shown, so tests can assert on their
        // text and caption.
        form->ShowMessageBox = [this](const std::string& t, const std::string& c, std::uint32_t) {
            boxes.push_back({t, c});
            return 1;
        };
        // Every file dialog is cancelled.
        form->ExecuteDialog = [](plat::comp::TOpenDialog&) { return false; };
        // Without a receiver the panel runs on the demonstration receiver ("Run in demo mode").
        form->RunModal = [](plat::comp::TCustomForm& f) {
            return std::string(f.ClassName()) == "TNoRecForm" ? plat::comp::mrOk : f.ShowModal();
        };
        // Set before DoCreate so start-up reads this path. The file is never created, and its
        // warning is filtered out below.
        form->Q7->SetCalFile(dir.File("absent.cal"));
        form->DoCreate();
        // A fatal assertion in this helper returns only from StartPanel, not from the calling
        // test.
        ASSERT_FALSE(form->Quitting());
        // The missing calibration file is not what these tests look at.
        boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                                   [](const Box& b) { return b.text.find("Calibration") != std::string::npos; }),
                    boxes.end());
    }
    TMenuItem* Menu(const std::string& caption) { return form->PluginMenu(caption); }
    TMenuItem* Item(const std::string& menu, const std::string& caption) { return Menu(menu)->Find(caption); }
    // Runs queued messages. The tests pump after stopping a plug-in or clicking a menu item before
    // they check the resulting state.
    void Pump() { plat::comp::Application().ProcessMessages(); }

    plat::sys::FakeClock clock;
    // Installs the fake clock for the fixture's lifetime. It is declared after clock, so clock
    // outlives it.
    plat::sys::ScopedClock scoped{clock};
    plat::sys::testing::TempFolder dir, config, plugins;
    // Member initializers run before the constructor body changes directory, so this holds the
    // folder the destructor returns to.
    std::filesystem::path startFolder = std::filesystem::current_path();
    std::shared_ptr<plat::audio::FileAudioBackend> backend = std::make_shared<plat::audio::FileAudioBackend>();
    // The file backend is installed here. The constructor body adds its devices afterwards.
    plat::audio::ScopedAudioBackend audio{backend};
    std::vector<std::unique_ptr<plat::sys::Module>> modules;
    std::vector<Box> boxes;
    // Declared last, so it would be destroyed first. The destructor resets it explicitly anyway,
    // before restoring the directory.
    std::unique_ptr<TQ7form> form;
};

TEST_F(PluginSide, EachPluginLandsInTheMenuOfItsKind) {
    for (const char* f : {"menu_plain", "menu_trunk", "menu_digital", "menu_decoder", "menu_listed", "menu_embedded",
                          "menu_finder", "menu_beyond", "menu_hidden", "menu_auto"})
        AddPlugin(f);
    StartPanel();
    // Each test plug-in declares a kind. The table lists the menu its item must appear in and
    // whether it is a radio item. Only "Embedded" is a radio item, with group index 1 and tag 1;
    // all the others have 0 for both. "Hidden" must appear in no menu, and DS&P stays invisible
    // because none of these plug-ins belongs there.
    const struct {
        const char* name;
        const char* menu;
        bool radio;
    } cases[] = {
        {"Plain", "Plu&gins", false},      {"Trunk", "&Trunking", false},    {"Digital", "D&igital suite", false},
        {"Decoder", "D&ecoders", false},   {"Listed", "De&modulators", false}, {"Embedded", "De&modulators", true},
        {"Finder", "&DF", false},          {"Beyond", "Plu&gins", false},    {"Auto", "Plu&gins", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMenuItem* item = Item(c.menu, c.name);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(Menu(c.menu)->Visible());
        EXPECT_EQ(item->RadioItem(), c.radio);
        EXPECT_EQ(item->GroupIndex(), c.radio ? 1 : 0);
        EXPECT_EQ(item->Tag(), c.radio ? 1 : 0);
    }
    for (const char* menu : {"Plu&gins", "&Trunking", "De&modulators", "DS&P", "&DF", "D&ecoders", "D&igital suite"})
        EXPECT_EQ(Menu(menu)->Find("Hidden"), nullptr) << menu;
    EXPECT_FALSE(Menu("DS&P")->Visible()) << "no plug-in of its own kind";
    // "Auto" is running without any click. A positive instance means running, and its item is
    // already checked.
    EXPECT_GT(form->KVR->PluginInstance("Auto"), 0) << "started right after loading";
    EXPECT_TRUE(Item("Plu&gins", "Auto")->Checked());
    EXPECT_FALSE(Item("Plu&gins", "Plain")->Checked());
}

TEST_F(PluginSide, AMenuClickStartsAPluginAndTheNextStopsIt) {
    AddPlugin("menu_plain");
    StartPanel();
    TMenuItem* item = Item("Plu&gins", "Plain");
    ASSERT_NE(item, nullptr);
    // The first click starts the plug-in and checks the item at once. After the second click, the
    // stop and the cleared check are only seen after Pump.
    item->Click();
    EXPECT_TRUE(item->Checked());
    EXPECT_GT(form->KVR->PluginInstance("Plain"), 0);
    item->Click();
    Pump();
    EXPECT_FALSE(item->Checked());
    EXPECT_EQ(form->KVR->PluginInstance("Plain"), kvr::kNotRunning);
}

TEST_F(PluginSide, ADemodulatorThatCannotBeEmbeddedIsRefusedWithItsMessage) {
    AddPlugin("menu_embedded");
    StartPanel();
    // Gives direct access to the test plug-in's start result, so each case can choose what its
    // start returns.
    TestPluginState& demod = State("menu_embedded");
    plat::comp::TForm wide(nullptr);
    // The last case returns this window's handle. It is large enough for the panel to refuse it as
    // unsuitable.
    wide.SetClientSize(331, 276);
    // Each case names the plug-in requested and what the test plug-in's start returns. A name with
    // no plug-in and a result of -1 both give the start failure. A result of 7 is not a window and
    // appears in eight hex digits. A real, too-large window is refused as unsuitable.
    const struct {
        const char* name;
        std::int32_t startResult;
        std::string message;
    } cases[] = {
        {"Nobody", 0, "The demodulator failed to start."},
        {"Embedded", -1, "The demodulator failed to start."},
        {"Embedded", 7, "The demodulator is not a window: 00000007"},
        {"Embedded", static_cast<std::int32_t>(wide.Handle()),
         "The selected demodulator is not suitable for this type of receiver"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        boxes.clear();
        demod.startResult = c.startResult;
        EXPECT_FALSE(form->StartDemodulator(c.name));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, "LXQ745 error");
        // The requested name is kept as the demodulator name even though the start failed.
        EXPECT_EQ(form->DemodulatorName(), c.name);
        form->KVR->StopPlugin("Embedded"); // the not-a-window case stays running
        Pump();
    }
    EXPECT_EQ(form->KVR->PluginInstance("Embedded"), kvr::kNotRunning) << "the too wide one is stopped";
    EXPECT_EQ(win::GetParent(wide.Handle()), 0u) << "and not taken in";
}

TEST_F(PluginSide, TheRealDemodulatorIsEmbeddedInTheDemodulatorPanel) {
    AddDemodulator();
    AddPlugin("menu_embedded");
    StartPanel();
    TMenuItem* pro = Item("De&modulators", "Q745 Professional");
    ASSERT_NE(pro, nullptr);
    EXPECT_TRUE(pro->RadioItem());

    // On failure, the first recorded box shows why.
    ASSERT_TRUE(form->StartDemodulator("Q745 Professional")) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_TRUE(boxes.empty());
    const win::Hwnd demod = form->EmbeddedDemodulator();
    ASSERT_TRUE(win::IsWindow(demod));
    // Embedding reparents the demodulator into DemodPanel and changes its window from a popup into
    // a visible child.
    EXPECT_EQ(win::GetParent(demod), form->DemodPanel->Handle());
    const auto style = static_cast<std::uint32_t>(win::GetWindowLongPtr(demod, win::GWL_STYLE));
    EXPECT_TRUE(style & win::WS_CHILD);
    EXPECT_FALSE(style & win::WS_POPUP);
    EXPECT_TRUE(win::IsWindowVisible(demod));
    win::Rect r{};
    win::GetWindowRect(demod, &r);
    win::Point at{r.left, r.top};
    win::ScreenToClient(form->DemodPanel->Handle(), &at);
    // The window fills the panel inside its bevel. It sits at (b, b) in panel coordinates and is
    // 2b smaller each way: with b = 2, a 300-wide panel gives a width of 296.
    const int b = form->DemodPanel->BevelWidth();
    EXPECT_EQ(at.x, b);
    EXPECT_EQ(at.y, b);
    EXPECT_EQ(r.right - r.left, form->DemodPanel->Width() - 2 * b);
    EXPECT_EQ(r.bottom - r.top, form->DemodPanel->Height() - 2 * b);
    EXPECT_TRUE(pro->Checked());
    win::SetFocus(demod);
    EXPECT_EQ(win::GetFocus(), form->Handle()) << "the embedded window hands the keyboard to the panel";
    Pump();
    std::filesystem::create_directories(LXQ_SCREENSHOT_DIR);
    // Saves a picture of the panel with the demodulator embedded. Only the saving itself is
    // checked.
    EXPECT_TRUE(win::SaveScreenshot(std::string(LXQ_SCREENSHOT_DIR) + "/main-form-demodulator.png", form->Handle()));

    // Another demodulator that is no window: the previous one comes back.
    State("menu_embedded").startResult = 7;
    // The menu path behaves like StartDemodulator. The refusal shows one box, and the previous
    // demodulator stays named, checked and embedded in the panel.
    Item("De&modulators", "Embedded")->Click();
    Pump();
    ASSERT_EQ(boxes.size(), 1u) << boxes[1].text;
    EXPECT_EQ(form->DemodulatorName(), "Q745 Professional");
    EXPECT_TRUE(pro->Checked());
    EXPECT_TRUE(win::IsWindow(form->EmbeddedDemodulator()));
    EXPECT_EQ(win::GetParent(form->EmbeddedDemodulator()), form->DemodPanel->Handle());

    // After the stop, the embedded handle is 0, the item is unchecked and the panel has no child
    // window left.
    form->KVR->StopPlugin("Q745 Professional");
    Pump();
    EXPECT_EQ(form->EmbeddedDemodulator(), 0u);
    EXPECT_FALSE(pro->Checked());
    EXPECT_TRUE(win::GetChildWindows(form->DemodPanel->Handle()).empty());
}

// The receiver's modes are what the memory and range dialogs offer: the demodulator brings its
// own while it runs and must leave the receiver's behind when it stops, over more than one start.
TEST_F(PluginSide, TheReceiverKeepsItsModesWhenTheDemodulatorStops) {
    AddDemodulator();
    StartPanel();
    // Mode ids in the order the facilities list them. The comparisons are of whole vectors, so
    // order matters.
    auto modes = [this] {
        const TQ7Facilities& f = form->Q7->Q7Facilities();
        std::vector<std::int32_t> ids;
        for (int i = 0; i < f.ModesCount; ++i) ids.push_back(f.GetMode(i));
        return ids;
    };
    const std::vector<std::int32_t> own = modes();
    ASSERT_FALSE(own.empty());
    // Two rounds: after the second start and stop, the receiver's own modes must be back again,
    // not ones left over from the first run.
    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(form->StartDemodulator("Q745 Professional")) << (boxes.empty() ? "" : boxes[0].text);
        Pump();
        EXPECT_NE(modes(), own) << "the demodulator's modes, in its order, while it runs";
        form->KVR->StopPlugin("Q745 Professional");
        Pump();
        EXPECT_EQ(modes(), own) << "after stop " << start;
        const auto* caps = static_cast<const unsigned char*>(form->KVR->GetRadioDevCaps());
        ASSERT_NE(caps, nullptr);
        std::uint32_t count = 0;
        // Reads a 32-bit count at offset 228 of the capabilities block the host gives plug-ins.
        // After each stop it must equal the receiver's own mode count.
        std::memcpy(&count, caps + 228, 4);
        EXPECT_EQ(count, own.size()) << "the block the next plug-in gets";
    }
}

// A machine without a sound card: the demodulator cannot play, and the user is told so in a box
// of the program's own, not on a terminal nobody reads.
TEST_F(PluginSide, ADemodulatorWithoutASoundCardSaysSoInABox) {
    auto silent = std::make_shared<plat::audio::FileAudioBackend>();
    // A backend with no devices replaces the fixture's for this test. Being a local, it is removed
    // before the fixture's own backend scope ends.
    plat::audio::ScopedAudioBackend noCard{silent};
    // Routes system message boxes through the program's message form, which the modal script below
    // then receives.
    InstallSystemMessageBoxes();
    std::vector<std::string> captions;
    plat::comp::test::ModalScript script;
    for (int box = 0; box < 2; ++box) // one for the line input, one for the output
        script.Then([&](plat::comp::TCustomForm& f) {
            captions.push_back(std::string(f.ClassName()) + ": " + f.Caption());
            f.SetModalResult(plat::comp::mrOk);
            script.Again();
        });
    AddDemodulator();
    StartPanel({}); // a first start runs the demodulator found
    // Pumps at most 100 times, so a box that never comes ends the wait instead of hanging the
    // test.
    for (int i = 0; i < 100 && !script.Done(); ++i) Pump();
    // Clears the message-box hook before the assertion, so later tests do not reach this script.
    plat::sys::SetMessageBoxHook(nullptr);
    EXPECT_NE(std::find(captions.begin(), captions.end(), "TMessageForm: RC_AudioWave Wave-out Error"), captions.end())
        << testing::PrintToString(captions);
}

// --- memory requests -----------------------------------------------------------------------------

class MemoryRequests : public PluginSide {
protected:
    // Every memory test runs with "Plain" started and sends requests to the host through its
    // state, as a plug-in would.
    void SetUp() override {
        AddPlugin("menu_plain");
        StartPanel();
        ASSERT_GT(form->KVR->StartPlugin("Plain"), 0);
        plugin = &State("menu_plain");
    }
    // A request entry with fixed mode 2, squelch 40, groups 0x8001 and flags 0x5. strncpy stops
    // one byte short of each field, so the zero-initialised last byte always terminates the
    // string.
    static MEMORYENTRY Entry(std::int64_t hz, const char* callsign = "", const char* comments = "") {
        MEMORYENTRY e{};
        // The host refuses entries whose size does not match, as
        // RequestsWithWrongSizesOrNumbersChangeNothing shows.
        e.size = kMemoryEntryBytes;
        e.frequency = EncodeFreq32(hz);
        e.mode = 2;
        e.squelchLevel = 40;
        e.groups = 0x8001;
        e.flags = 0x5;
        std::strncpy(e.callsign, callsign, sizeof e.callsign - 1);
        std::strncpy(e.comments, comments, sizeof e.comments - 1);
        return e;
    }
    // Sends a request with 0 as the third argument. The memory-file requests below pass a buffer
    // length there instead.
    std::int32_t Call(std::uint32_t code, std::uint32_t param, void* entry = nullptr) {
        return plugin->Call(code, param, 0, entry);
    }
    std::vector<std::int32_t> Numbers() {
        std::vector<std::int32_t> n;
        for (const auto& m : form->Memories()) n.push_back(m->number);
        return n;
    }
    TestPluginState* plugin = nullptr;
};

TEST_F(MemoryRequests, AStoredEntryReadsBackAndTheListStaysInNumberOrder) {
    MEMORYENTRY a = Entry(145'500'000, "CALLSIGN-TOO-LONG", "a comment");
    // 3'000'000'000 Hz is above 2'147'483'647, the largest signed 32-bit value, yet it stores and
    // reads back intact through EncodeFreq32.
    MEMORYENTRY b = Entry(3'000'000'000);
    // Stores under number 20 and then 5. Both return 0, the list is kept sorted by number so 5
    // comes first, and 0x4103 then returns the count of 2.
    EXPECT_EQ(Call(0x4101, 20, &a), 0);
    EXPECT_EQ(Call(0x4101, 5, &b), 0);
    EXPECT_EQ(Numbers(), (std::vector<std::int32_t>{5, 20}));
    EXPECT_EQ(Call(0x4103, 0), 2);

    const TMemoryRecord& stored = *form->Memories()[1];
    EXPECT_EQ(lxq_test::ByValue(stored.frequency), 145'500'000);
    // The plug-in's squelch of 40 is stored on the receiver's scale through KVRtoSQ. The read
    // below converts it back to 40.
    EXPECT_EQ(lxq_test::ByValue(stored.levelSquelch), form->Q7->KVRtoSQ(40));
    EXPECT_EQ(lxq_test::ByValue(stored.flags), 0x5u) << "a plug-in's store takes the whole word";
    EXPECT_STREQ(stored.callsign, "CALLSIGN-TO") << "at most 11 characters";
    EXPECT_EQ(lxq_test::ByValue(form->Memories()[0]->frequency), 3'000'000'000);

    MEMORYENTRY read{};
    read.size = kMemoryEntryBytes;
    // Fills comments with 'x' so the read must overwrite the whole field. Reading back "a comment"
    // followed by its zero proves that it did.
    std::memset(read.comments, 'x', sizeof read.comments - 1);
    EXPECT_EQ(Call(0x4102, 20, &read), 0);
    EXPECT_EQ(lxq_test::ByValue(read.frequency), a.frequency);
    EXPECT_EQ(lxq_test::ByValue(read.mode), 2);
    EXPECT_EQ(lxq_test::ByValue(read.squelchLevel), 40);
    EXPECT_EQ(lxq_test::ByValue(read.groups), 0x8001u);
    EXPECT_EQ(lxq_test::ByValue(read.flags), 0x1u) << "only the lock-out bit goes out";
    EXPECT_STREQ(read.callsign, "CALLSIGN-TO");
    EXPECT_STREQ(read.comments, "a comment") << "the rest of the entry is cleared";

    // The walk from the start: 5, 20, then the end.
    MEMORYENTRY walk{};
    walk.size = kMemoryEntryBytes;
    // Walk request: a parameter of -1 starts before the first channel. Each call returns the next
    // number and fills the entry, and -1 means the walk is over.
    EXPECT_EQ(Call(0x4104, static_cast<std::uint32_t>(-1), &walk), 5);
    EXPECT_EQ(lxq_test::ByValue(walk.frequency), b.frequency);
    EXPECT_EQ(Call(0x4104, 5, &walk), 20);
    EXPECT_EQ(Call(0x4104, 20, &walk), -1);

    // Store again over 20: updated in place; store without an entry deletes.
    MEMORYENTRY c = Entry(7'000'000);
    EXPECT_EQ(Call(0x4101, 20, &c), 0);
    EXPECT_EQ(lxq_test::ByValue(form->Memories()[1]->frequency), 7'000'000);
    // A store with no entry deletes channel 5, leaving only 20.
    EXPECT_EQ(Call(0x4101, 5), 0);
    EXPECT_EQ(Numbers(), (std::vector<std::int32_t>{20}));

    // Recall of channel 20 tunes the receiver to its 7 MHz.
    EXPECT_EQ(Call(0x4100, 20), 0);
    EXPECT_EQ(form->Q7->GetFreq(), 7'000'000) << "recalled";
}

TEST_F(MemoryRequests, RequestsWithWrongSizesOrNumbersChangeNothing) {
    MEMORYENTRY good = Entry(145'500'000);
    ASSERT_EQ(Call(0x4101, 1, &good), 0);
    MEMORYENTRY shortEntry = Entry(7'000'000);
    // 463 bytes does not match kMemoryEntryBytes, so every request carrying this entry must be
    // refused.
    shortEntry.size = 463;
    // Every case must return kNotHandled and leave channel 1 at 145.5 MHz. Numbers 10000 and 0 are
    // rejected for a store, and short entries are rejected for both store and read. Number 99
    // names no channel for delete, read, recall or walk.
    const struct {
        std::uint32_t code, param;
        void* entry;
    } cases[] = {
        {0x4101, 10000, &good}, {0x4101, 0, &good}, {0x4101, 2, &shortEntry}, {0x4101, 1, &shortEntry},
        {0x4101, 99, nullptr},  {0x4102, 99, &good}, {0x4102, 1, &shortEntry}, {0x4100, 99, nullptr},
        {0x4104, 99, &good},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " " << std::dec << c.param);
        EXPECT_EQ(Call(c.code, c.param, c.entry), kvr::kNotHandled);
        ASSERT_EQ(Numbers(), (std::vector<std::int32_t>{1}));
        EXPECT_EQ(lxq_test::ByValue(form->Memories()[0]->frequency), 145'500'000);
    }
    EXPECT_EQ(lxq_test::ByValue(shortEntry.frequency), EncodeFreq32(7'000'000)) << "a short entry is not written";
}

TEST_F(MemoryRequests, TheWalkOverAnEmptyListEndsAtOnce) {
    form->Memories().clear();
    // The count is 0, and the walk's first step already returns -1 without needing an entry.
    EXPECT_EQ(Call(0x4103, 0), 0);
    EXPECT_EQ(Call(0x4104, static_cast<std::uint32_t>(-1)), -1);
}

TEST_F(MemoryRequests, TheMemoryFilePathNeedsRoomForItsTerminatingZero) {
    form->SetMemoryFileName(dir.File("channels.45m"));
    const std::string path = form->MemoryFileName();
    // The buffer is one byte larger than the path. Offered one byte short as path.size(), the host
    // returns the size it needs, the path length plus 1, and copies nothing. A 20-character path
    // would ask for 21.
    std::vector<char> buffer(path.size() + 1, '#');
    EXPECT_EQ(plugin->Call(0x4105, 0, static_cast<std::uint32_t>(path.size()), buffer.data()),
              static_cast<std::int32_t>(path.size() + 1));
    EXPECT_EQ(buffer[0], '#') << "nothing copied";
    // Offered the whole buffer, the call returns 0 and writes the path with its terminating zero.
    EXPECT_EQ(plugin->Call(0x4105, 0, static_cast<std::uint32_t>(buffer.size()), buffer.data()), 0);
    EXPECT_STREQ(buffer.data(), path.c_str());
}

TEST_F(MemoryRequests, SwitchingTheMemoryFileSavesTheOldListAndLoadsTheNewOne) {
    form->SetMemoryFileName(dir.File("old.45m"));
    MEMORYENTRY e = Entry(145'500'000);
    ASSERT_EQ(Call(0x4101, 3, &e), 0);
    std::string next = dir.File("new.45m");
    MemoryList none;
    // An empty file on disk gives the switch a list to load that has no channels.
    ASSERT_TRUE(WriteMemoryFile(next, none));
    // The switch takes the new path and its length. The current list is saved to old.45m before
    // new.45m is loaded, as switching back shows.
    EXPECT_EQ(plugin->Call(0x4106, 0, static_cast<std::uint32_t>(next.size()), next.data()), 0);
    EXPECT_EQ(form->MemoryFileName(), next);
    EXPECT_TRUE(form->Memories().empty());
    std::string old = dir.File("old.45m");
    EXPECT_EQ(plugin->Call(0x4106, 0, static_cast<std::uint32_t>(old.size()), old.data()), 0);
    EXPECT_EQ(Numbers(), (std::vector<std::int32_t>{3})) << "saved before the switch";
}

TEST_F(PluginSide, APluginAsksForAnotherDemodulatorAndAFailureBringsBackThePreviousOne) {
    AddDemodulator();
    AddPlugin("menu_embedded");
    AddPlugin("menu_plain");
    StartPanel();
    ASSERT_TRUE(form->StartDemodulator("Q745 Professional"));
    ASSERT_GT(form->KVR->StartPlugin("Plain"), 0);
    TestPluginState& asker = State("menu_plain");
    TestPluginState& other = State("menu_embedded");
    char name[] = "Embedded";

    other.startResult = 7; // no window, but running: the host answers by that
    // The request returns 0 at once. The switch attempt and its box only happen after Pump.
    EXPECT_EQ(asker.Call(0x4201, 0, sizeof name, name), 0);
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The demodulator is not a window: 00000007");
    EXPECT_EQ(form->DemodulatorName(), "Q745 Professional");
    EXPECT_TRUE(Item("De&modulators", "Q745 Professional")->Checked());
    EXPECT_EQ(win::GetParent(form->EmbeddedDemodulator()), form->DemodPanel->Handle());
    form->KVR->StopPlugin("Embedded");
    Pump();

    // A 300×200 window fits the panel, unlike the refused 331×276 one. This time the switch
    // succeeds and the previous demodulator's item is unchecked.
    plat::comp::TForm small(nullptr);
    small.SetClientSize(300, 200);
    other.startResult = static_cast<std::int32_t>(small.Handle());
    EXPECT_EQ(asker.Call(0x4201, 0, sizeof name, name), 0);
    Pump();
    EXPECT_EQ(form->DemodulatorName(), "Embedded");
    EXPECT_TRUE(Item("De&modulators", "Embedded")->Checked());
    EXPECT_FALSE(Item("De&modulators", "Q745 Professional")->Checked());
    EXPECT_EQ(win::GetParent(small.Handle()), form->DemodPanel->Handle());
    // Stopped here, while small still exists, rather than by the fixture's StopAll after the
    // window is gone.
    form->KVR->StopPlugin("Embedded");
    Pump();
}

TEST_F(PluginSide, TheDemodulatorOfTheSettingsIsEmbeddedAtStartUp) {
    AddDemodulator();
    std::filesystem::create_directories(dir.Path() + "/Talvenor/Q745");
    // The settings file sits under the documents folder set by the fixture. Its Demodulator key
    // names the plug-in that start-up embeds.
    std::ofstream(dir.Path() + "/Talvenor/Q745/LXQ745.ini") << "[Application-**DEMO**]\r\nDemodulator=Q745 Professional\r\n";
    // No arguments, so start-up starts the demodulator from the settings.
    StartPanel({});
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_EQ(form->DemodulatorName(), "Q745 Professional");
    EXPECT_EQ(win::GetParent(form->EmbeddedDemodulator()), form->DemodPanel->Handle());
    EXPECT_TRUE(Item("De&modulators", "Q745 Professional")->Checked());
}

TEST_F(PluginSide, AFirstStartRunsTheInstalledDemodulatorAndKeepsTheChoice) {
    AddDemodulator();
    StartPanel({});
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_EQ(form->DemodulatorName(), "Q745 Professional");
    EXPECT_EQ(win::GetParent(form->EmbeddedDemodulator()), form->DemodPanel->Handle());
    // Closing and destroying the panel writes the chosen demodulator into the settings file, which
    // is read next.
    form->Close();
    form->KVR->StopAll();
    form.reset();
    const std::string ini = dir.Path() + "/Talvenor/Q745/LXQ745.ini";
    std::stringstream text;
    text << std::ifstream(ini).rdbuf();
    EXPECT_NE(text.str().find("Demodulator=Q745 Professional"), std::string::npos) << text.str();

    // A stored choice that is not installed is not swapped silently for another.
    std::ofstream(ini) << "[Application-**DEMO**]\r\nDemodulator=Gone\r\n";
    StartPanel({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The demodulator failed to start.");
    // The stored name is kept and reported as a failure. It is not replaced by the installed
    // demodulator.
    EXPECT_EQ(form->DemodulatorName(), "Gone");
}

TEST_F(PluginSide, WithoutThePluginOfTheSettingsStartUpGoesOnWithAMessage) {
    // With no demodulator installed, start-up shows one failure box and carries on with nothing
    // embedded.
    StartPanel({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The demodulator failed to start.");
    EXPECT_FALSE(form->Quitting());
    EXPECT_EQ(form->EmbeddedDemodulator(), 0u);
}

TEST_F(PluginSide, DisableBitsOfAPluginLockTheirControls) {
    AddPlugin("menu_plain");
    StartPanel();
    ASSERT_GT(form->KVR->StartPlugin("Plain"), 0);
    TestPluginState& plugin = State("menu_plain");
    // Power is on, so the only controls disabled are those the bits lock. The end of the test
    // shows that power off disables tuning on its own.
    form->Q7->SetPower(1);
    form->LayOutScope(true, form->SweepPanel->Height()); // a closed scope stays off anyway
    // Each row sets the plug-in's disable word and lists which control groups must be enabled.
    // Each call replaces the whole word, as the power button coming back after the 0x1 row shows.
    // 0x200000 is the only bit that enables something (DS&P), and 0x10 overrides it when both are
    // set.
    const struct {
        std::uint32_t bits;
        bool frequency, pluginMenus, dsp, power, scanning, scope, agc, memory;
    } cases[] = {
        {0x0, true, true, false, true, true, true, true, true},
        {0x1, true, true, false, false, true, true, true, true},       // the power button
        {0x100, false, true, false, true, true, true, true, false},    // the frequency, and the memories that tune
        {0x80000, true, true, false, true, true, true, true, false},   // the memories
        {0x10, true, false, false, true, true, true, true, true},      // the plug-in menus
        {0x200000, true, true, true, true, true, true, true, true},    // DS&P only when a plug-in allows it
        {0x200010, true, false, false, true, true, true, true, true},
        {0x100000, true, true, false, true, false, true, true, true},  // the scanner
        {0x4, true, true, false, true, true, false, true, true},       // the spectrum scope
        {0x2000, true, true, false, true, true, true, false, true},    // AGC
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        plugin.Call(0x4001, c.bits);
        EXPECT_EQ(form->myFrequencyEdit1->Enabled(), c.frequency);
        EXPECT_EQ(form->myFrequencyEdit2->Enabled(), c.frequency);
        EXPECT_EQ(form->stKnob1->Enabled(), c.frequency);
        // The memory panel: store, recall, the number and its spinner, the four stepping buttons.
        for (TControl* memory : std::initializer_list<TControl*>{
                 form->stSpeedButton12, form->stSpeedButton15, form->myIntEdit1, form->myUpDown2, form->stSpeedButton11,
                 form->stSpeedButton13, form->stSpeedButton14, form->stSpeedButton25})
            EXPECT_EQ(memory->Enabled(), c.memory) << memory->Name();
        EXPECT_EQ(Menu("Plu&gins")->Enabled(), c.pluginMenus);
        EXPECT_EQ(Menu("De&modulators")->Enabled(), c.pluginMenus);
        EXPECT_EQ(Menu("DS&P")->Enabled(), c.dsp);
        EXPECT_EQ(form->stSpeedButton1->Enabled(), c.power);
        EXPECT_EQ(form->stSpeedButton20->Enabled(), c.scanning);
        EXPECT_EQ(form->stSpeedButton19->Enabled(), c.scanning);
        EXPECT_EQ(form->SweepPanel->Enabled(), c.scope);
        EXPECT_EQ(form->stSpeedButton4->Enabled(), c.agc);
    }
    plugin.Call(0x4001, 0);
    form->Q7->SetPower(0);
    // Re-applies the control state with the receiver off. Tuning is then disabled and the tuning
    // pad's bars turn grey (0x808080).
    form->KVRDisable(nullptr);
    EXPECT_FALSE(form->myFrequencyEdit1->Enabled()) << "nothing to tune while the receiver is off";
    EXPECT_EQ(form->myTuningPad1->BarsColor(), 0x808080u);
}

// Under a plug-in's frequency lock nothing tunes: not the nine digit spinners, not the tuning
// pad's keys, not the step entry, whose "Auto" button start-up clicks after the plug-ins start.
TEST_F(PluginSide, TheFrequencyLockHoldsAgainstEveryTuningControl) {
    AddPlugin("menu_plain");
    StartPanel();
    ASSERT_GT(form->KVR->StartPlugin("Plain"), 0);
    TestPluginState& plugin = State("menu_plain");
    form->Q7->SetPower(1);
    form->stSpeedButton9->SetDown(false); // the step comes from the entry, not the auto-step list
    plugin.Call(0x4001, 0x100);
    form->stSpeedButton9Click(form->stSpeedButton9); // as start-up clicks it
    const std::int64_t tuned = form->Q7->GetFreq();
    // One spinner per decimal place. myUpDown13 is the 1 Hz digit, as the end of the test shows.
    TmyUpDown* const digits[] = {form->myUpDown5, form->myUpDown6,  form->myUpDown7,
                                 form->myUpDown8, form->myUpDown9,  form->myUpDown10,
                                 form->myUpDown11, form->myUpDown12, form->myUpDown13};
    for (TmyUpDown* digit : digits) {
        SCOPED_TRACE(digit->Tag());
        EXPECT_FALSE(digit->Enabled());
        int up = 1;
        digit->OnDirection(digit, up); // what a click that got through would do
        EXPECT_EQ(form->Q7->GetFreq(), tuned);
    }
    EXPECT_FALSE(form->myTuningPad1->Enabled());
    // OnStep is called directly, bypassing the disabled control. A 1000 step must still not change
    // the frequency.
    form->myTuningPad1->OnStep(form->myTuningPad1, 1000);
    EXPECT_EQ(form->Q7->GetFreq(), tuned) << "the tuning pad's key";
    EXPECT_FALSE(form->myFrequencyEdit2->Enabled()) << "the step entry";
    EXPECT_FALSE(form->myUpDown1->Enabled()) << "the step spinner";
    // Ctrl held and let go locks and frees the knob's multiplier buttons, but not past the lock.
    std::uint16_t ctrl = plat::win::VK_CONTROL;
    form->FormKeyDown(form.get(), ctrl, 0);
    form->FormKeyUp(form.get(), ctrl, 0);
    EXPECT_FALSE(form->stPanel4->Enabled()) << "Ctrl let go under the frequency lock";

    plugin.Call(0x4001, 0);
    form->FormKeyDown(form.get(), ctrl, 0);
    EXPECT_FALSE(form->stPanel4->Enabled()) << "held Ctrl locks them";
    form->FormKeyUp(form.get(), ctrl, 0);
    EXPECT_TRUE(form->stPanel4->Enabled()) << "the lock gone, Ctrl let go frees them";
    for (TmyUpDown* digit : digits) EXPECT_TRUE(digit->Enabled());
    EXPECT_TRUE(form->myTuningPad1->Enabled());
    EXPECT_TRUE(form->myFrequencyEdit2->Enabled());
    int up = 1;
    form->myUpDown13->OnDirection(form->myUpDown13, up);
    EXPECT_EQ(form->Q7->GetFreq(), tuned + 1) << "the 1 Hz digit tunes again";
}

// Under the frequency lock and under the memory lock no memory tunes: not the stepping buttons'
// repeat, not the spinner, not a typed number, not a function-key hotkey, which all recall a
// channel as the memory panel does.
TEST_F(PluginSide, TheMemoryLocksHoldAgainstEveryWayToRecallAChannel) {
    AddPlugin("menu_plain");
    StartPanel();
    ASSERT_GT(form->KVR->StartPlugin("Plain"), 0);
    TestPluginState& plugin = State("menu_plain");
    form->Q7->SetPower(1);
    const std::int64_t channels[] = {100'000'000, 145'500'000, 191'100'000};
    for (std::int32_t n = 1; n <= 3; ++n) {
        TMemoryRecord r = NewMemoryRecord();
        r.number = n;
        r.frequency = channels[n - 1];
        r.hotkey = n + 1; // F2..F4
        form->Memories().push_back(std::make_unique<TMemoryRecord>(r));
    }
    // Needed after pushing straight into Memories, so that lookups by number and hotkey see the
    // three channels.
    form->RebuildSortedMemories();
    form->Q7->SetFreq(channels[2]);
    form->myIntEdit1->SetValue(3); // shown, as the label shows the channel on the frequency
    const struct {
        const char* way;
        std::function<void()> recall;
    } ways[] = {
        {"previous memory", [&] { form->stSpeedButton13->OnAutoRepeat(form->stSpeedButton13); }},
        {"next memory", [&] { form->stSpeedButton14->OnAutoRepeat(form->stSpeedButton14); }},
        {"10 memories to the left", [&] { form->stSpeedButton11->OnAutoRepeat(form->stSpeedButton11); }},
        {"10 memories to the right", [&] { form->stSpeedButton25->OnAutoRepeat(form->stSpeedButton25); }},
        {"the spinner", [&] {
             int down = -1;
             form->myUpDown2->OnDirection(form->myUpDown2, down);
         }},
        {"a typed number", [&] { form->myIntEdit1->SetValue(1); }},
        {"F2", [&] {
             std::uint16_t key = plat::win::VK_F2;
             form->FormKeyDown(form.get(), key, 0);
         }},
    };
    // Both locks are tried against every way of recalling. After each attempt the number is set
    // back to 3, so every way starts from the same channel.
    for (const std::uint32_t lock : {0x100u, 0x80000u}) {
        plugin.Call(0x4001, lock);
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(w.way) + (lock == 0x100 ? " under the frequency lock" : " under the memory lock"));
            w.recall();
            // The frequency stays on channel 3's 191.1 MHz.
            EXPECT_EQ(form->Q7->GetFreq(), channels[2]);
            form->myIntEdit1->SetValue(3);
        }
    }
    plugin.Call(0x4001, 0);
    std::uint16_t key = plat::win::VK_F2;
    // With no lock, F2 (hotkey 2, on channel 1) tunes to 100 MHz.
    form->FormKeyDown(form.get(), key, 0);
    EXPECT_EQ(form->Q7->GetFreq(), channels[0]) << "F2 recalls its channel again";
}

// A plug-in's lock outlives the receiver changes that re-enable controls, and those changes
// enable what they make usable.
TEST_F(PluginSide, LocksHoldThroughAgcSquelchAndPowerChanges) {
    AddPlugin("menu_plain");
    StartPanel();
    ASSERT_GT(form->KVR->StartPlugin("Plain"), 0);
    TestPluginState& plugin = State("menu_plain");
    // Flips the button's down state before clicking, as clicking a toggle would, so the handler
    // sees the new state.
    auto click = [](TstSpeedButton* b) {
        b->SetDown(!b->Down());
        b->Click();
    };
    RADIODEVCAPS caps{};
    // A capabilities block that is only its header, with both size fields equal to the struct
    // size. It announces all four squelch types, so the CTCSS and DCS buttons become usable.
    caps.totalSize = caps.headerSize = sizeof caps;
    caps.squelchTypes = kSquelchLevel | kSquelchNoise | kSquelchCtcss | kSquelchDcs;
    // Hands these capabilities to the host.
    plugin.Call(0x4006, 0, sizeof caps, &caps);
    form->Q7->SetPower(1);
    form->Q7->SetMode(1);
    plugin.Call(0x4001, 0x100); // the frequency
    click(form->stSpeedButton5); // AGC "Med"
    EXPECT_FALSE(form->myIntEdit2->Enabled()) << "the AGC sets the IF gain";
    click(form->stSpeedButton22); // AGC "Off"
    EXPECT_TRUE(form->myIntEdit2->Enabled()) << "the manual IF gain";
    EXPECT_TRUE(form->myUpDown3->Enabled());
    click(form->stSpeedButton5);

    ASSERT_TRUE(form->stSpeedButton44->Enabled());
    click(form->stSpeedButton44); // CTCSS
    EXPECT_TRUE(form->stAlignEdit1->Enabled()) << "the tone";
    EXPECT_TRUE(form->myUpDown16->Enabled());
    click(form->stSpeedButton45); // DCS
    EXPECT_TRUE(form->stAlignEdit2->Enabled()) << "the code";
    EXPECT_TRUE(form->myUpDown17->Enabled());
    EXPECT_TRUE(form->stSpeedButton46->Enabled()) << "\"R\"";
    // Choosing DCS disables the CTCSS tone entry, so only one tone or code entry is usable at a
    // time.
    EXPECT_FALSE(form->stAlignEdit1->Enabled()) << "the tone is off with CTCSS";

    // A power cycle re-enables controls. Those under the plug-in's frequency bit stay disabled,
    // while the AGC button it left alone comes back.
    click(form->stSpeedButton1); // off
    ASSERT_EQ(form->Q7->GetPower(), 0);
    click(form->stSpeedButton1); // on
    ASSERT_EQ(form->Q7->GetPower(), 1);
    EXPECT_FALSE(form->myFrequencyEdit1->Enabled()) << "still locked by the plug-in";
    EXPECT_FALSE(form->stKnob1->Enabled());
    EXPECT_FALSE(form->stSpeedButton26->Enabled());
    EXPECT_TRUE(form->stSpeedButton4->Enabled()) << "what the plug-in left alone comes back";
    plugin.Call(0x4001, 0);
    EXPECT_TRUE(form->myFrequencyEdit1->Enabled());
}

// A plug-in menu that will not open says so: its title in the menu bar turns grey, and back.
TEST_F(PluginSide, LockedPluginMenusHaveGreyTitles) {
    AddPlugin("menu_plain");
    StartPanel();
    ASSERT_GT(form->KVR->StartPlugin("Plain"), 0);
    TestPluginState& plugin = State("menu_plain");
    form->Show();
    Pump();
    // Pixels of the menu bar (the window's top 19 rows) whose grey level lies in [lo, hi].
    auto bar = [&](int lo, int hi) {
        const auto shot = win::CaptureWindow(form->Handle());
        int n = 0;
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < shot->Width(); ++x) {
                const plat::gdi::ColorRef c = shot->GetPixel(x, y);
                // ColorRef holds red in the low byte, then green, then blue. Only pixels with
                // equal channels are counted, so coloured pixels never count.
                const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                n += r == g && g == b && r >= lo && r <= hi;
            }
        return n;
    };
    // Levels 0 to 60 count the black title text and 110 to 150 the grey. A shift of more than 10
    // pixels in each direction shows the title redrawn grey. Clearing the bit must restore both
    // counts exactly.
    const int blackBefore = bar(0, 60), greyBefore = bar(110, 150);
    plugin.Call(0x4001, 0x10); // the plug-in menus
    Pump();
    EXPECT_LT(bar(0, 60), blackBefore - 10) << "\"Plu&gins\" is no longer drawn black";
    EXPECT_GT(bar(110, 150), greyBefore + 10) << "but grey";
    plugin.Call(0x4001, 0);
    Pump();
    EXPECT_EQ(bar(0, 60), blackBefore);
    EXPECT_EQ(bar(110, 150), greyBefore);
    form->Hide();
}

TEST_F(PluginSide, APluginHidesAndShowsThePanel) {
    AddPlugin("menu_plain");
    StartPanel();
    ASSERT_GT(form->KVR->StartPlugin("Plain"), 0);
    TestPluginState& plugin = State("menu_plain");
    // A parameter of 0 hides the panel and 1 shows it.
    plugin.Call(0x4005, 0);
    EXPECT_FALSE(form->Visible());
    plugin.Call(0x4005, 1);
    EXPECT_TRUE(form->Visible());
}

TEST_F(PluginSide, VisibilityAndMinimisingAreAnsweredFromTheWindow) {
    StartPanel();
    std::int32_t result = 77;
    // result is written only for the queries the form answers. 0x4002 gives visibility, 0x4001
    // gives 0 for this panel, and any other code leaves 77 untouched.
    form->KVRGetSettings(nullptr, 0x4002, 0, nullptr, result);
    EXPECT_EQ(result, form->Visible() ? 1 : 0);
    form->KVRGetSettings(nullptr, 0x4001, 0, nullptr, result);
    EXPECT_EQ(result, 0);
    result = 77;
    form->KVRGetSettings(nullptr, 0x4003, 0, nullptr, result);
    EXPECT_EQ(result, 77) << "other queries are not the form's";
}

} // namespace
} // namespace lxq
