#pragma once
// RIFF WAVE files: a reader that finds the format and the sample data, and a writer that builds
// the file under a temporary name and puts it in place only when complete, so a crash while
// writing leaves any earlier file whole. The temporary file is itself a valid WAV at every second
// of audio, so a process that dies while recording still leaves what it heard playable, and the
// next recorder of that file keeps it.

#include "platform/audio/WaveTypes.h"

#include <cstdio>
#include <memory>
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

    // False (with a reason in Error()) for a missing file, anything but a plain file (never
    // waited on), a file that is not PCM WAVE, or one whose chunks run past its end.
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

// What a recording's trouble with its disk is, carried from one writer of the recording to the
// next: the demodulator starts again at every wake with a new writer, and a disk that refuses goes
// on refusing across them. An episode of trouble, from a refusal until the recording has gone on
// untroubled for a minute, is told in a message once; the rest of it goes to the debug output.
// The audio lost is counted from the refusal, and the next-part names found taken are not tried
// again.
// One writer at a time uses it: the one of the device's open stream, which the next stream's
// writer follows only once the earlier one is closed.
struct RecordingEpisode {
    bool told = false;              // this episode's first news was told
    bool waiting = false;           // the recording waits for a part the disk takes
    std::uint64_t lostBytes = 0;    // lost since the recording began to wait
    std::uint64_t quietBytes = 0;   // kept since the last refusal
    std::string partsBeside;        // the file the numbered parts below go beside
    int nextNumber = 2;             // the lowest "-<n>" not found taken
    bool namesUsedUp = false;       // every "-<n>" was found taken (said once)
    std::uint64_t searchPause = 0;  // bytes of audio to let pass before looking again
};

// A recording is made under "<file>.tmp" beside the file it becomes, held locked while its
// writer lives, and renamed into place by Close. The temporary is claimed as NameClaim.h says, on
// every file system a user records to (FAT and exFAT too): so every "<file>.tmp" another recorder
// can find is held while its writer lives, and one nobody holds is what a run that ended without
// closing (killed) left.
// Nothing is lost or replaced unsaid:
//  - a second recorder of a file in use records into the first free "<file>-2.wav",
//    "<file>-3.wav", ... instead, and says so (Notice(), and the debug output);
//  - a recording an ended run left is completed (its header made to cover what it holds) and
//    kept as "<file>.unfinished.wav" (or "-2", "-3", ...); the start says where;
//  - a write the disk refuses (full, or a size limit) completes the file with what reached the
//    disk and keeps it; the recording goes on into the next free numbered file beside the one
//    first named at once, or as soon as a write succeeds again (under a size limit each part
//    holds what the limit lets it, and nothing is lost);
//  - a file that reaches the largest size a WAV file has is completed, and the recording goes on
//    into the next free numbered file.
// Each part the recording goes on in is said in the debug output, and in Notice() unless it is
// part of an episode of trouble already told (see RecordingEpisode).
//
// One thread owns a writer (the sound device's stream); nothing in it is shared.
class WavWriter {
public:
    // The most data a file holds: its sizes are 32-bit.
    static constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFu - sizeof(WavFileHeader);
    // `maxDataBytes` lower than the format's limit stands for a file system's size limit.
    // `episode`: the trouble of the recording this writer goes on with (none: its own).
    explicit WavWriter(std::uint64_t maxDataBytes = kMaxDataBytes, std::shared_ptr<RecordingEpisode> episode = {});
    // Without Close the part being written is discarded.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, const WaveFormat& format);
    // Goes on with the file a writer of this format completed at `path`: what follows is added
    // after its audio. False (and nothing touched) when there is no such file, or another
    // program holds it. Further parts go beside `partsBeside` (default: `path`).
    bool OpenToAppend(const std::string& path, const WaveFormat& format, const std::string& partsBeside = {});
    // Goes on with a recording of this run that went into `recorded`: appended to it when it can
    // be, else (another format now, or the file held or gone) into the next free numbered file
    // beside `named`, never over the earlier part, made with the first audio written (a stream
    // closed before any leaves no empty part); the notice says why and where.
    bool Continue(const std::string& recorded, const std::string& named, const WaveFormat& format);
    // True when the bytes are kept; false when they are lost (the disk refuses them; the notice
    // says so once, and again when the recording goes on).
    bool Write(const void* data, std::uint32_t bytes);
    // Completes the header and puts the file in place. False when any step failed or any audio
    // of this recording was lost.
    bool Close();
    // The file this recording goes into now: the one named, the end of its links, or where it
    // went instead because that one was in use, or its latest part.
    const std::string& Path() const { return path_; }
    // What there was to tell the user since Open (another recorder, a recording kept aside, a
    // file completed early and where the recording goes on), in sentences a message box shows
    // as they are; empty when there was nothing to say.
    const std::string& Notice() const { return notice_; }
    // The notice, which then starts afresh.
    std::string TakeNotice();

private:
    bool Start(const std::string& target, int fd, std::uint32_t dataBytes);
    void FitLimitToFrames();
    bool StartNextPart(const void* first, std::uint32_t bytes);
    bool GoOnInNextPart(const void* first, std::uint32_t bytes, const std::string& refused);
    void WaitForRoom(std::uint32_t lost, const std::string& refused);
    bool FinishPart();
    std::string KeepWhatReachedTheDisk(int error);
    void NoteKept(std::uint32_t bytes);
    void Tell(const std::string& text);
    void TellTrouble(const std::string& text);
    bool UpdateSizes();
    std::string Seconds(std::uint64_t bytes) const;

    int fd_ = -1;                   // the part being written; -1 between parts or when closed
    bool open_ = false;             // from Open to Close
    std::string base_;              // numbered parts go beside this file
    std::string path_;
    std::string tempPath_;
    std::string notice_;
    WaveFormat format_{};
    std::uint64_t maxData_;
    std::uint32_t dataBytes_ = 0;
    std::uint32_t headerBytes_ = 0;  // the data size the header on disk gives
    bool lost_ = false;              // audio of this recording was lost
    int partError_ = 0;              // why the disk refused the last next part; 0: no free name yet
    std::string goingOnBecause_;     // why the recording goes on in a new part, told when it is made
    std::shared_ptr<RecordingEpisode> episode_;
};

} // namespace plat::audio
