/*
 * Implements the receiver's stored state and how each change reaches listeners. Most setters skip
 * a value equal to the stored one, store it, raise the change event, and several refresh the level
 * through UpdateNow; each then tells the plug-in host through Notify. Squelch changes end in
 * SetSignalRaw, which calibrates the raw level, reports it and re-judges the squelched flag in
 * UpdateSquelched. A hidden window created in the constructor holds this pointer, and its static
 * procedure sends timer ticks and the apply-frequency message to the instance. There, a frequency
 * handed over from another thread is applied on the main thread before each poll.
 */
#include "app/receiver/TmyReceiver.h"

#include <algorithm>
#include <cstring>

#include "app/receiver/KvrPluginInterface.h"
#include "app/receiver/MainThread.h"
#include "app/receiver/PackedFrequency.h"
#include "platform/win/Messages.h"
#include "platform/win/Styles.h"
#include "platform/win/TimerApi.h"
#include "platform/win/WindowApi.h"

namespace lxq {
namespace {

// The same id is used by SetTimer and KillTimer, so both address the one poll timer.
constexpr std::uintptr_t kPollTimerId = 0;
// SetVolume clamps into 0..31: 40 becomes 31, -3 becomes 0.
constexpr std::int32_t kVolumeMax = 31;
constexpr std::int32_t kGetSettingUnknown = kvr::kNotHandled;

} // namespace

// audio_ starts at the same minimum size of zero bytes that SetAudioData never goes below.
TmyReceiver::TmyReceiver(plat::comp::TComponent* owner)
    : TComponent(owner), audio_(kAudioBufferMin, 0) {
    // Every byte of squelch_ holds the unset pattern until settings arrive.
    std::memset(&squelch_, kSquelchUnsetByte, sizeof squelch_);
    const std::uint32_t terminator = kModeParamsTerminator;
    // The terminator's bit pattern is copied into the first float slot as raw bits, not converted;
    // modeParamCount_ is 0, so SetMode sends no parameter bytes at first.
    std::memcpy(&modeParams_[0], &terminator, sizeof terminator);
    // This pointer goes with the window so that WindowProc can find the instance from the window's
    // user data.
    window_ = plat::win::CreateMessageWindow(&TmyReceiver::WindowProc,
                                             reinterpret_cast<plat::win::LParam>(this));
}

TmyReceiver::~TmyReceiver() {
    // Marked as destroying first, so WindowProc turns away any message that arrives while the
    // window is torn down.
    BeginDestroy();
    if (window_ != 0) plat::win::DestroyWindow(window_);
}

void TmyReceiver::Notify(std::int32_t uMsg, std::uint32_t dwParam, std::int32_t cbData,
                         void* lpData) {
    if (!FPluginNotify) return;
    // The listener may unhook itself while it is told (the host does when the receiver closes).
    const TPluginNotify notify = FPluginNotify;
    // The call goes through a local copy because clearing FPluginNotify inside the call would
    // otherwise destroy the closure that is running.
    notify(uMsg, dwParam, cbData, lpData);
}

// --- properties ------------------------------------------------------------------------------

std::int64_t TmyReceiver::GetFreq() { return frequency_; }

void TmyReceiver::SetFreq(std::int64_t hz) {
    if (hz == frequency_) return;
    frequency_ = hz;
    DoOnFrequencyChanged();
    UpdateNow();
    // The host gets the frequency in its 32-bit encoded form, after the event and the level
    // refresh.
    Notify(kvr::kNotifyFrequency, EncodeFreq32(hz));
}

TReceiverMode TmyReceiver::GetMode() { return mode_; }

void TmyReceiver::SetMode(TReceiverMode mode) {
    // Set again even when unchanged: the host re-applies a mode's filters this way.
    mode_ = mode;
    DoOnModeChanged();
    // Each float is 4 bytes, so the block length is count * 4.
    Notify(kvr::kNotifyMode, static_cast<std::uint32_t>(mode), modeParamCount_ * 4, modeParams_);
}

std::int32_t TmyReceiver::GetAtten() { return attenuator_; }

void TmyReceiver::SetAtten(std::int32_t v) {
    if (v == attenuator_) return;
    attenuator_ = v;
    DoOnAttenChanged();
    UpdateNow();
    Notify(kvr::kNotifyAttenuator, static_cast<std::uint32_t>(v));
}

// No event or notify is sent; only these five settings can be forgotten, and each goes back to
// kUnknownValue (-2).
void TmyReceiver::ForgetStored(StoredSetting which) {
    switch (which) {
    case StoredSetting::Atten: attenuator_ = kUnknownValue; break;
    case StoredSetting::Agc: agc_ = kUnknownValue; break;
    case StoredSetting::IfGain: ifGain_ = kUnknownValue; break;
    case StoredSetting::Power: power_ = kUnknownValue; break;
    case StoredSetting::PreAmp: preAmp_ = kUnknownValue; break;
    }
}

// The level is stored in units 130 above dBm: a stored 30 reads as -100 dBm.
std::int32_t TmyReceiver::GetSquelch() { return KVRtoSQ(squelch_.level); }

void TmyReceiver::SquelchChanged() {
    DoOnSquelchChanged();
    // Re-running the last raw level re-judges squelched against the new threshold.
    SetSignalRaw(signalRaw_);
    // dwParam carries the squelch type mask and the payload is the whole settings block.
    Notify(kvr::kNotifySquelch, squelchTypes_, sizeof squelch_, &squelch_);
}

void TmyReceiver::SetSquelch(std::int32_t dbm) {
    // The comparison is made in units after conversion: -100 dBm becomes 30.
    const std::int32_t units = SQtoKVR(dbm);
    if (units == squelch_.level) return;
    squelch_.level = units;
    SquelchChanged();
}

std::int32_t TmyReceiver::GetNoiseThreshold() { return squelch_.noise; }

void TmyReceiver::SetNoiseThreshold(std::int32_t v) {
    if (v == squelch_.noise) return;
    squelch_.noise = v;
    SquelchChanged();
}

std::int32_t TmyReceiver::GetAGC() { return agc_; }

void TmyReceiver::SetAGC(std::int32_t v) {
    if (v == agc_) return;
    agc_ = v;
    DoOnAGCChanged();
    UpdateNow();
    Notify(kvr::kNotifyAgc, static_cast<std::uint32_t>(v));
}

std::int32_t TmyReceiver::GetSAGC() { return sagc_; }

void TmyReceiver::SetSAGC(std::int32_t v) {
    if (v == sagc_) return;
    sagc_ = v;
    UpdateNow();
    Notify(kvr::kNotifySagc, static_cast<std::uint32_t>(v));
}

std::int32_t TmyReceiver::GetIFGain() { return ifGain_; }

void TmyReceiver::SetIFGain(std::int32_t v) {
    if (v == ifGain_) return;
    ifGain_ = v;
    DoOnIFGainChanged();
    UpdateNow();
    Notify(kvr::kNotifyIfGain, static_cast<std::uint32_t>(v));
}

std::int32_t TmyReceiver::GetVolume() { return volume_; }

void TmyReceiver::SetVolume(std::int32_t v) {
    // The clamp comes before the comparison, so writing 40 while 31 is stored is no change.
    v = std::clamp(v, 0, kVolumeMax);
    if (v == volume_) return;
    volume_ = v;
    DoOnVolumeChanged();
    Notify(kvr::kNotifyVolume, static_cast<std::uint32_t>(v));
}

std::int32_t TmyReceiver::GetMute() { return mute_; }

void TmyReceiver::SetMute(std::int32_t v) {
    if (v == mute_) return;
    mute_ = v;
    DoOnMuteChanged();
    Notify(kvr::kNotifyMute, static_cast<std::uint32_t>(v));
}

std::int32_t TmyReceiver::GetScanMode() { return scanMode_; }

void TmyReceiver::SetScanMode(std::int32_t v) {
    if (v == scanMode_) return;
    scanMode_ = v;
    DoOnScanModeChanged();
    Notify(kvr::kNotifyScanMode, static_cast<std::uint32_t>(v));
}

std::int32_t TmyReceiver::GetPower() { return power_; }

void TmyReceiver::SetPower(std::int32_t v) {
    if (v == power_) return;
    power_ = v;
    DoOnPowerChanged();
    Notify(kvr::kNotifyPower, static_cast<std::uint32_t>(v));
}

// Defeat means the level bit is absent from the required squelch types.
bool TmyReceiver::GetSquelchDefeat() { return (squelchTypes_ & kSquelchLevel) == 0; }

void TmyReceiver::SetSquelchDefeat(bool defeat) {
    if (defeat == GetSquelchDefeat()) return;
    if (defeat)
        squelchTypes_ &= ~kSquelchLevel;
    else
        squelchTypes_ |= kSquelchLevel;
    DoOnDefeatChanged();
    DoOnSquelchChanged();
    SetSignalRaw(signalRaw_);
    // The host gets the defeat flag alone first, then the same full squelch block that
    // SquelchChanged sends.
    Notify(kvr::kNotifySquelch, defeat ? 1u : 0u);
    Notify(kvr::kNotifySquelch, squelchTypes_, sizeof squelch_, &squelch_);
}

std::int32_t TmyReceiver::GetIFshift() { return ifShift_; }

void TmyReceiver::SetIFshift(std::int32_t v) {
    if (v == ifShift_) return;
    ifShift_ = v;
    // Unlike most setters, IF shift and bandwidth notify the host before raising their event.
    Notify(kvr::kNotifyIfShift, static_cast<std::uint32_t>(v));
    DoOnIFShiftChanged();
}

std::int32_t TmyReceiver::GetBandwidth() { return bandwidth_; }

void TmyReceiver::SetBandwidth(std::int32_t v) {
    if (v == bandwidth_) return;
    bandwidth_ = v;
    Notify(kvr::kNotifyBandwidth, static_cast<std::uint32_t>(v));
    DoOnBandwidthChanged();
}

bool TmyReceiver::GetAFC() { return afc_; }

void TmyReceiver::SetAFC(bool v) {
    if (v == afc_) return;
    afc_ = v;
    DoOnAfcChanged();
    Notify(kvr::kNotifyAfc, v ? 1u : 0u);
}

std::int32_t TmyReceiver::GetPreAmp() { return preAmp_; }

void TmyReceiver::SetPreAmp(std::int32_t v) {
    if (v == preAmp_) return;
    preAmp_ = v;
    DoOnPreAmpChanged();
    Notify(kvr::kNotifyPreAmp, static_cast<std::uint32_t>(v));
}

void TmyReceiver::SetTimerInterval(std::int32_t v) {
    if (v == timerInterval_) return;
    timerInterval_ = v;
    // A running timer is re-armed with the new period; a stopped one takes it up at the next
    // Timer(true).
    if (timerEnabled_) plat::win::SetTimer(window_, kPollTimerId, PollPeriodMs(), nullptr);
}

// A poll every interval + 1 periods; the timer fires only then, so a playing panel is not woken
// between polls for nothing.
std::uint32_t TmyReceiver::PollPeriodMs() const {
    // With the 100 ms period and the default interval of 1000 this gives 100100 ms; a negative
    // interval counts as 0, giving one period.
    return TimerPeriodMs() * static_cast<std::uint32_t>(std::max(timerInterval_, 0) + 1);
}

// --- squelch and level -----------------------------------------------------------------------

void TmyReceiver::UpdateSquelched() {
    // openConditions_ holds the conditions already met; the level condition is met when the signal
    // is above the threshold in dBm or AGC is 0.
    std::uint32_t met = openConditions_;
    if (KVRtoSQ(squelch_.level) < signal_ || agc_ == 0) met |= kSquelchLevel;
    // Squelched unless every required type is met; with the level bit cleared by defeat and no
    // other types, the mask is 0 and the result is never squelched.
    SetSquelched((met & squelchTypes_) != squelchTypes_);
}

void TmyReceiver::SetSquelched(bool squelched) {
    const std::int32_t v = squelched ? 1 : 0;
    // squelched_ starts at kUnknownValue, so the first call always reports either state.
    if (v == squelched_) return;
    squelched_ = v;
    DoOnSquelchedChanged();
    Notify(kvr::kNotifySquelched, static_cast<std::uint32_t>(v));
}

// Maps raw 0..255 linearly onto -130..-30 dBm, ignoring the frequency: raw 128 gives about -79.8.
double TmyReceiver::Calibrate(std::int32_t raw, std::int64_t) { return raw * 100.0 / 255.0 - 130.0; }

void TmyReceiver::SetSignalRaw(std::int32_t raw) {
    // signal_ is stored before the event, the notifications and the squelch check, which all read
    // it.
    signal_ = Calibrate(raw, 0);
    signalRaw_ = raw;
    DoOnSignalChanged();
    if (FPluginNotify) {
        // The level goes out in squelch units with the raw value as cbData, then as an integer in
        // tenths of a dB.
        Notify(kvr::kNotifySquelchLevel, static_cast<std::uint32_t>(SQtoKVR(TruncateToInt32(signal_))),
               raw);
        Notify(kvr::kNotifyLevelTenths, static_cast<std::uint32_t>(TruncateToInt32(signal_ * 10)));
    }
    // Runs even without a listener, so the squelched state and its event stay current.
    UpdateSquelched();
}

double TmyReceiver::GetSS() { return signal_; }

void TmyReceiver::SetSquelchSettings(const SQUELCH_SETTINGS& settings, std::uint32_t flags) {
    // The top bit of flags is dropped before it is compared and stored.
    const std::uint32_t f = flags & 0x7FFFFFFFu;
    if (std::memcmp(&settings, &squelch_, sizeof squelch_) == 0 && f == squelchTypes_) return;
    // Defeat changed when the level bit differs between the old and new type masks.
    const bool defeatChanged = ((f ^ squelchTypes_) & kSquelchLevel) != 0;
    std::memcpy(&squelch_, &settings, sizeof squelch_);
    squelchTypes_ = f;
    if (defeatChanged) DoOnDefeatChanged();
    DoOnSquelchChanged();
    Notify(kvr::kNotifySquelch, f, sizeof squelch_, &squelch_);
    // Here the host is told before the level is re-judged, the reverse of SquelchChanged.
    SetSignalRaw(signalRaw_);
}

void TmyReceiver::SetAudioData(std::int32_t value, std::uint32_t length, const void* data) {
    audioFilter_ = value;
    // A null pointer counts as length 0, so nothing is copied.
    if (!data) length = 0;
    audioLength_ = length;
    // The copy is zero-padded up to kAudioBufferMin; audioLength_ keeps the true length.
    audio_.assign(std::max<std::size_t>(length, kAudioBufferMin), 0);
    if (length) std::memcpy(audio_.data(), data, length);
    // The host receives the caller's pointer, not the internal copy.
    Notify(kvr::kNotifyAudioFilter, static_cast<std::uint32_t>(value), static_cast<std::int32_t>(length),
           const_cast<void*>(data));
}

// --- texts -----------------------------------------------------------------------------------

std::string TmyReceiver::GetProductName() { return "LX-demo"; }
std::string TmyReceiver::GetManufacturer() { return "Talvenor Communications"; }
// Both are empty by default.
std::string TmyReceiver::GetUserDefName() { return {}; }
std::string TmyReceiver::GetSerialNum() { return {}; }

// --- polling ---------------------------------------------------------------------------------

void TmyReceiver::Timer(bool enable) {
    // A repeated call is a no-op, so the timer is not set or killed twice.
    if (enable == timerEnabled_) return;
    timerEnabled_ = enable;
    if (enable)
        plat::win::SetTimer(window_, kPollTimerId, PollPeriodMs(), nullptr);
    else
        plat::win::KillTimer(window_, kPollTimerId);
}

void TmyReceiver::DoOnDisconnect() {
    // Fires once; further calls do nothing until ArmDisconnect(true).
    if (!disconnectArmed_) return;
    disconnectArmed_ = false;
    Fire(OnDisconnect);
}

void TmyReceiver::ApplyPendingFrequency() {
    // Off the main thread nothing is applied; the value waits for the next tick or the posted
    // message.
    if (!OnMainThread() || pendingFrequency_.load() == 0) return;
    // Taken before tuning, so a request that arrives meanwhile is kept for the next tick.
    const std::int64_t hz = pendingFrequency_.exchange(0);
    if (hz != 0) SetFreq(hz);
}

void TmyReceiver::OnTimerTick() {
    ApplyPendingFrequency();
    // No poll in scan mode 1 or with power 0; power starts at -2, so polling runs before the power
    // state is known.
    if (scanMode_ != 1 && power_ != 0) PollNow();
}

plat::win::LResult TmyReceiver::WndProc(std::uint32_t msg, plat::win::WParam wParam,
                                        plat::win::LParam lParam) {
    if (msg == plat::win::WM_TIMER) {
        OnTimerTick();
        return 0;
    }
    // Posted from other threads, this runs on the window's thread, where ApplyPendingFrequency can
    // tune.
    if (msg == kApplyFrequencyMessage) {
        ApplyPendingFrequency();
        return 0;
    }
    return plat::win::DefWindowProc(window_, msg, wParam, lParam);
}

plat::win::LResult TmyReceiver::WindowProc(plat::win::Hwnd hwnd, std::uint32_t msg,
                                           plat::win::WParam wParam, plat::win::LParam lParam) {
    auto* self = reinterpret_cast<TmyReceiver*>(
        plat::win::GetWindowLongPtr(hwnd, plat::win::GWLP_USERDATA));
    // Messages with no instance yet, during destruction, or for a window that is not this
    // instance's get default handling.
    if (!self || self->Destroying() || self->window_ != hwnd)
        return plat::win::DefWindowProc(hwnd, msg, wParam, lParam);
    return self->WndProc(msg, wParam, lParam);
}

// --- capabilities ----------------------------------------------------------------------------

void TmyReceiver::SetRadioDevCaps(const void* caps, std::uint32_t available) {
    RadioDevCapsBlock copy = RadioDevCapsBlock::CopyOf(caps, available);
    // A copy that comes back empty leaves the previous capabilities in place.
    if (!copy.Empty()) caps_ = std::move(copy);
}

} // namespace lxq
