#pragma once
// What this process keeps for one receiver slot beside the shared table: the device lock that
// serialises its requests, the codec lock, the open device, and the block scan's thread and step
// event. None of it is visible to other processes.

#include "api/DeviceProvider.h"
#include "api/Lxq745Api.h"
#include "api/SlotField.h"
#include "platform/sys/Event.h"
#include "platform/sys/RecursiveMutex.h"
#include "platform/sys/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace lxq::api {

struct LocalRadio {
    // Whether this process has the slot open: the table's open count and owner, mirrored under
    // the exclusion mutex for lookups, which must not take that mutex (the scan thread looks up
    // while holding the device lock, and the device-change thread holds the mutex while it joins
    // the scan thread).
    std::atomic<bool> held{false};
    // The slot's disconnected mark for this process's open receiver, mirrored where it is written,
    // for the connection query that never waits for the device lock.
    std::atomic<bool> unplugged{false};
    // The slot's last measured level (tenths of dBm), mirrored where it is written under the
    // device lock, for the last-level queries that never wait for that lock.
    std::atomic<std::int32_t> lastLevel{0};
    // Makes the slot's lock-free fields whole for the readers that do not take the device lock:
    // every store to them while this process has the slot open is a write section of it, taken
    // under the device lock.
    SlotSeqlock seqlock;
    // Whether the receiver's mixing mirrors its audio spectrum (1) or not (0), as it last
    // answered: read at the open, and kept by the thread that changed the frequency, the second
    // IF or FM-wide (device lock held) from that request's answer (its mixing word), or read
    // after it when the answer carries none. The audio thread's spectrum inversion reads it here
    // and never asks the receiver.
    std::atomic<std::int32_t> spectrumInverted{0};
    // Set when a request to the open receiver went unanswered for the whole request time-out, and
    // cleared by the next answer that comes: every thread of the process sees a receiver that
    // stopped answering as gone from its first time-out, also while another request holds the
    // device lock. Only a time-out sets it, so a slow receiver that still answers never reads
    // as gone.
    std::atomic<bool> notAnswering{false};
    // The cached settings (the setting bits of SettingTable.h, and the EEPROM image) whose set
    // request went unanswered: the receiver may have taken the value as it woke, so the cache no
    // longer says what it holds. The one form of "not known": the cached field keeps the value
    // the receiver last held for certain.
    // Written under the device lock; read without it by a set export that would skip an
    // unchanged value, which sends it instead while the setting is marked here.
    std::atomic<std::uint32_t> unknownSettings{0};
    // The cached settings that hold what the receiver runs on while it keeps what a set of them
    // changes aside (read back as FM-wide went on, or found so at the open): an equal set is
    // sent all the same. A set taken makes the cache what the receiver keeps again. Written
    // under the device lock; read without it as unknownSettings is.
    std::atomic<std::uint32_t> setsGoAside{0};
    // The last request that went unanswered for the whole time-out (the link's id for it; 0:
    // none), and the request among them whose outcome the cache waits for: which settings, and
    // whether the setting is to be read whatever the outcome (the request was itself a read of
    // it, after a set that ran). The host was asked to cancel the request; its late answer
    // tells whether it ran. Under the device lock.
    std::uint32_t unansweredRequest = 0;
    struct LateSet {
        std::uint32_t request = 0; // 0: none
        std::uint32_t setting = 0;
        bool readAnyway = false;
    } lateSet;
    // Set (under the exclusion mutex) while this process opens or reconnects the slot's device
    // outside that mutex; a removal meanwhile is noted for the opener to act on.
    bool opening = false;
    bool removedWhileOpening = false;

    // Serialises the requests and guards the slot's cached fields, which the device-change thread
    // rewrites under it.
    plat::sys::RecursiveMutex deviceLock;
    plat::sys::RecursiveMutex codecLock;
    std::unique_ptr<DeviceLink> link;

    // Block scan: the step event is set while the scan may run and reset to pause it; clearing
    // scanActive is the stop request that the scan thread checks at every step.
    std::unique_ptr<plat::sys::Event> scanStep;
    plat::sys::Thread scanThread;
    std::atomic<bool> scanActive{false};

    // Codec stream: marked while streaming, and kept marked across a removal for the restart.
    bool codecStreaming = false;
    LXQ_CODEC_CALLBACK codecCallback = nullptr;
    void* codecContext = nullptr;
    // Ends this process's side of the stream (callback thread, event, mapped ring).
    std::function<void()> codecRelease;
    // Starts the stream again with the same callback and context; set while streaming, and run
    // when the receiver returns after a removal cut its stream.
    std::function<void()> codecRestart;
    bool codecRestartDue = false;

    // Requests the scan to stop, wakes it if paused and waits for its thread. Must not be called
    // while holding the device lock, which the scan thread takes for every step.
    void StopScan() {
        scanActive.store(false);
        if (scanStep) scanStep->Set();
        scanThread.Join();
    }
};

} // namespace lxq::api
