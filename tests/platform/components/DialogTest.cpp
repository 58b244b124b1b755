/*
 * Tests the modal dialogs by scripting them: a ModalScript holds steps, and each step runs against
 * the next modal form that comes up. Each test therefore builds its script first, then makes the
 * blocking call (MessageBox, InputQuery or Execute), and only then checks what the steps recorded.
 * Covered here are message-box buttons and answers, a box that disables the process's non-form
 * windows while it shows, input queries, file-filter parsing, and open and save dialogs over a
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/components/TButton.h"
#include "platform/components/TEdit.h"
#include "platform/components/TFileDialogForm.h"
#include "platform/components/TInputQueryForm.h"
#include "platform/components/TLabel.h"
#include "platform/components/TListBox.h"
#include "platform/components/TMessageForm.h"
#include "platform/components/TOpenDialog.h"
#include "platform/components/TSaveDialog.h"
#include "platform/win/InputApi.h"
#include "platform/win/WindowApi.h"
#include "tests/platform/components/UiTest.h"
#include "tests/support/PumpMessages.h"

namespace plat::comp {
namespace {

using test::Click;
using test::FindByCaption;
using test::FindFirst;
using test::Key;
using test::ModalScript;
using test::UiTest;
namespace fsys = std::filesystem;

// Adds nothing to UiTest's setup.
class DialogTest : public UiTest {};

TEST_F(DialogTest, MessageBoxShowsTheTextAndAnswersTheButtonPressed) {
    struct Case {
        std::uint32_t flags;
        const char* press; // caption of the button, or "<esc>"
        int expected;
    };
    // Escape answers IDOK on an OK-only box and IDCANCEL where Cancel exists; Return on
    // MB_DEFBUTTON2 picks the second button, No.
    const Case cases[] = {
        {MB_OK, "OK", IDOK},
        {MB_OK, "<esc>", IDOK},
        {MB_OKCANCEL | MB_ICONWARNING, "<esc>", IDCANCEL},
        {MB_YESNO, "&No", IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION, "&Yes", IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "<enter>", IDNO},
        {MB_ABORTRETRYIGNORE, "&Ignore", IDIGNORE},
        {MB_RETRYCANCEL | MB_ICONERROR, "&Retry", IDRETRY},
    };
    for (const Case& c : cases) {
        std::string caption, text;
        ModalScript script;
        // Records the caption and first label of the box, then answers it by key or by clicking
        // the button with that caption.
        script.Then([&](TCustomForm& f) {
            caption = f.Caption();
            if (auto* label = FindFirst<TLabel>(f)) text = label->Caption();
            const std::string press = c.press;
            if (press == "<esc>") Key(&f, vk::Escape);
            else if (press == "<enter>") Key(&f, vk::Return);
            else if (auto* b = FindByCaption<TButton>(f, press)) Click(b);
            else ADD_FAILURE() << "no button " << press;
        });
        EXPECT_EQ(MessageBox("Receiver no longer connected.", "Talvenor Q745", c.flags), c.expected)
            << c.flags << " " << c.press;
        EXPECT_EQ(caption, "Talvenor Q745");
        EXPECT_EQ(text, "Receiver no longer connected.");
    }
}

// A box raised for a plug-in's window (windows of the process that are no forms): it belongs to
// that window and lies above it; while it shows, neither that window nor another one of the
// plug-in's takes a click, and a click on one does not bury the box. Both take input again after.
TEST_F(DialogTest, AMessageBoxDisablesEveryWindowOfTheProcessAndStaysAboveItsOwner) {
    // A plain window class, not a form, stands in for a plug-in's windows.
    win::WindowClass cls;
    cls.name = "PluginToolkitWindow";
    cls.proc = [](win::Hwnd h, std::uint32_t m, win::WParam w, win::LParam l) { return win::DefWindowProc(h, m, w, l); };
    win::RegisterClass(cls);
    const std::uint32_t framed = win::WS_POPUP | win::WS_VISIBLE;
    const win::Hwnd plugin = win::CreateWindowEx(0, cls.name, "plug-in", framed, 0, 0, 400, 300, 0, 0, 0);
    // setup is created with plugin as its owner.
    const win::Hwnd setup = win::CreateWindowEx(0, cls.name, "setup", framed, 0, 0, 400, 300, plugin, 0, 0);
    // setup is active when the box comes up.
    win::SetActiveWindow(setup);
    win::Hwnd box = 0;
    bool pluginEnabled = true, setupEnabled = true;
    bool boxAboveAfterClick = false;
    ModalScript script;
    script.Then([&](TCustomForm& f) {
        box = f.Handle();
        pluginEnabled = win::IsWindowEnabled(plugin);
        setupEnabled = win::IsWindowEnabled(setup);
        win::Rect r;
        win::GetWindowRect(box, &r);
        // A click on the setup window beside the box.
        const win::Point beside{r.left > 20 ? r.left - 10 : r.right + 10, r.top + 10};
        win::InjectMouseButton(beside, win::MouseButton::Left, true);
        win::InjectMouseButton(beside, win::MouseButton::Left, false);
        // The injected click is processed before the window order is read.
        lxq_test::PumpMessages();
        // Above the windows it disables; a top-most window left by an earlier test (a hint) may
        // still lie above them all.
        const std::vector<win::Hwnd> order = win::GetTopLevelWindows();
        // Index in the top-level order, where a lower index lies higher; a window not found gets
        // the list's size and counts as lowest.
        const auto at = [&](win::Hwnd h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
        boxAboveAfterClick = at(box) < at(setup) && at(box) < at(plugin);
        Key(&f, vk::Return);
    });
    // plugin is passed as the owner of the box.
    EXPECT_EQ(MessageBox("The specified wave-in device is already in use.", "Wave-in Error", MB_OK, plugin), IDOK);
    EXPECT_FALSE(pluginEnabled);
    EXPECT_FALSE(setupEnabled);
    EXPECT_TRUE(boxAboveAfterClick) << "the box stays above the plug-in's windows";
    // Both windows take input again once the box is closed.
    EXPECT_TRUE(win::IsWindowEnabled(plugin));
    EXPECT_TRUE(win::IsWindowEnabled(setup));
    win::DestroyWindow(setup);
    win::DestroyWindow(plugin);
    win::UnregisterClass(cls.name);
}

TEST_F(DialogTest, InputQueryReplacesTheValueOnlyOnOk) {
    std::string value = "old";
    ModalScript script;
    script.Then([](TCustomForm& f) {
        auto* edit = FindFirst<TEdit>(f);
        // 3 is the length of "old", so the whole value is selected.
        EXPECT_EQ(edit->SelLength(), 3) << "the old value is selected, so typing replaces it";
        test::Type(&f, "new");
        Key(&f, vk::Return);
    });
    EXPECT_TRUE(InputQuery("Name", "Enter a name:", value));
    EXPECT_EQ(value, "new");
    ModalScript cancel;
    cancel.Then([](TCustomForm& f) {
        test::Type(&f, "other");
        Click(FindByCaption<TButton>(f, "Cancel"));
    });
    // Cancel returns false and leaves value as the earlier OK set it.
    EXPECT_FALSE(InputQuery("Name", "Enter a name:", value));
    EXPECT_EQ(value, "new");
}

class FileDialogTest : public UiTest {
protected:
    FileDialogTest() {
        // The process id in the name keeps concurrent runs out of each other's folders.
        folder = fsys::temp_directory_path() / ("lxq-filedialog-" + std::to_string(::getpid()));
        fsys::create_directories(folder / "sub");
        // One file matching *.45m and one that does not; their contents do not matter.
        std::ofstream(folder / "Q7memory.45m") << "x";
        std::ofstream(folder / "notes.txt") << "x";
    }
    // Deletes the folder and everything in it after each test.
    ~FileDialogTest() override { fsys::remove_all(folder); }
    fsys::path folder;
};

TEST(FileFilterTest, ParsesPairsAndMatchesWithoutCase) {
    // The space before "*.45m" is dropped, and "*.*;*.txt" holds two patterns separated by ';'.
    const auto filters = ParseFileFilter("Talvenor Q745 Memory Files| *.45m|All|*.*;*.txt");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, "Talvenor Q745 Memory Files");
    EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.45m"});
    EXPECT_TRUE(MatchesFilter(filters[0], "Q7MEMORY.45M"));
    EXPECT_FALSE(MatchesFilter(filters[0], "q7memory.45e"));
    EXPECT_TRUE(MatchesFilter(filters[1], "README")) << "*.* takes names without a dot too";
}

TEST_F(FileDialogTest, OpenListsFoldersAndMatchingFilesAndAddsTheDefaultExtension) {
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(folder.string());
    dialog.SetFilter("Talvenor Q745 Memory Files| *.45m");
    dialog.SetDefaultExt("45m");
    std::vector<std::string> listed;
    ModalScript script;
    script.Then([&](TCustomForm& f) {
        auto& form = static_cast<TFileDialogForm&>(f);
        listed = form.Entries().Items().Items();
        // Typed without an extension; the default extension gives Q7memory.45m.
        form.NameEdit().SetText("Q7memory");
        Click(FindByCaption<TButton>(f, "OK"));
    });
    ASSERT_TRUE(dialog.Execute());
    // The parent and the sub-folder come first, in brackets, then the files that match; notes.txt
    // is filtered out.
    EXPECT_EQ(listed, (std::vector<std::string>{"[..]", "[sub]", "Q7memory.45m"}));
    EXPECT_EQ(dialog.FileName(), (folder / "Q7memory.45m").string());
}

TEST_F(FileDialogTest, OpenWithFileMustExistKeepsTheDialogUpForAMissingFile) {
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(folder.string());
    dialog.SetOptions(of::FileMustExist);
    ModalScript script;
    script.Then([](TCustomForm& f) {
        static_cast<TFileDialogForm&>(f).NameEdit().SetText("missing.cal");
        Click(FindByCaption<TButton>(f, "OK"));
    });
    // The second step answers the box about the missing file, and the dialog stays open.
    script.Then([](TCustomForm& f) { Key(&f, vk::Return); }); // the "not found" box
    script.Then([](TCustomForm& f) {
        // Back in the file dialog, still open: go into the sub-folder, then give up.
        auto& form = static_cast<TFileDialogForm&>(f);
        form.Choose("[sub]");
        EXPECT_EQ(fsys::path(form.Folder()).filename(), "sub");
        Click(FindByCaption<TButton>(f, "Cancel"));
    });
    EXPECT_FALSE(dialog.Execute());
    // All three steps ran, so the dialog came back after the box.
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(dialog.FileName(), "");
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAnExistingFile) {
    TSaveDialog dialog(nullptr);
    dialog.SetFileName((folder / "notes.txt").string());
    dialog.SetOptions(of::OverwritePrompt);
    std::string title;
    ModalScript script;
    script.Then([&](TCustomForm& f) {
        title = f.Caption();
        Click(FindByCaption<TButton>(f, "OK"));
    });
    // Declining to replace returns to the dialog instead of closing it.
    script.Then([](TCustomForm& f) { Click(FindByCaption<TButton>(f, "&No")); });
    script.Then([](TCustomForm& f) {
        static_cast<TFileDialogForm&>(f).NameEdit().SetText("fresh.txt");
        Click(FindByCaption<TButton>(f, "OK"));
    });
    ASSERT_TRUE(dialog.Execute());
    // A save dialog with no title set shows "Save As".
    EXPECT_EQ(title, "Save As");
    EXPECT_EQ(dialog.FileName(), (folder / "fresh.txt").string());
    EXPECT_TRUE(script.Done());
}

} // namespace
} // namespace plat::comp
