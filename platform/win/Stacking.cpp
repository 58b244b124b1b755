// The one rule for the order in which top-level windows lie on the screen. Hit testing, the
// headless screen, the uncovered test, activation, GetWindow and the X server's stacking all take
// it from here.

#include <algorithm>

#include "platform/win/WindowSystem.h"

namespace plat::win {

Hwnd WindowSystem::OwnerTopLevelLocked(const Window& w) {
    // A window owned by a child (a window embedded after it made its popups) belongs to the
    // child's top-level window.
    return w.owner ? TopLevelOfLocked(w.owner) : 0;
}

std::vector<Hwnd> WindowSystem::OwnersLocked(const Window& w) {
    std::vector<Hwnd> owners;
    for (Hwnd owner = OwnerTopLevelLocked(w); owner && owner != w.handle;) {
        if (std::find(owners.begin(), owners.end(), owner) != owners.end()) break;
        owners.push_back(owner);
        auto next = windows_.Find(owner);
        owner = next ? OwnerTopLevelLocked(*next) : 0;
    }
    return owners;
}

bool WindowSystem::InTopmostLayerLocked(const Window& w) {
    // An owned window lives in its owner's layer at every depth of ownership: the windows a
    // top-most panel opens are not buried under it. The walk stops at a loop of owners.
    const Window* at = &w;
    for (std::size_t depth = 0; at && depth <= topLevels_.size(); ++depth) {
        if (at->exStyle & WS_EX_TOPMOST) return true;
        const Hwnd owner = OwnerTopLevelLocked(*at);
        auto next = owner && owner != at->handle ? windows_.Find(owner) : nullptr;
        at = next.get();
    }
    return false;
}

std::vector<Hwnd> WindowSystem::StackingOrderLocked() {
    // The z-order list, the top-most layer taken out and put above the rest, then within each
    // layer every owned window lifted to just above its owner when the list has it below (the
    // owner was brought to the top, or made top-most). Going from the top down, each lifted window
    // lands below those lifted before it, so the owned windows keep their order among themselves.
    // A chain of n owners needs at most n passes; a loop of owners, which never settles, is cut
    // off there. An owned window the display shows below its owner (the manager raised the owner)
    // is left there while the owner takes input; below a disabled owner it is always lifted.
    std::vector<Hwnd> normal;
    std::vector<Hwnd> topmost;
    for (Hwnd h : topLevels_) {
        auto w = windows_.Find(h);
        if (!w || w->messageOnly) continue;
        (InTopmostLayerLocked(*w) ? topmost : normal).push_back(h);
    }
    auto ownedAboveOwners = [&](std::vector<Hwnd>& layer) {
        for (std::size_t pass = 0; pass <= layer.size(); ++pass) {
            bool moved = false;
            for (std::size_t i = layer.size(); i-- > 0;) {
                auto w = windows_.Find(layer[i]);
                const Hwnd owner = w ? OwnerTopLevelLocked(*w) : 0;
                if (!owner || owner == layer[i]) continue;
                if (w->shownBelowOwner) {
                    auto ownerWindow = windows_.Find(owner);
                    if (ownerWindow && IsEnabledLocked(*ownerWindow)) continue;
                }
                const auto at = std::find(layer.begin() + static_cast<std::ptrdiff_t>(i) + 1, layer.end(), owner);
                if (at == layer.end()) continue;
                // Just above the owner: into the owner's place, the owner and those between down.
                std::rotate(layer.begin() + static_cast<std::ptrdiff_t>(i),
                            layer.begin() + static_cast<std::ptrdiff_t>(i) + 1, at + 1);
                moved = true;
            }
            if (!moved) break;
        }
    };
    ownedAboveOwners(normal);
    ownedAboveOwners(topmost);
    normal.insert(normal.end(), topmost.begin(), topmost.end());
    return normal;
}

void WindowSystem::AdoptScreenOrderLocked(const std::vector<Hwnd>& shownBottomFirst) {
    // The windows the display stacks take the places they hold in the z-order list among
    // themselves, in the display's order; every other window keeps its place.
    std::vector<std::size_t> slots;
    std::vector<Hwnd> shown;
    for (Hwnd h : shownBottomFirst) {
        if (std::find(shown.begin(), shown.end(), h) != shown.end()) continue;
        const auto at = std::find(topLevels_.begin(), topLevels_.end(), h);
        if (at == topLevels_.end()) continue;
        slots.push_back(static_cast<std::size_t>(at - topLevels_.begin()));
        shown.push_back(h);
    }
    std::sort(slots.begin(), slots.end());
    for (std::size_t i = 0; i < slots.size(); ++i) topLevels_[slots[i]] = shown[i];
    for (std::size_t i = 0; i < shown.size(); ++i) {
        auto w = windows_.Find(shown[i]);
        if (!w) continue;
        const Hwnd owner = OwnerTopLevelLocked(*w);
        const auto ownerAt = std::find(shown.begin(), shown.end(), owner);
        w->shownBelowOwner = owner && owner != shown[i] && ownerAt != shown.end() &&
                             static_cast<std::size_t>(ownerAt - shown.begin()) > i;
    }
}

} // namespace plat::win
