#pragma once
// RIFF WAVE files: a reader that finds the format and the sample data, and a writer that builds
// the file under a temporary name and puts it in place only when complete, so a crash while
// writing leaves any earlier file whole. The temporary file is itself a valid WAV at every second
// of audio, so a process that dies while recording still leaves what it heard playable, and the
// next recorder of that file keeps it.

#include "platform/audio/WaveTypes.h"

#include <cstdio>
#include <string>

namespace plat::audio {

#pragma pack(push, 1)
struct RiffChunkHeader {
    char id[4];
    std::uint32_t size;
};
// The start of a canonical PCM file: RIFF header, "WAVE", the format chunk, the data chunk header.
struct WavFileHeader {
    RiffChunkHeader riff;
    char wave[4];
    RiffChunkHeader fmt;
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint32_t samplesPerSec;
    std::uint32_t avgBytesPerSec;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
    RiffChunkHeader data;
};
#pragma pack(pop)
static_assert(sizeof(RiffChunkHeader) == 8);
static_assert(sizeof(WavFileHeader) == 44);
static_assert(offsetof(WavFileHeader, wave) == 8);
static_assert(offsetof(WavFileHeader, fmt) == 12);
static_assert(offsetof(WavFileHeader, formatTag) == 20);
static_assert(offsetof(WavFileHeader, channels) == 22);
static_assert(offsetof(WavFileHeader, samplesPerSec) == 24);
static_assert(offsetof(WavFileHeader, avgBytesPerSec) == 28);
static_assert(offsetof(WavFileHeader, blockAlign) == 32);
static_assert(offsetof(WavFileHeader, bitsPerSample) == 34);
static_assert(offsetof(WavFileHeader, data) == 36);

class WavReader {
public:
    WavReader() = default;
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    // False (with a reason in Error()) for a missing file, a file that is not PCM WAVE, or one
    // whose chunks run past its end.
    bool Open(const std::string& path);
    const WaveFormat& Format() const { return format_; }
    std::uint32_t DataBytes() const { return dataBytes_; }
    // Reads up to `bytes` sample bytes; fewer at the end of the data.
    std::uint32_t Read(void* data, std::uint32_t bytes);
    const std::string& Error() const { return error_; }

private:
    std::FILE* file_ = nullptr;
    WaveFormat format_{};
    std::uint32_t dataBytes_ = 0;
    std::uint32_t position_ = 0;
    std::string error_;
};

// A recording is made under "<file>.tmp" beside the file it becomes, held locked while its
// writer lives, and renamed into place by Close. So the name of a recording under way tells
// every other recorder that the file is in use, and a ".tmp" nobody holds is what a run that
// ended without closing (killed) left. Nothing is lost or replaced unsaid:
//  - a second recorder of a file in use records into the first free "<file>-2.wav",
//    "<file>-3.wav", ... instead, and says so (Notice(), and the debug output);
//  - a recording an ended run left is completed (its header made to cover what it holds) and
//    kept as "<file>.unfinished.wav" (or "-2", "-3", ...); the start says where.
class WavWriter {
public:
    WavWriter() = default;
    // Without Close the partial file is discarded.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, const WaveFormat& format);
    // Goes on with the file a writer of this format completed at `path`: what follows is added
    // after its audio. False (and nothing touched) when there is no such file, or another
    // recorder is at work on it.
    bool OpenToAppend(const std::string& path, const WaveFormat& format);
    bool Write(const void* data, std::uint32_t bytes);
    // Completes the header and puts the file in place. False when any step failed.
    bool Close();
    // The file this recording becomes: the one named, the end of its links, or where it went
    // instead because that one was in use.
    const std::string& Path() const { return path_; }
    // What the last Open has to tell the user (another recorder, a recording kept aside), in
    // sentences a message box shows as they are; empty when there was nothing to say.
    const std::string& Notice() const { return notice_; }

private:
    bool UpdateSizes();
    bool Start(const std::string& target, int fd, const WaveFormat& format);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string tempPath_;
    std::string notice_;
    WaveFormat format_{};
    std::uint32_t dataBytes_ = 0;
    std::uint32_t headerBytes_ = 0;  // the data size the header on disk gives
    bool failed_ = false;
};

} // namespace plat::audio
