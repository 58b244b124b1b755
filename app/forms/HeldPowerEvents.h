#pragma once
// The computer's sleeps and wakes that came while the front panel could not act on them: during
// its start-up (while the user chooses the receiver, which is not open yet) and during a call
// into plug-ins. They are kept as what the panel has to do once it can, for the receiver it holds
// then: a sleep that came and went while it held none left nothing of its own asleep, so the
// receiver needs only a look that it answers; one that came while it held its receiver (or slept
// already) is caught up on whole, a sleep and a wake; a sleep still in force is a sleep.
// Lives on the panel's thread.

namespace lxq {

class HeldPowerEvents {
public:
    enum class CatchUp {
        Nothing,
        Sleep,         // a sleep is in force
        Wake,          // only wakes came: the panel, asleep before, wakes
        SleepAndWake,  // the receiver the panel held (or its sleep) went through a sleep since
        CheckReceiver, // a sleep came and went while the panel held no receiver
    };

    // A sleep (else a wake) came; `panelSlept` says whether it reached anything of the panel's:
    // a receiver it held, or a sleep it was in already.
    void Note(bool sleep, bool panelSlept);
    bool Empty() const { return !sleep_ && !wake_; }
    // What to do now, and nothing held any more.
    CatchUp Take();

private:
    bool sleep_ = false;       // a sleep came
    bool wake_ = false;        // a wake came
    bool asleep_ = false;      // the last to come was a sleep
    bool panelSlept_ = false;  // a sleep came while the panel held its receiver or slept
};

} // namespace lxq
