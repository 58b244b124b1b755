/*
 * Binds the receiver library's extra exports on top of the base binding, then opens a receiver and
 * reads its serial, model kind, description and frequency range from the library's info record, or
 * uses fixed values when that record cannot be read. The RF-amp, FM-wide and second-IF setters
 * reach the library only once it is bound and a receiver is open, and they cache the last value it
 * accepted. CodecStart registers a static trampoline with this object as context, so the owner's
 * block callback runs on the library's codec thread. PathOf opens a receiver briefly to read its
 * device path and then closes it.
 */
#include "demod/audio/RC_ReceiverApi.h"

#include <cstring>

namespace {

// The short information record as the library fills it.
constexpr std::uint32_t kInfoSize = 42;
// Byte offsets into the info record: 8 serial characters, a 6-character model prefix matched
// against kModels, and the two range fields, copied with memcpy so that no alignment is needed at
// those offsets.
constexpr std::size_t kInfoSerial = 4;
constexpr std::size_t kInfoModel = 13;
constexpr std::size_t kInfoLowest = 22;
constexpr std::size_t kInfoHighest = 30;

struct ModelKind {
    const char* prefix;
    std::int32_t kind;
    const char* description;
};
constexpr ModelKind kModels[] = {
    {"Q7PCIv", RC_Receiver::kKindPci, "Talvenor Q745i"},
    {"Q7SERv", RC_Receiver::kKindSerial, "Talvenor Q745e/Ser"},
    {"Q7USBv", RC_Receiver::kKindUsb, "Talvenor Q745e/USB"},
};

} // namespace

RC_ReceiverApi::RC_ReceiverApi() : RC_ReceiverApi(kLibraryName) {}

RC_ReceiverApi::RC_ReceiverApi(const char* libraryName) {
    LoadLibrary(libraryName);
    Bind();
}

RC_ReceiverApi::~RC_ReceiverApi() { Close(); }

// When the base binding fails, none of the extra exports is bound. Each caller checks its own
// pointer before use.
int RC_ReceiverApi::Bind() {
    if (RC_ReceiverApiBase::Bind() == 0) return 0;
    BindName(pCodecRead, "CodecRead");
    BindName(pCodecSetGain, "CodecSetGain");
    BindName(pCodecStart, "CodecStart");
    BindName(pCodecStop, "CodecStop");
    BindName(pQ7InvertSpectrum, "Q7InvertSpectrum");
    BindName(pIsSpectrumInverted, "IsSpectrumInverted");
    BindName(pSetFMW, "SetFMW");
    BindName(pSetIF2Frequency, "SetIF2Frequency");
    BindName(pSetRFAmp, "SetRFAmp");
    BindName(pQ7GetPath, "Q7GetPath");
    return 1;
}

std::string RC_ReceiverApi::PathOf(const char* serial) {
    if (pQ7Open == nullptr || pQ7GetPath == nullptr || pCloseRadioDevice == nullptr) return {};
    // A receiver this process holds already counts one more open for the question, no more.
    const std::int32_t index = pQ7Open(serial);
    // Index 0 means the open failed, so there is nothing to close.
    if (index == 0) return {};
    char path[kPathSize] = {};
    const bool got = pQ7GetPath(index, path, sizeof path) != 0;
    // The close runs whether or not the path was read, so the question never leaves the receiver
    // open.
    pCloseRadioDevice(index);
    return got ? std::string(path) : std::string();
}

void RC_ReceiverApi::SetRfAmp(std::int32_t value) { SetCached(pSetRFAmp, rfAmp_, value); }
void RC_ReceiverApi::SetFMW(std::int32_t value) {
    SetCached(pSetFMW, fmWide_, value);
    // A set that failed may still be carried out by a receiver that wakes after its time-out: the
    // switch is not known then, and the next set goes to the library whatever it asks for.
    if (fmWide_ != value) fmWide_ = kFmWideUnknown;
}

void RC_ReceiverApi::SetIF2Frequency(std::int64_t hz) {
    if (handle_ == 0 || pSetIF2Frequency == nullptr || hz == if2Frequency_) return;
    // Only the low 32 bits go to the library. For example, 5,000,000,000 Hz is sent as
    // 705,032,704. The full value is cached only when the call succeeds, so a repeated value makes
    // no call.
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(hz)));
    if (pSetIF2Frequency(handle_, low) != 0) if2Frequency_ = hz;
}

int RC_ReceiverApi::Open(const char* serial) {
    if (OpenCommon(serial) == 0) return 0;
    unsigned char info[kInfoSize] = {};
    // The record's size goes into its first four bytes, in host byte order, before the call.
    std::memcpy(info, &kInfoSize, sizeof kInfoSize);
    if (pQ7GetInfo != nullptr && pQ7GetInfo(handle_, info) != 0) {
        char text[9];
        std::memcpy(text, info + kInfoSerial, 8);
        text[8] = '\0';
        serial_.Assign(text);
        for (const ModelKind& m : kModels) {
            // The first matching prefix sets kind and description. With no match, both keep their
            // earlier values.
            if (std::memcmp(info + kInfoModel, m.prefix, 6) == 0) {
                kind_ = m.kind;
                description_.Assign(m.description);
                break;
            }
        }
        std::memcpy(&lowest_, info + kInfoLowest, sizeof lowest_);
        std::memcpy(&highest_, info + kInfoHighest, sizeof highest_);
        return 1;
    }
    // Fallback when the info record is unavailable: the serial passed in, the PCI kind, and a
    // range of 9 kHz to 30 MHz. The open still succeeds.
    serial_.Assign(serial);
    kind_ = kKindPci;
    description_.Assign("Talvenor Q745");
    lowest_ = 9'000;
    highest_ = 30'000'000;
    return 1;
}

void RC_ReceiverApi::BlockTrampoline(void* context) {
    auto* self = static_cast<RC_ReceiverApi*>(context);
    // With no callback set, each block notification does nothing.
    if (self->codecCallback_ != nullptr) self->codecCallback_(self->codecUser_, self);
}

int RC_ReceiverApi::CodecStart() {
    if (handle_ == 0 || pCodecStart == nullptr) return 0;
    return pCodecStart(handle_, &RC_ReceiverApi::BlockTrampoline, this);
}

std::uint32_t RC_ReceiverApi::CodecRead(void* buffer, std::uint32_t length) {
    if (handle_ == 0 || pCodecRead == nullptr) return 0;
    const std::uint64_t got = pCodecRead(handle_, buffer, length);
    // The library never copies more than asked; a larger answer is not believed.
    return got > length ? length : static_cast<std::uint32_t>(got);
}

int RC_ReceiverApi::CodecStop() {
    if (handle_ == 0 || pCodecStop == nullptr) return 0;
    return pCodecStop(handle_);
}
