/*
 * Holds the process-wide sound back end and the windows that get device-change notices.
 * ChosenBackend builds the back end once from the environment, unless a ScopedAudioBackend has
 * installed one. ActiveAudioBackend wraps it in a fresh VirtualCardBackend on each call, and the
 * device queries below go through that wrapper, so their ids also count the virtual card's
 * devices. Back ends call BroadcastDeviceChange, which posts to a copy of the registered windows.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AlsaAudioBackend.h"
#include "platform/audio/FileAudioBackend.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/audio/VirtualCardBackend.h"
#include "platform/win/MessageApi.h"
#include "platform/win/Messages.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace plat::audio {
namespace {

// g_mutex guards the state below and is never held while a back end runs: back ends announce
// devices through BroadcastDeviceChange, which takes it. g_choosing makes the first users wait
// for the one back end chosen from the environment.
std::mutex g_mutex;
std::mutex g_choosing;
std::shared_ptr<AudioBackend> g_backend;
std::map<std::uint32_t, win::Hwnd> g_listeners;
std::uint32_t g_nextHandle = 1;
std::string g_captureReceiver;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

} // namespace

std::shared_ptr<AudioBackend> MakeBackendFromEnvironment() {
    // Env gives "" for an unset variable, so an unset, "alsa" or unknown value falls through to
    // the ALSA back end.
    const std::string kind = Env("LXQ745_AUDIO");
    if (kind == "null") return std::make_shared<NullAudioBackend>();
    if (kind == "file") {
        // Pacing is real time only when the variable is exactly "1".
        auto file = std::make_shared<FileAudioBackend>(Env("LXQ745_AUDIO_PACED") == "1"
                                                           ? FileAudioBackend::Pacing::RealTime
                                                           : FileAudioBackend::Pacing::Offline);
        // An empty or unset path adds no device in that direction.
        if (const std::string in = Env("LXQ745_AUDIO_IN"); !in.empty())
            file->AddDevice(Direction::Capture, "File input", in);
        if (const std::string out = Env("LXQ745_AUDIO_OUT"); !out.empty())
            file->AddDevice(Direction::Playback, "File output", out);
        return file;
    }
    return std::make_shared<AlsaAudioBackend>();
}

std::uint32_t DeviceCountOf(Direction direction) {
    return static_cast<std::uint32_t>(ActiveAudioBackend()->Devices(direction).size());
}

Result DeviceCapsOf(Direction direction, std::uint32_t id, WaveCaps& caps) {
    const auto devices = ActiveAudioBackend()->Devices(direction);
    if (id == kWaveMapper) id = 0;
    // An empty list fails even for kWaveMapper, since the mapper became 0 above.
    if (id >= devices.size()) return Result::BadDeviceId;
    caps = devices[id];
    return Result::NoError;
}

namespace {

std::shared_ptr<AudioBackend> ChosenBackend() {
    {
        std::lock_guard lock(g_mutex);
        if (g_backend) return g_backend;
    }
    // Checked again after taking g_choosing, so a thread that waited here gets the back end the
    // first thread stored and builds none of its own.
    std::lock_guard choosing(g_choosing);
    {
        std::lock_guard lock(g_mutex);
        if (g_backend) return g_backend;
    }
    // Built with g_mutex released, because FileAudioBackend::AddDevice calls
    // BroadcastDeviceChange, which locks it.
    auto backend = MakeBackendFromEnvironment();
    std::lock_guard lock(g_mutex);
    // A test may have installed its own meanwhile; it wins.
    if (!g_backend) g_backend = std::move(backend);
    return g_backend;
}

} // namespace

std::shared_ptr<AudioBackend> ActiveAudioBackend() {
    return std::make_shared<VirtualCardBackend>(ChosenBackend());
}

Result QueryFormatOf(Direction direction, std::uint32_t id, void* record, std::size_t length) {
    return ActiveAudioBackend()->QueryFormat(direction, id, record, length);
}

void SetDefaultCaptureReceiver(const std::string& path) {
    std::lock_guard lock(g_mutex);
    g_captureReceiver = path;
}

std::string DefaultCaptureReceiver() {
    std::lock_guard lock(g_mutex);
    return g_captureReceiver;
}

ScopedAudioBackend::ScopedAudioBackend(std::shared_ptr<AudioBackend> backend) {
    std::lock_guard lock(g_mutex);
    // Each scope restores what it replaced, so nested scopes must end in reverse order of
    // creation.
    previous_ = std::exchange(g_backend, std::move(backend));
}

ScopedAudioBackend::~ScopedAudioBackend() {
    std::lock_guard lock(g_mutex);
    g_backend = std::move(previous_);
}

std::uint32_t RegisterDeviceNotification(win::Hwnd window) {
    if (window == win::kNoWindow) return 0;
    std::lock_guard lock(g_mutex);
    const std::uint32_t handle = g_nextHandle++;
    g_listeners[handle] = window;
    return handle;
}

bool UnregisterDeviceNotification(std::uint32_t handle) {
    std::lock_guard lock(g_mutex);
    return g_listeners.erase(handle) != 0;
}

void BroadcastDeviceChange(std::uint32_t event) {
    std::map<std::uint32_t, win::Hwnd> listeners;
    {
        std::lock_guard lock(g_mutex);
        // The loop runs on the copy, so no lock is held while posting and changes to the
        // registrations meanwhile do not disturb it.
        listeners = g_listeners;
    }
    for (const auto& [handle, window] : listeners) {
        // Each registration gets two messages, the node change first; a window registered twice
        // gets both pairs.
        win::PostMessage(window, win::WM_DEVICECHANGE, kDeviceNodesChanged, 0);
        win::PostMessage(window, win::WM_DEVICECHANGE, event, 0);
    }
}

} // namespace plat::audio
