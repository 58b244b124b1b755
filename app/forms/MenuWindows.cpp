/*
 * Lists each window the menu opens with its menu path and title, and finds an item's caption as
 * the last non-null level of its path.
 */
#include "app/forms/MenuWindows.h"

namespace lxq {

// Rows with fewer than three captions leave the rest null, as Service does after "&Service".
const std::array<MenuWindow, 10> kMenuWindows{{
    {MenuWindowId::OpenMemoryFile, {kFileMenu, kMemoryFileMenu, "&Open"}, "Open"},
    {MenuWindowId::SaveMemoryFileAs, {kFileMenu, kMemoryFileMenu, "S&ave as"}, "Save As"},
    {MenuWindowId::ImportCsv, {kFileMenu, kMemoryFileMenu, "&Import from CSV"}, "Open"},
    {MenuWindowId::ExportCsv, {kFileMenu, kMemoryFileMenu, "&Export to CSV"}, "Save As"},
    {MenuWindowId::ScanSettings, {kOptionsMenu, "&Scanning"}, "Scan settings"},
    {MenuWindowId::Autostepping, {kOptionsMenu, "&Autostepping"}, "Auto-stepping"},
    {MenuWindowId::DisplayOffset, {kOptionsMenu, "&Display offset"}, "Display offset"},
    // Shown for a receiver on USB or a serial line only.
    {MenuWindowId::FrontPanelLed, {kOptionsMenu, "&Front panel LED"}, "Front panel LED"},
    // Shown with "/d" only.
    {MenuWindowId::Service, {"&Service", nullptr}, "Service"},
    {MenuWindowId::About, {kHelpMenu, "&About"}, "About LX-Q712"},
}};

const char* MenuItemCaption(MenuWindowId id) {
    for (const MenuWindow& w : kMenuWindows) {
        if (w.id != id) continue;
        // Each later non-null level overwrites it: OpenMemoryFile yields "&Open" and About yields
        // "&About".
        const char* caption = nullptr;
        for (const char* level : w.path)
            if (level) caption = level;
        return caption;
    }
    // An id with no row yields an empty string, not null.
    return "";
}

} // namespace lxq
