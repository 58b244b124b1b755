// Composition of the screen from the top-level windows' surfaces.

#include <cstring>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/win/CaretApi.h"
#include "platform/gdi/PngFile.h"
#include "platform/win/ScreenApi.h"
#include "platform/win/WindowSystem.h"

namespace plat::win {
namespace {

// One window as it was under the lock: the shared pointer keeps the surface alive while the screen
// is composed without the lock. The rect is in screen coordinates and the shape in window
// coordinates.
struct Layer {
    std::shared_ptr<gdi::Bitmap> surface;
    Rect rect;
    std::optional<gdi::Region> shape;
};

// Shown, not minimised top-level windows from the bottom up, as the screen stacks them.
std::vector<Layer> LayersBottomUp() {
    auto& ws = WindowSystem::Instance();
    // Stacking order, window records and surfaces are read under one lock, so the layers agree
    // with one another; all drawing happens later without it.
    std::lock_guard lock(ws.Mutex());
    std::vector<Layer> layers;
    for (Hwnd h : ws.StackingOrderLocked()) {
        auto w = ws.Windows().Find(h);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) continue;
        auto surface = ws.Surfaces().Find(h);
        // A shown window that has no surface yet adds nothing to the screen.
        if (!surface) continue;
        layers.push_back({surface, w->rect, w->shape});
    }
    return layers;
}

// The caret rectangle is in its window's client coordinates, so it is moved by that client origin
// on the screen less the target's screen origin. Example: client origin (110, 230), target at
// (100, 200) and caret at (5, 5) invert (15, 35).
void DrawCaret(gdi::DC& dc, Point windowOriginOnTarget) {
    const CaretState caret = GetCaretState();
    if (!caret.visible) return;
    Point origin;
    {
        auto& ws = WindowSystem::Instance();
        std::lock_guard lock(ws.Mutex());
        auto w = ws.Windows().Find(caret.hwnd);
        if (!w || !ws.IsVisibleLocked(*w)) return;
        origin = ws.ClientOriginLocked(*w);
    }
    dc.InvertRect(caret.rect.Offset(origin.x - windowOriginOnTarget.x, origin.y - windowOriginOnTarget.y));
}

// Same-format copy of a whole surface, one memcpy per row, cut to the screen.
void CopyRows(gdi::Bitmap& screen, const gdi::Bitmap& surface, Point at) {
    // Example: a 200 by 100 surface at (-50, 10) on an 800 by 600 screen gives target (0, 10, 150,
    // 110). Each row is read from byte 200 of the surface row, since 4 bytes make a pixel on both
    // sides.
    const Rect target = Rect{at.x, at.y, at.x + surface.Width(), at.y + surface.Height()}.Intersect(screen.Bounds());
    if (target.IsEmpty()) return;
    const std::size_t bytes = static_cast<std::size_t>(target.Width()) * 4;
    for (int y = target.top; y < target.bottom; ++y) {
        const std::uint8_t* from = surface.Row(y - at.y) + static_cast<std::size_t>(target.left - at.x) * 4;
        std::memcpy(screen.Row(y) + static_cast<std::size_t>(target.left) * 4, from, bytes);
    }
}

} // namespace

std::unique_ptr<gdi::Bitmap> ComposeScreen() {
    const Size size = WindowSystem::Instance().ScreenSize();
    auto screen = gdi::Bitmap::Create(size.cx, size.cy, 32);
    if (!screen) return nullptr;
    const std::uint32_t desktop = screen->ToNative(kDesktopColour);
    // The desktop colour goes down first, then the layers bottom up, each painting over those
    // below.
    for (int y = 0; y < screen->Height(); ++y) screen->FillNative(y, 0, screen->Width(), desktop);
    gdi::DC dc(screen.get());
    for (const Layer& layer : LayersBottomUp()) {
        // Only an unshaped 32-bit surface matches the screen's format for the row copy; every
        // other layer goes through the DC.
        if (!layer.shape && layer.surface->BitsPerPixel() == 32) {
            CopyRows(*screen, *layer.surface, {layer.rect.left, layer.rect.top});
            continue;
        }
        if (layer.shape) {
            // The shape is in window coordinates; moved by the window's top-left corner it becomes
            // the clip on the screen.
            const gdi::Region clip = layer.shape->Offset(layer.rect.left, layer.rect.top);
            dc.SelectClipRegion(&clip);
        } else {
            dc.SelectClipRegion(nullptr);
        }
        dc.DrawBitmap(layer.rect.left, layer.rect.top, *layer.surface);
    }
    // The last layer's clip is cleared so that it does not cut the caret.
    dc.SelectClipRegion(nullptr);
    DrawCaret(dc, {0, 0});
    return screen;
}

std::unique_ptr<gdi::Bitmap> CaptureWindow(Hwnd hwnd) {
    auto& ws = WindowSystem::Instance();
    std::shared_ptr<gdi::Bitmap> surface;
    Rect area;
    Point screenOrigin;
    {
        std::lock_guard lock(ws.Mutex());
        auto w = ws.Windows().Find(hwnd);
        if (!w || !ws.IsVisibleLocked(*w)) return nullptr;
        // Children draw into their top-level window's surface; area is the window's own rectangle
        // within that surface.
        surface = ws.Surfaces().Find(ws.TopLevelOfLocked(hwnd));
        if (!surface) return nullptr;
        const Point off = ws.SurfaceOffsetLocked(*w);
        area = {off.x, off.y, off.x + w->rect.Width(), off.y + w->rect.Height()};
        const Rect onScreen = ws.ScreenRectLocked(*w);
        screenOrigin = {onScreen.left, onScreen.top};
    }
    auto picture = gdi::Bitmap::Create(area.Width(), area.Height(), 32);
    if (!picture) return nullptr;
    gdi::DC dc(picture.get());
    dc.StretchBitmap({0, 0, area.Width(), area.Height()}, *surface, area);
    DrawCaret(dc, screenOrigin);
    return picture;
}

// hwnd 0 saves the whole screen. The answer is false when no picture could be made or the file was
// not written.
bool SaveScreenshot(const std::string& path, Hwnd hwnd) {
    auto picture = hwnd ? CaptureWindow(hwnd) : ComposeScreen();
    return picture && gdi::SavePng(*picture, path);
}

void SetScreenSize(Size size) { WindowSystem::Instance().SetScreenSize(size); }

} // namespace plat::win
