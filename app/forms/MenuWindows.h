#pragma once
// The windows of its own that the front panel opens from its main menu: the path of captions from
// the menu bar down to the item ('&' marks the letter that chooses it from the keyboard) and the
// title the window shows. The main menu takes these captions from here, so a window opened from
// the menu is a row of this table, and the desktop tests open every row as a user does.

#include <array>
#include <cstddef>

namespace lxq {

// The menu bar's menus and submenus that lead to such windows.
inline constexpr const char* kFileMenu = "&File";
inline constexpr const char* kMemoryFileMenu = "&Memory file";
inline constexpr const char* kOptionsMenu = "&Options";
inline constexpr const char* kHelpMenu = "&Help";

enum class MenuWindowId {
    OpenMemoryFile,
    SaveMemoryFileAs,
    ImportCsv,
    ExportCsv,
    ScanSettings,
    Autostepping,
    DisplayOffset,
    FrontPanelLed,
    Service,
    About,
};

struct MenuWindow {
    MenuWindowId id;
    std::array<const char*, 3> path; // from the bar down; unused levels null
    const char* title;               // the window's title once open
};

extern const std::array<MenuWindow, 10> kMenuWindows;

// The caption of the item that opens a window: the last caption of its path.
const char* MenuItemCaption(MenuWindowId id);

} // namespace lxq
