/*
 * Puts the virtual sound card's devices and an inner back end's devices into one numbering.
 * Devices lists the card's capture devices before the inner ones and its playback devices after
 * them. Resolve maps an id of that list to a card device or an inner id, and every open, format
 * query and mixer lookup goes through it, so the two must keep the same order.
 */
#include "platform/audio/VirtualCardBackend.h"

#include "platform/audio/AudioSystem.h"
#include "platform/audio/VirtualCardWire.h"

#include <cstring>

namespace plat::audio {
namespace {

WaveCaps CapsOf(const VirtualSoundCard::Device& device) {
    WaveCaps caps{};
    // caps is zeroed and at most size-1 bytes are copied, so the name stays terminated, cut short
    // when too long.
    std::strncpy(caps.name, device.name.c_str(), sizeof caps.name - 1);
    // Every card device reports this same native format.
    caps.nativeFormat = MakePcmFormat(vsc::kChannels, vsc::kBitsPerSample, vsc::kSampleRate);
    return caps;
}

// The card's device that carries the IF of the receiver the program holds, else its first.
std::uint32_t DefaultCapturePin(const std::vector<VirtualSoundCard::Device>& card) {
    const std::string held = DefaultCaptureReceiver();
    // With no receiver held, or none whose tag a pin carries below, pin 0 is the default.
    if (held.empty()) return 0;
    const std::uint32_t tag = vsc::ReceiverTag(held);
    for (std::size_t k = 0; k < card.size(); ++k)
        if (card[k].receiverTag == tag) return static_cast<std::uint32_t>(k);
    return 0;
}

} // namespace

VirtualCardBackend::Target VirtualCardBackend::Resolve(Direction direction, std::uint32_t id) {
    const auto card = VirtualSoundCard::Devices(direction);
    Target target;
    if (direction == Direction::Capture) {
        // The mapper becomes the held receiver's pin only when the card has devices; otherwise it
        // reaches the inner back end still as the mapper.
        if (id == kWaveMapper && !card.empty()) id = DefaultCapturePin(card);
        if (id != kWaveMapper && id < card.size()) {
            target.card = true;
            target.device = card[id];
        } else {
            // Inner capture ids follow the card's: with 2 pins, id 2 is inner 0 and id 4 is inner
            // 2.
            target.innerId = id == kWaveMapper ? id : id - static_cast<std::uint32_t>(card.size());
        }
        return target;
    }
    // Playback card ids follow the inner devices: with 3 inner devices and 2 pins, ids 3 and 4 are
    // pins 0 and 1. The mapper stays with the inner back end, so the default playback device is an
    // inner one.
    const std::uint32_t inner = static_cast<std::uint32_t>(inner_->Devices(direction).size());
    if (id != kWaveMapper && id >= inner && id - inner < card.size()) {
        target.card = true;
        target.device = card[id - inner];
    } else {
        // Ids past both lists reach the inner back end unchanged, for it to judge.
        target.innerId = id;
    }
    return target;
}

std::vector<WaveCaps> VirtualCardBackend::Devices(Direction direction) {
    std::vector<WaveCaps> list;
    const auto card = VirtualSoundCard::Devices(direction);
    if (direction == Direction::Capture)
        for (const auto& d : card) list.push_back(CapsOf(d));
    for (const auto& caps : inner_->Devices(direction)) list.push_back(caps);
    if (direction == Direction::Playback)
        for (const auto& d : card) list.push_back(CapsOf(d));
    return list;
}

Result VirtualCardBackend::OpenCapture(std::uint32_t id, const WaveFormat& format, bool queryOnly,
                                       std::unique_ptr<CaptureStream>& stream) {
    const Target t = Resolve(Direction::Capture, id);
    return t.card ? VirtualSoundCard::OpenCapture(t.device, format, queryOnly, stream)
                  : inner_->OpenCapture(t.innerId, format, queryOnly, stream);
}

Result VirtualCardBackend::OpenPlayback(std::uint32_t id, const WaveFormat& format, bool queryOnly,
                                        std::unique_ptr<PlaybackStream>& stream) {
    const Target t = Resolve(Direction::Playback, id);
    return t.card ? VirtualSoundCard::OpenPlayback(t.device, format, queryOnly, stream)
                  : inner_->OpenPlayback(t.innerId, format, queryOnly, stream);
}

Result VirtualCardBackend::QueryFormat(Direction direction, std::uint32_t id, void* record, std::size_t length) {
    const Target t = Resolve(direction, id);
    return t.card ? VirtualSoundCard::QueryFormat(t.device, record, length)
                  : inner_->QueryFormat(direction, t.innerId, record, length);
}

long VirtualCardBackend::MixerOfWaveIn(std::uint32_t waveInId) {
    // The card has no mixer of its own.
    const Target t = Resolve(Direction::Capture, waveInId);
    // A pin answers -1; an inner id gets the inner back end's answer, matching the mixers that
    // Mixers passes on from it.
    return t.card ? -1 : inner_->MixerOfWaveIn(t.innerId);
}

} // namespace plat::audio
