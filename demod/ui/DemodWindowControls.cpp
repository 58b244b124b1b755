// The demodulator window's front controls: mode buttons, "Setup", the IF graph with the
// passband, the bandwidth field and its presets, SAGC, "AF Filter", volume and "Mute"; and the
// handlers they share with the host's notifications (with no control, the host is not told).

#include "demod/ui/DemodWindow.h"

#include "demod/ui/ModeTable.h"
#include "demod/ui/toolkit/RC_Button.h"
#include "demod/ui/toolkit/RC_Graph.h"
#include "demod/ui/toolkit/RC_Label.h"
#include "demod/ui/toolkit/RC_NumberEdit.h"
#include "demod/ui/windows/RC_FilterView.h"
#include "demod/ui/SetupWindow.h"
#include "demod/ui/StudyWindow.h"
#include "platform/win/Styles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

constexpr int kModeGroup = 1;
constexpr int kSagcGroup = 2;
constexpr int kModeFontHeight = 14;
constexpr int kBold = 700;
// The passband is centred on this IF frequency, which is the middle of the graph's 2000 to 22000
// Hz span set in BuildControls.
constexpr double kIfCentre = 12000.0;
// A passband marker is worth drawing only when the band is at least this wide on each side.
constexpr double kMarkerHalfSpan = 500.0;
// The IF graph's frame and the slope knobs on it.
constexpr int kGraphFrame = 2;
// Each knob label is 4 px wider than its knob (22 against 18) and starts 2 px to its left, so it
// overhangs by 2 px on each side.
constexpr int kKnobWidth = 18;
// The wide-FM analyzer shows the audio band.
constexpr float kAnalyzerTopHz = 16000.0f;

// The 60-pixel width is only a starting size. kFitWidth is OR-ed into the existing style bits
// rather than replacing them.
RC_Label* Label(RC_Window* parent, int x, int y, const char* text) {
    auto* label = new RC_Label(parent, x, y, 60, 14, text);
    label->SetStyle(label->Style() | RC_Label::kFitWidth);
    return label;
}

// A non-zero group becomes the button's tab order, which ties the radio buttons of one group
// together. Every caller passes the DemodWindow as user, so the static callbacks can cast it back.
RC_Button* Button(RC_Window* parent, int x, int y, int w, int h, const char* caption, int kind, int group,
                  RC_ActionFn pressed, void* user) {
    auto* b = new RC_Button(parent, x, y, w, h, caption);
    b->SetKind(kind);
    if (group != 0) b->SetTabOrder(group);
    b->onAction = {pressed, user};
    return b;
}

// The IF spectrogram of the service view as a waterfall: quiet black, through blue, green and
// yellow, to white for the loudest, so that stations stand out from the noise.
void SetWaterfallPalette(RC_Graph* graph) {
    static const RC_Colour kAnchors[] = {0x000000, 0xC00000, 0x00B000, 0x00E0FF, 0xFFFFFF};
    constexpr int kSegments = 4;
    for (int i = 0; i < RC_Graph::kPaletteStops; ++i) {
        // along runs from 0 at the first stop to 4 × 255 = 1020 at the last. The last stop gives
        // segment 4, which is clamped to 3, and its blend weight is 1020 − 765 = 255, the full
        // weight of the last anchor. Within each segment the weight climbs from 0 to 255.
        const int along = i * kSegments * 255 / (RC_Graph::kPaletteStops - 1);
        const int segment = std::min(along / 255, kSegments - 1);
        graph->SetPaletteStop(i, RC_BlendColour(kAnchors[segment], kAnchors[segment + 1], 255, along - 255 * segment));
    }
}

} // namespace

// The order of steps matters. All children are created first, then all are shown, and only then
// are the two status labels hidden again. Mode buttons sit six to a row on a 52 × 24 px grid:
// button 7 lands at x 57, y 28. The Setup button at x 265, y 28 takes column 5 of the second row.
void DemodWindow::BuildControls() {
    for (int i = 0; i < kModeButtons; ++i) {
        RC_Button* b = Button(this, (i % 6) * 52 + 5, (i / 6) * 24 + 4, 50, 20, ModeTable[i].name, RC_Button::kRadio,
                              kModeGroup, &ModePressed, this);
        b->Font().SetHeight(-kModeFontHeight);
        b->Font().SetWeight(kBold);
        modeButtons_[i] = b;
    }
    setupButton_ = Button(this, 265, 28, 50, 20, "Setup", RC_Button::kPush, 0, &TogglePressed, this);

    ifGraph_ = new RC_Graph(this, 4, 52, 312, 164);
    ifGraph_->SetMode(1); // the power spectrum of the IF
    SetWaterfallPalette(ifGraph_);
    // The USB kind gets 2048 spectrum points; every other kind gets 1024.
    ifGraph_->SetPointCount(kind_ == kUsb ? 2048 : 1024);
    ifGraph_->SetSampleRate(static_cast<float>(InputRate()));
    ifGraph_->SetMinFrequency(2000.0);
    ifGraph_->SetMaxFrequency(22000.0);
    ifGraph_->SetBandCount(1);
    ifGraph_->SetMarkerCount(3);
    // The graph reports the trace before the band, and IfBandColour takes them the other way
    // round, so the lambda swaps the two.
    ifGraph_->onBandColour = {[](void* user, RC_Graph* graph, int trace, int band) -> std::uint32_t {
                                  return IfBandColour(user, graph, band, trace);
                              },
                              this};
    graphStatus_ = new RC_Label(ifGraph_, 38, 3, 90, 14, "");
    // The analyzer covers exactly the IF graph's rectangle. OnModeButton shows one of the two at a
    // time: the analyzer for wide FM, the graph otherwise.
    analyzer_ = new RC_FilterView(this, 4, 52, 312, 164);
    analyzer_->SetSampleRate(static_cast<float>(InputRate()));
    analyzer_->SetMaxFrequency(kAnalyzerTopHz); // the audio band, not the whole input band
    analyzer_->SetOption2(1);
    analyzer_->SetOption4(1);
    analyzer_->SetType(1);
    analyzer_->SetLength(511);
    analyzerStatus_ = new RC_Label(analyzer_, 32, 3, 90, 14, "");

    bandwidthLabel_ = Label(this, 4, 216, "IF bandwidth");
    bandwidthField_ = new RC_NumberEdit(this, 4, 230, 62, 20);
    bandwidthField_->SetMinimum(1);
    // 20000 is only the starting ceiling. OnModeButton lowers it to 10000 for USB and LSB.
    bandwidthField_->SetMaximum(20000);
    bandwidthField_->SetStep(100);
    bandwidthField_->SetUnit("Hz");
    bandwidthField_->onValueChange = {&BandwidthEntered, this};
    // The ten preset toggles sit on a 31 px pitch. Their captions stay empty until ShowPresets
    // fills them from the mode block.
    for (int k = 0; k < 10; ++k)
        presetButtons_[k] = Button(this, 6 + 31 * k, 254, 29, 18, "", RC_Button::kToggle, 0, &PresetPressed, this);

    // Over the middle of its four buttons, clear of "IF bandwidth" on its left.
    sagcLabel_ = Label(this, 114, 216, "SAGC");
    // Each entry gives a caption, an x position and a width, so the four radio buttons pack
    // between x 68 and x 190.
    const struct {
        const char* caption;
        int x, w;
    } sagc[4] = {{"Off", 68, 26}, {"Slow", 96, 32}, {"Med", 130, 29}, {"Fast", 161, 29}};
    for (int i = 0; i < 4; ++i)
        sagcButtons_[i] = Button(this, sagc[i].x, 230, sagc[i].w, 20, sagc[i].caption, RC_Button::kRadio, kSagcGroup,
                                 &SagcPressed, this);
    // A stored speed above 3 is clamped, so the Fast button is pressed instead of reading past the
    // four buttons.
    sagcButtons_[std::min<std::uint32_t>(settings_.sagcSpeed, 3)]->SetDown(true);

    afFilterButton_ = Button(this, 192, 230, 60, 20, "AF Filter", RC_Button::kToggle, 0, &TogglePressed, this);
    volumeLabel_ = Label(this, 254, 216, "Volume");
    volumeField_ = new RC_NumberEdit(this, 254, 230, 29, 20);
    volumeField_->SetMinimum(0);
    volumeField_->SetMaximum(31);
    volumeField_->SetValue(true, settings_.volume);
    volumeField_->onValueChange = {&VolumeEntered, this};
    muteButton_ = Button(this, 285, 230, 31, 20, "Mute", RC_Button::kToggle, 0, &TogglePressed, this);
    muteButton_->SetDown(settings_.mute != 0);
    // Controls start hidden; the mode applied next hides what the mode does not use.
    for (RC_Window* c = FirstChild(); c != nullptr; c = c->NextSibling()) c->Show(plat::win::SW_SHOW);
    // The squelch status labels show only with a text.
    graphStatus_->Show(plat::win::SW_HIDE);
    analyzerStatus_->Show(plat::win::SW_HIDE);
    // The dB-spectrum hook is attached only after every control exists.
    ifGraph_->onDbSpectrum = {&CorrectTrampoline, this};
}

// The eleven slope knobs along the top of the IF graph, each with its value under it.
void DemodWindow::BuildKnobs() {
    // Spread over the plot, clear of the dB labels at its left and inside its right edge.
    const int plotLeft = kGraphFrame + ifGraph_->TextWidth("-100dB") + 4;
    const int plotRight = ifGraph_->Width() - kGraphFrame;
    for (int k = 0; k < 11; ++k) {
        // The offset is computed as k × span / 10 rather than by adding a step each time, so
        // integer rounding does not build up. Knob 10 lands at plotRight − 22: its label then
        // spans plotRight − 24 to plotRight − 2, and knob 0's label starts exactly at plotLeft.
        const int x = plotLeft + 2 + k * (plotRight - plotLeft - 6 - kKnobWidth) / 10; // labels 2 px wider each side
        // A spin knob: the field's spinner fills it; the label under it shows the value.
        auto* knob = new RC_NumberEdit(ifGraph_, x, 2, kKnobWidth, 24);
        knob->SetFlags(RC_NumberEdit::kLinkedSpinner, 0);
        knob->SetMinimum(-99);
        knob->SetMaximum(99);
        knob->SetStep(1);
        knob->SetResolution(0);
        knob->onValueChange = {&KnobEntered, this};
        knobFields_[k] = knob;
        knobLabels_[k] = new RC_Label(ifGraph_, x - 2, 27, 22, 12, "0");
        knobLabels_[k]->SetAlignment(1);
    }
    // HideKnobs(false) shows the fields and labels and switches the graph to mode 2. ShowKnobs
    // then loads the stored values into them.
    HideKnobs(false);
    ShowKnobs();
}

// The sending field is matched by pointer and its value is stored rounded. A field not in the
// array changes nothing, but the refresh still runs.
void DemodWindow::KnobEntered(void* user, RC_NumberEdit* field, double value) {
    auto* self = static_cast<DemodWindow*>(user);
    for (int k = 0; k < 11; ++k)
        if (self->knobFields_[k] == field) self->knobs_[static_cast<std::size_t>(k)] = std::round(value);
    self->ShowKnobs();
}

// This writes the knobs_ values into both the fields and the labels. The null checks let it run
// before BuildKnobs has made any knob.
void DemodWindow::ShowKnobs() {
    for (int k = 0; k < 11; ++k) {
        if (knobFields_[k] == nullptr) continue;
        const double v = knobs_[static_cast<std::size_t>(k)];
        knobFields_[k]->SetValue(true, v);
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
        knobLabels_[k]->SetCaption(text);
    }
    if (ifGraph_ != nullptr) ifGraph_->Invalidate();
}

void DemodWindow::HideKnobs(bool hide) {
    for (int k = 0; k < 11; ++k) {
        if (knobFields_[k] == nullptr) continue;
        knobFields_[k]->Show(hide ? plat::win::SW_HIDE : plat::win::SW_SHOW);
        knobLabels_[k]->Show(hide ? plat::win::SW_HIDE : plat::win::SW_SHOW);
    }
    // The graph's mode changes only once knobs exist: mode 1 with the knobs hidden, mode 2 with
    // them shown.
    if (ifGraph_ != nullptr && knobFields_[0] != nullptr) ifGraph_->SetMode(hide ? 1 : 2);
}

// --- callbacks of the controls -------------------------------------------------------------------

void DemodWindow::ModePressed(void* user, RC_Window* button) {
    auto* self = static_cast<DemodWindow*>(user);
    for (int i = 0; i < kModeButtons; ++i)
        if (self->modeButtons_[i] == button) self->OnModeButton(i, true);
}

void DemodWindow::PresetPressed(void* user, RC_Window* button) {
    auto* self = static_cast<DemodWindow*>(user);
    for (int k = 0; k < 10; ++k)
        if (self->presetButtons_[k] == button) self->OnBandwidthPreset(k, true);
}

void DemodWindow::SagcPressed(void* user, RC_Window* button) {
    auto* self = static_cast<DemodWindow*>(user);
    for (int i = 0; i < 4; ++i)
        if (self->sagcButtons_[i] == button) self->OnSagc(i);
}

// Setup, AF Filter and Mute share this callback. IsDown is read here, after the toggle has already
// flipped, so it carries the new state.
void DemodWindow::TogglePressed(void* user, RC_Window* button) {
    auto* self = static_cast<DemodWindow*>(user);
    if (button == self->setupButton_) self->ToggleSetup();
    else if (button == self->afFilterButton_) self->OnAfFilter(self->afFilterButton_->IsDown(), true);
    else if (button == self->muteButton_) self->OnMute(self->muteButton_->IsDown(), true);
}

// The field's value is rounded to whole hertz. It arrives from the user, so the host is told.
void DemodWindow::BandwidthEntered(void* user, RC_NumberEdit*, double value) {
    static_cast<DemodWindow*>(user)->OnBandwidth(static_cast<std::int32_t>(std::lround(value)), true);
}

void DemodWindow::VolumeEntered(void* user, RC_NumberEdit*, double value) {
    static_cast<DemodWindow*>(user)->OnVolume(static_cast<std::uint32_t>(std::lround(value)), true);
}

// --- handlers ----------------------------------------------------------------------------------

void DemodWindow::OnModeButton(int button, bool fromUser) {
    // The index is checked against kModeCount rather than kModeButtons, because it selects a
    // ModeTable entry.
    if (button < 0 || button >= kModeCount) return;
    const ModeEntry& mode = ModeTable[button];
    modeIndex_ = mode.modeIndex;
    settings_.modeIndex = modeIndex_;
    for (int i = 0; i < kModeButtons; ++i)
        if (modeButtons_[i] != nullptr) modeButtons_[i]->SetDown(i == button);
    const bool wideFm = modeIndex_ == kModeFmw;
    AskWideFm(wideFm);
    if (wideFm && study_ != nullptr) study_->Close(); // wide FM has no structure to view
    if (ifGraph_ != nullptr) ifGraph_->Show(wideFm ? plat::win::SW_HIDE : plat::win::SW_SHOW);
    if (analyzer_ != nullptr) analyzer_->Show(wideFm ? plat::win::SW_SHOW : plat::win::SW_HIDE);
    if (bandwidthLabel_ != nullptr) {
        for (RC_Window* w : {static_cast<RC_Window*>(bandwidthLabel_), static_cast<RC_Window*>(bandwidthField_),
                             static_cast<RC_Window*>(sagcLabel_)})
            w->SetEnabled(!wideFm);
        for (RC_Button* b : sagcButtons_) b->SetEnabled(!wideFm);
        for (RC_Button* b : presetButtons_) b->SetEnabled(!wideFm);
    }
    // The audio thread takes the new kind, tone, gain and bandwidth and rebuilds the filters.
    const DemodModeBlock& block = Block();
    // Only table entries of kind 6 copy the mode's noise squelch length into the next signal path.
    if (mode.kind == 6) next_.demodNoiseLength = block.noiseSquelchLength;
    ++next_.kindChanges;
    PublishSignalPath();
    // The field shows the full width, twice the half-width: 1250 Hz gives 2500, and thus the 100
    // Hz step.
    const auto bandwidth = static_cast<std::uint32_t>(std::lround(2.0 * block.halfBandwidth));
    if (bandwidthField_ != nullptr) {
        bandwidthField_->SetMaximum(modeIndex_ == kModeUsb || modeIndex_ == kModeLsb ? 10000 : 20000);
        bandwidthField_->SetStep(bandwidth >= 200 ? 100 : 10);
        bandwidthField_->SetValue(true, bandwidth);
        afFilterButton_->SetDown(block.afFilter != 0);
    }
    if (analyzer_ != nullptr) analyzer_->SetFilterApplied(block.afFilter != 0);
    ShowPresets();
    ShowPassband();
    if (setupWindow_ != nullptr) setupWindow_->Refresh();
    if (study_ != nullptr) study_->Refresh();
    // The host hears of a mode change only when the user made it. The bandwidth, however, is sent
    // on every call, because the new mode brings its own.
    if (fromUser) Callback(KVR_CMD_MODE, mode.hostCode, 0, nullptr);
    Callback(KVR_CMD_BANDWIDTH, bandwidth, 0, nullptr);
}

void DemodWindow::OnBandwidth(std::int32_t hz, bool fromUser) {
    // The field steps by 100 from 200 Hz up, else by 10; stepped values are whole tens.
    if (hz > 1) hz -= hz % 10;
    Block().halfBandwidth = hz / 2.0;
    ++next_.kindChanges; // the filters are rebuilt for it, as for a new mode
    PublishSignalPath();
    if (bandwidthField_ != nullptr) {
        bandwidthField_->SetStep(hz >= 200 ? 100 : 10);
        // A value typed by the user is already in the field. Only values from elsewhere, such as
        // the host or a preset, are written back.
        if (!fromUser) bandwidthField_->SetValue(true, hz);
    }
    ShowPresets();
    ShowPassband();
    if (fromUser) Callback(KVR_CMD_BANDWIDTH, static_cast<std::uint32_t>(hz), 0, nullptr);
}

void DemodWindow::OnBandwidthPreset(int k, bool fromUser) {
    // Wide FM has no presets, so it ignores them.
    if (k < 0 || k >= 10 || modeIndex_ == kModeFmw) return;
    const auto hz = static_cast<std::int32_t>(std::lround(Block().presets[k]));
    // Passing false makes OnBandwidth write the field but not notify the host, so the host is told
    // exactly once, just below.
    OnBandwidth(hz, false); // the field shows the preset
    if (fromUser) Callback(KVR_CMD_BANDWIDTH, static_cast<std::uint32_t>(hz), 0, nullptr);
}

// Captions are shown in kHz with three significant digits: 2400 becomes "2.4" and 12500 becomes
// "12.5". A button is pressed only when its preset exactly equals the field's value. Under wide
// FM, all captions are empty and no button is down.
void DemodWindow::ShowPresets() {
    if (presetButtons_[0] == nullptr) return;
    const bool wideFm = modeIndex_ == kModeFmw;
    const double shown = bandwidthField_->Value();
    for (int k = 0; k < 10; ++k) {
        char caption[16] = "";
        const double preset = Block().presets[k];
        if (!wideFm) std::snprintf(caption, sizeof caption, "%.3lg", preset / 1000.0);
        presetButtons_[k]->SetCaption(caption);
        presetButtons_[k]->SetDown(!wideFm && preset == shown);
    }
}

// With a half-width of 1500, the passband is 10500–13500 Hz, or 9000–12000 for LSB and 12000–15000
// for USB. Every case spans twice the half-width, so markers show exactly when the half-width is
// at least 500 Hz.
void DemodWindow::ShowPassband() {
    if (ifGraph_ == nullptr) return;
    const double b = Block().halfBandwidth;
    double low = kIfCentre - b, high = kIfCentre + b;
    if (modeIndex_ == kModeLsb) low = kIfCentre - 2 * b, high = kIfCentre;
    if (modeIndex_ == kModeUsb) low = kIfCentre, high = kIfCentre + 2 * b;
    const bool marked = (high - low) / 2 >= kMarkerHalfSpan;
    ifGraph_->SetBand(0, static_cast<float>(low), static_cast<float>(high), false);
    const std::uint32_t colour = ifGraph_->markerColour;
    ifGraph_->SetMarker(0, static_cast<float>((low + high) / 2), colour, marked, false, false, false);
    ifGraph_->SetMarker(1, static_cast<float>(low), colour, marked, false, false, false);
    ifGraph_->SetMarker(2, static_cast<float>(high), colour, marked, false, false, true);
}

void DemodWindow::OnVolume(std::uint32_t volume, bool fromUser) {
    settings_.volume = volume;
    // The factor is linear in the 0–31 range: 31 gives 1.0 and 16 gives about 0.516.
    volumeFactor_ = volume / 31.0;
    PublishSignalPath();
    if (volumeField_ != nullptr && !fromUser) volumeField_->SetValue(true, volume);
    if (fromUser) Callback(KVR_CMD_VOLUME, volume, 0, nullptr);
}

void DemodWindow::OnMute(bool down, bool fromUser) {
    settings_.mute = down ? 1 : 0;
    PublishSignalPath();
    if (muteButton_ != nullptr) muteButton_->SetDown(down);
    if (fromUser) Callback(KVR_CMD_MUTE, down ? 1 : 0, 0, nullptr);
}

void DemodWindow::OnAfFilter(bool down, bool fromUser) {
    // The guard stays at 1 for the whole body, including the echo into the setup window's On
    // button, and drops back to 0 only after the new path is published.
    filterEchoGuard_ = 1;
    DemodModeBlock& block = Block();
    block.afFilter = down ? 1 : 0;
    if (afFilterButton_ != nullptr) afFilterButton_->SetDown(down);
    if (setupWindow_ != nullptr) setupWindow_->FilterOnButton()->SetDown(down);
    if (fromUser) {
        if (down) {
            // The host gets three 32-bit values, 12 bytes in all. The first is the low cut-off, or
            // 0 for a low-pass filter; the second is the high cut-off; the third is the
            // de-emphasis in tenths, so −6.0 dB/oct is sent as −60.
            std::int32_t record[3] = {block.bandPass != 0 ? static_cast<std::int32_t>(block.lowCutoff) : 0,
                                      static_cast<std::int32_t>(block.highCutoff),
                                      static_cast<std::int32_t>(block.deemphasis * 10.0f)};
            Callback(KVR_CMD_AUDIO_FILTER, 2, sizeof record, record);
        } else {
            Callback(KVR_CMD_AUDIO_FILTER, 0, 0, nullptr);
        }
    }
    // The audio thread loads the taps, as they are designed now, at its next block.
    ReadFilterTaps();
    ++next_.filterChanges;
    PublishSignalPath();
    filterEchoGuard_ = 0;
    if (analyzer_ != nullptr) analyzer_->SetFilterApplied(down);
}

void DemodWindow::OnSagc(int speed) {
    // Only speeds 0 to 3 map to a button; anything else is ignored.
    if (speed < 0 || speed > 3) return;
    settings_.sagcSpeed = static_cast<std::uint32_t>(speed);
    SetSagcSpeed(settings_.sagcSpeed);
    for (int i = 0; i < 4; ++i) sagcButtons_[i]->SetDown(i == speed);
}

void DemodWindow::ToggleSetup() {
    // Before it is shown, the setup popup reloads its fields from the settings, but only when it
    // is the popup in use and currently hidden.
    if (setup_ == setupWindow_ && setupWindow_ != nullptr && !setupWindow_->ShownChain()) setupWindow_->Refresh();
    if (setup_ == nullptr) return;
    setup_->Show(setup_->ShownChain() ? plat::win::SW_HIDE : plat::win::SW_SHOW);
}
