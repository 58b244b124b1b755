/*
 * Note gathers sleeps and wakes into flags, and Take turns them into one catch-up action and
 * clears them all.
 */
#include "app/forms/HeldPowerEvents.h"

namespace lxq {

void HeldPowerEvents::Note(bool sleep, bool panelSlept) {
    asleep_ = sleep;
    if (sleep) {
        sleep_ = true;
        // Once any sleep has reached the panel, later sleeps keep this set.
        panelSlept_ = panelSlept_ || panelSlept;
    } else {
        wake_ = true;
    }
}

HeldPowerEvents::CatchUp HeldPowerEvents::Take() {
    CatchUp what = CatchUp::Nothing;
    if (asleep_) what = CatchUp::Sleep;
    else if (sleep_) what = panelSlept_ ? CatchUp::SleepAndWake : CatchUp::CheckReceiver;
    else if (wake_) what = CatchUp::Wake;
    *this = HeldPowerEvents{};
    return what;
}

} // namespace lxq
