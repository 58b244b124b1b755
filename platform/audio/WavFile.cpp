#include "platform/audio/WavFile.h"

#include "platform/sys/AtomicFile.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/NameClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace plat::audio {
namespace {

bool IdIs(const char (&id)[4], const char* expected) { return std::memcmp(id, expected, 4) == 0; }

WavFileHeader HeaderFor(const WaveFormat& format, std::uint32_t dataBytes) {
    WavFileHeader h{};
    std::memcpy(h.riff.id, "RIFF", 4);
    h.riff.size = static_cast<std::uint32_t>(sizeof h - 8 + dataBytes);
    std::memcpy(h.wave, "WAVE", 4);
    std::memcpy(h.fmt.id, "fmt ", 4);
    h.fmt.size = 16;
    h.formatTag = kFormatPcm;
    h.channels = format.channels;
    h.samplesPerSec = format.samplesPerSec;
    h.avgBytesPerSec = format.avgBytesPerSec;
    h.blockAlign = format.blockAlign;
    h.bitsPerSample = format.bitsPerSample;
    std::memcpy(h.data.id, "data", 4);
    h.data.size = dataBytes;
    return h;
}

// The file a recording of `path` replaces, the end of its links; nothing (with the reason in the
// debug output) when that is no plain file to replace. `told`, when given, then says it as the
// user reads it in a box: the reason, and that nothing is recorded.
std::optional<std::string> RecordingTarget(const std::string& path, std::string* told = nullptr) {
    plat::sys::ReplaceTarget target = plat::sys::TargetToReplace(path);
    if (target.refusal.empty()) return std::move(target.path);
    plat::sys::OutputDebugText(target.refusal);
    if (told != nullptr) {
        constexpr std::string_view kNotSaved = "; not saved";
        std::string reason = target.refusal;
        if (reason.size() >= kNotSaved.size() && reason.compare(reason.size() - kNotSaved.size(), kNotSaved.size(), kNotSaved) == 0)
            reason.resize(reason.size() - kNotSaved.size());
        *told = reason + ".\nNothing is recorded.";
    }
    return std::nullopt;
}

// "<stem><tag>[-n]<extension>": the name a recording takes instead of the one named.
std::string NumberedName(const std::string& target, const std::string& tag, int n) {
    const auto slash = target.rfind('/');
    const auto dot = target.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExtension ? target.substr(0, dot) : target;
    const std::string extension = hasExtension ? target.substr(dot) : ".wav";
    return stem + tag + (n > 1 ? "-" + std::to_string(n) : std::string()) + extension;
}

// "<stem>-<n><extension>": how the user is told where the parts of a recording go.
std::string PartPattern(const std::string& target) {
    const std::string second = NumberedName(target, "", 2);
    const auto at = second.rfind("-2");
    return second.substr(0, at) + "-<n>" + second.substr(at + 2);
}

// Gives the recording of `target` the name `to` unless something stands there, under the claim
// of `target`'s names.
bool MoveUnderClaim(const std::string& target, const std::string& to) {
    const plat::sys::NameClaim claiming(target);
    return plat::sys::MoveWithoutReplacing(target, to);
}

// Writes the two sizes of the header `h` into the file. Through an open of the file of their own:
// FAT through FUSE (fusefat) puts a write that goes back to the start of a file on a descriptor
// that wrote further on at another place than the one asked (over the audio); a fresh open
// writes where it is asked.
bool WriteSizes(int fd, const WavFileHeader& h) {
    const std::uint32_t riffSize = h.riff.size, dataSize = h.data.size;
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const int own = ::open(self, O_WRONLY | O_CLOEXEC);
    const int to = own >= 0 ? own : fd;
    const bool written = ::pwrite(to, &riffSize, 4, offsetof(WavFileHeader, riff) + offsetof(RiffChunkHeader, size)) == 4 &&
                         ::pwrite(to, &dataSize, 4, offsetof(WavFileHeader, data) + offsetof(RiffChunkHeader, size)) == 4;
    if (own >= 0) ::close(own);
    return written;
}

// Makes the header of a recording a killed run left cover the whole seconds it holds, when the
// header is the one this writer writes.
void CompleteHeader(int fd) {
    WavFileHeader h{};
    struct stat info {};
    if (::pread(fd, &h, sizeof h, 0) != static_cast<ssize_t>(sizeof h) || ::fstat(fd, &info) != 0) return;
    if (!IdIs(h.riff.id, "RIFF") || !IdIs(h.wave, "WAVE") || !IdIs(h.fmt.id, "fmt ") || h.fmt.size != 16 ||
        !IdIs(h.data.id, "data") || h.blockAlign == 0)
        return;
    std::uint64_t data = static_cast<std::uint64_t>(info.st_size) - sizeof h;
    if (data > 0xFFFFFFFFu - sizeof h) data = 0xFFFFFFFFu - sizeof h;
    data -= data % h.blockAlign;
    const WavFileHeader complete = HeaderFor(
        WaveFormat{h.formatTag, h.channels, h.samplesPerSec, h.avgBytesPerSec, h.blockAlign, h.bitsPerSample, 0},
        static_cast<std::uint32_t>(data));
    if (WriteSizes(fd, complete)) ::fsync(fd);
}

// Keeps what a recording left under `temporary` as the first free "<target>.unfinished" name;
// that name, or empty when none could be had. The caller holds the NameClaim of `target`.
std::string KeepAside(const std::string& temporary, const std::string& target) {
    for (int n = 1; n < 100; ++n) {
        const std::string aside = NumberedName(target, ".unfinished", n);
        if (plat::sys::MoveWithoutReplacing(temporary, aside)) return aside;
        if (errno != EEXIST) break;
    }
    return {};
}

// The same, taking the claim of `target`'s names (for a part that cannot be put in place).
std::string KeepAsideUnderClaim(const std::string& temporary, const std::string& target) {
    const plat::sys::NameClaim claiming(target);
    return KeepAside(temporary, target);
}

// Cuts the file after `bytes`, when it holds more: FAT through FUSE refuses (EPERM) a cut to the
// size the file has.
bool CutAfter(int fd, std::uint64_t bytes) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) <= bytes) return true;
    return ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
}

// Writes at `offset` until all is written or the file takes no more; the bytes written.
std::size_t WriteAt(int fd, const void* data, std::size_t bytes, std::uint64_t offset) {
    const char* at = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pwrite(fd, at + done, bytes - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

struct Claim {
    int fd = -1;
    int error = 0;       // why the file could not be made or written (the disk refused it)
    std::string why;     // why the name cannot be had (held by another recorder, no plain file)
};

// The temporary of a recording of `target`, made anew holding `first` and locked before it has
// its name; a failure says why. A temporary another recorder holds is passed over. One nobody
// holds is what an ended run left: it is completed and kept aside, and `notice` says where.
Claim ClaimRecording(const std::string& target, const void* first, std::size_t bytes, std::string& notice) {
    Claim claim;
    const std::string temporary = target + ".tmp";
    // Every claimer of the name, and every look at what stands there, under the one claim: a
    // file system that makes no file without a name shows the new file before it is held.
    const plat::sys::NameClaim claiming(target);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = plat::sys::MakeHeldFile(temporary, first, bytes);
        if (fd >= 0) {
            claim.fd = fd;
            return claim;
        }
        const int error = errno;
        if (error != EEXIST) {
            claim.error = error;
            claim.why = "Cannot make " + temporary + ": " + plat::sys::MakeErrorText(temporary.c_str(), error) + ".";
            return claim;
        }
        // Looked at before it is opened, and opened without waiting or following a link.
        struct stat info {};
        if (::lstat(temporary.c_str(), &info) != 0) continue;  // gone meanwhile
        errno = 0;
        struct stat opened {};
        const int held = S_ISREG(info.st_mode) ? plat::sys::OpenPlainFile(temporary.c_str(), O_RDWR, 0, &opened) : -1;
        if (held < 0) {
            if (errno == ENOENT) continue;
            claim.why = temporary + " is " + (S_ISREG(info.st_mode) ? "not to be opened" : "no plain file") +
                        "; it is left as it is.";
            return claim;
        }
        if (::flock(held, LOCK_EX | LOCK_NB) != 0) {
            ::close(held);
            claim.why = target + " is being recorded by another program.";
            return claim;
        }
        // Its writer may have completed it and let it go between the open and the lock: only
        // the file that still has the name is an ended run's.
        struct stat now {};
        if (::lstat(temporary.c_str(), &now) != 0 || now.st_ino != opened.st_ino || now.st_dev != opened.st_dev) {
            ::close(held);
            continue;
        }
        CompleteHeader(held);
        const std::string aside = KeepAside(temporary, target);
        ::close(held);
        if (aside.empty()) {
            claim.why = temporary + " holds a recording of an ended run that could not be kept aside; it is left as it is.";
            return claim;
        }
        notice += temporary + " held a recording of a run that ended before completing it.\nIt is kept as " + aside + ".\n";
    }
    claim.why = "Cannot make " + temporary + ": it keeps coming back.";
    return claim;
}

} // namespace

WavReader::~WavReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool WavReader::Open(const std::string& path) {
    // Only a plain file is read, and the open never waits: a named pipe or a device at the name
    // would hold the reader (and every listing of the sound devices) or feed it without end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || (file_ = ::fdopen(fd, "rb")) == nullptr) {
        if (fd >= 0) ::close(fd);
        error_ = fd < 0 ? "cannot open " + path : path + " is no plain file";
        return false;
    }
    RiffChunkHeader riff{};
    char wave[4];
    if (std::fread(&riff, sizeof riff, 1, file_) != 1 || !IdIs(riff.id, "RIFF") ||
        std::fread(wave, 4, 1, file_) != 1 || !IdIs(wave, "WAVE")) {
        error_ = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    for (;;) {
        RiffChunkHeader chunk{};
        if (std::fread(&chunk, sizeof chunk, 1, file_) != 1) {
            error_ = "no data chunk";
            return false;
        }
        if (IdIs(chunk.id, "fmt ")) {
            if (chunk.size < 16) {
                error_ = "format chunk too short";
                return false;
            }
            WaveFormat f{};
            if (std::fread(&f, 16, 1, file_) != 1) {
                error_ = "format chunk cut short";
                return false;
            }
            f.extraSize = 0;
            format_ = f;
            haveFormat = true;
            // Chunks are padded to even sizes.
            const long rest = static_cast<long>(chunk.size - 16 + (chunk.size & 1u));
            if (rest > 0 && std::fseek(file_, rest, SEEK_CUR) != 0) return false;
        } else if (IdIs(chunk.id, "data")) {
            if (!haveFormat) {
                error_ = "data before format";
                return false;
            }
            if (format_.formatTag != kFormatPcm || format_.blockAlign == 0 ||
                (format_.bitsPerSample != 8 && format_.bitsPerSample != 16)) {
                error_ = "not 8- or 16-bit PCM";
                return false;
            }
            // A header that claims more than the file holds is trusted only as far as the file
            // goes; Read stops at the real end.
            dataBytes_ = chunk.size - chunk.size % format_.blockAlign;
            return true;
        } else {
            const long skip = static_cast<long>(chunk.size) + static_cast<long>(chunk.size & 1u);
            if (std::fseek(file_, skip, SEEK_CUR) != 0) {
                error_ = "chunk runs past the end";
                return false;
            }
        }
    }
}

std::uint32_t WavReader::Read(void* data, std::uint32_t bytes) {
    if (file_ == nullptr) return 0;
    const std::uint32_t left = dataBytes_ - position_;
    if (bytes > left) bytes = left;
    const auto got = static_cast<std::uint32_t>(std::fread(data, 1, bytes, file_));
    position_ += got;
    if (got < bytes) dataBytes_ = position_; // the file was shorter than its header said
    return got;
}

namespace {

// The highest number a part of a recording takes.
constexpr int kLastPartNumber = 9999;
// How many names one write may look at for the next part, and how many of them it may try to claim
// (each claim makes a file): a small share of a block of audio (20 ms and more; a look takes a
// microsecond or two, a claim some tens), so that a folder full of taken names never holds the
// sound card up. The looking goes on at the next write. Counted, not timed: a write that the
// machine's load holds up still looks as far.
constexpr int kNamesLookedAtPerWrite = 128;
constexpr int kClaimsPerWrite = 4;
// Once every name was found taken, the audio to let pass before looking again from the first.
constexpr std::uint64_t kSecondsBeforeLookingAgain = 10;
// The audio kept without a refusal that ends an episode of trouble.
constexpr std::uint64_t kQuietSecondsEndingTrouble = 60;

} // namespace

WavWriter::WavWriter(std::uint64_t maxDataBytes, std::shared_ptr<RecordingEpisode> episode)
    : maxData_(std::min(maxDataBytes, kMaxDataBytes)),
      episode_(episode ? std::move(episode) : std::make_shared<RecordingEpisode>()) {}

WavWriter::~WavWriter() {
    if (fd_ >= 0) {
        ::unlink(tempPath_.c_str());
        ::close(fd_);
    }
}

std::string WavWriter::TakeNotice() {
    std::string notice = std::move(notice_);
    notice_.clear();
    return notice;
}

void WavWriter::Tell(const std::string& text) {
    plat::sys::OutputDebugText(text);
    if (!notice_.empty()) notice_ += "\n";
    notice_ += text;
}

// Trouble with the disk is told once an episode: its first news; the rest goes to the debug
// output only, so that a disk that stays full, or fills again and again, stacks no messages.
void WavWriter::TellTrouble(const std::string& text) {
    RecordingEpisode& episode = *episode_;
    episode.quietBytes = 0;
    if (episode.told) {
        plat::sys::OutputDebugText(text);
        return;
    }
    episode.told = true;
    Tell(text);
}

// Audio kept: a minute of it without a refusal ends the episode of trouble.
void WavWriter::NoteKept(std::uint32_t bytes) {
    RecordingEpisode& episode = *episode_;
    if (!episode.told || episode.waiting) return;
    episode.quietBytes += bytes;
    if (episode.quietBytes >= kQuietSecondsEndingTrouble * std::max<std::uint32_t>(format_.avgBytesPerSec, 1)) {
        episode.told = false;
        episode.quietBytes = 0;
    }
}

// To the nearest tenth of a second.
std::string WavWriter::Seconds(std::uint64_t bytes) const {
    const std::uint64_t rate = format_.avgBytesPerSec != 0 ? format_.avgBytesPerSec : 1;
    const std::uint64_t tenths = (bytes * 10 + rate / 2) / rate;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

bool WavWriter::Open(const std::string& path, const WaveFormat& format) {
    notice_.clear();
    const std::optional<std::string> target = RecordingTarget(path, &notice_);
    if (!target) return false;
    format_ = format;
    const WavFileHeader header = HeaderFor(format, 0);
    std::string said;
    Claim claim = ClaimRecording(*target, &header, sizeof header, said);
    std::string chosen = *target;
    // Another recorder's file is not taken: this recording goes to the first free name beside it.
    for (int n = 2; claim.fd < 0 && claim.error == 0 && n < 100; ++n) {
        chosen = NumberedName(*target, "", n);
        struct stat info {};
        if (::lstat(chosen.c_str(), &info) == 0) continue;
        const std::string why = claim.why;
        claim = ClaimRecording(chosen, &header, sizeof header, said);
        if (claim.fd >= 0) said += why + "\nThis recording goes to " + chosen + ".\n";
        else if (claim.error == 0) claim.why = why;
    }
    if (claim.fd < 0) said += claim.why + (claim.error != 0 ? "\nNothing is recorded.\n" : "\nThere is no free name beside it; nothing is recorded.\n");
    if (!said.empty()) {
        said.pop_back();
        // A disk that refuses the start at every wake is one trouble, told once.
        if (claim.fd < 0 && claim.error != 0) TellTrouble(said);
        else Tell(said);
    }
    if (claim.fd < 0) return false;
    base_ = *target;
    return Start(chosen, claim.fd, 0);
}

bool WavWriter::Start(const std::string& target, int fd, std::uint32_t dataBytes) {
    path_ = target;
    tempPath_ = target + ".tmp";
    fd_ = fd;
    open_ = true;
    dataBytes_ = headerBytes_ = dataBytes;
    FitLimitToFrames();
    return true;
}

// Whole sample frames, and at least one, or no file would ever take any.
void WavWriter::FitLimitToFrames() {
    const std::uint32_t frame = format_.blockAlign != 0 ? format_.blockAlign : 1;
    maxData_ = std::max<std::uint64_t>(maxData_ - maxData_ % frame, frame);
}

bool WavWriter::OpenToAppend(const std::string& path, const WaveFormat& format, const std::string& partsBeside) {
    notice_.clear();
    const std::optional<std::string> target = RecordingTarget(path);
    if (!target) return false;
    std::uint32_t existing = 0;
    {
        WavReader reader;
        if (!reader.Open(*target)) return false;
        const WaveFormat& f = reader.Format();
        if (f.formatTag != format.formatTag || f.channels != format.channels ||
            f.samplesPerSec != format.samplesPerSec || f.bitsPerSample != format.bitsPerSample)
            return false;
        existing = reader.DataBytes();
    }
    // Held before it takes the temporary's name, so that no other recorder takes it for the
    // recording of an ended run.
    const int fd = plat::sys::OpenPlainFile(target->c_str(), O_RDWR);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Only the header this writer writes is known to be followed directly by the data.
    WavFileHeader onDisk{};
    const WavFileHeader expected = HeaderFor(format, existing);
    const std::string temporary = *target + ".tmp";
    if (::pread(fd, &onDisk, sizeof onDisk, 0) != static_cast<ssize_t>(sizeof onDisk) ||
        std::memcmp(&onDisk, &expected, sizeof onDisk) != 0 || !MoveUnderClaim(*target, temporary)) {
        ::close(fd);
        return false;
    }
    format_ = format;
    base_ = partsBeside.empty() ? *target : partsBeside;
    return Start(*target, fd, existing);
}

bool WavWriter::Continue(const std::string& recorded, const std::string& named, const WaveFormat& format) {
    if (OpenToAppend(recorded, format, named)) return true;
    std::string why;
    {
        WavReader reader;
        if (!reader.Open(recorded)) {
            why = recorded + " is no longer there to be added to.";
        } else if (reader.Format().samplesPerSec != format.samplesPerSec || reader.Format().channels != format.channels ||
                   reader.Format().bitsPerSample != format.bitsPerSample) {
            why = recorded + " is kept as it is: the sound now comes as " + std::to_string(format.samplesPerSec) + " Hz, " +
                  std::to_string(format.bitsPerSample) + "-bit, " + std::to_string(format.channels) +
                  (format.channels == 1 ? " channel" : " channels") + ", not as it holds it.";
        } else {
            why = recorded + " cannot be added to now (another program holds it); it is kept as it is.";
        }
    }
    std::string refused;
    const std::optional<std::string> target = RecordingTarget(named, &refused);
    if (!target) {
        notice_ = why + "\n" + refused;
        return false;
    }
    format_ = format;
    base_ = *target;
    dataBytes_ = headerBytes_ = 0;
    FitLimitToFrames();
    // The part is made with the first audio: a stream closed before any (a wake cut short, a
    // format the card then refuses) leaves no empty file. Until then the recording's latest part
    // is the one recorded.
    path_ = recorded;
    goingOnBecause_ = why;
    open_ = true;
    return true;
}

// The next part of this recording: the first free "<base>-<n>.wav", made holding its header and
// `first`, so that a disk that is still full leaves no empty file behind. The looking starts at the
// lowest number not found taken (by this recording, across its writers) and looks at a bounded
// number of names at each write, going on at the next; once every name was found taken, that is said once and
// the looking starts again from the first after a while. False: no part yet, with the disk's
// refusal in partError_ (0 when no free name was found yet).
bool WavWriter::StartNextPart(const void* first, std::uint32_t bytes) {
    RecordingEpisode& episode = *episode_;
    partError_ = 0;
    if (episode.partsBeside != base_) episode = RecordingEpisode{episode.told, episode.waiting, episode.lostBytes,
                                                                 episode.quietBytes, base_};
    if (episode.searchPause > 0) {
        episode.searchPause -= std::min<std::uint64_t>(episode.searchPause, bytes);
        return false;
    }
    std::string buffer(sizeof(WavFileHeader) + bytes, '\0');
    const WavFileHeader header = HeaderFor(format_, bytes);
    std::memcpy(buffer.data(), &header, sizeof header);
    if (bytes != 0) std::memcpy(buffer.data() + sizeof header, first, bytes);
    for (int looked = 0, claims = 0; looked < kNamesLookedAtPerWrite && claims < kClaimsPerWrite; ++looked) {
        if (episode.nextNumber > kLastPartNumber) {
            episode.nextNumber = 2;
            episode.searchPause = kSecondsBeforeLookingAgain * std::max<std::uint32_t>(format_.avgBytesPerSec, 1);
            if (!episode.namesUsedUp) {
                episode.namesUsedUp = true;
                TellTrouble("Every name from " + NumberedName(base_, "", 2) + " to " + NumberedName(base_, "", kLastPartNumber) +
                            " is taken: the recording is lost until one of them is free.");
            }
            return false;
        }
        const std::string name = NumberedName(base_, "", episode.nextNumber);
        struct stat info {};
        // Taken: a file at the name, or anything but a file at its temporary's name (which the
        // claim would refuse, at the cost of making a file first).
        if (::lstat(name.c_str(), &info) == 0 || (::lstat((name + ".tmp").c_str(), &info) == 0 && !S_ISREG(info.st_mode))) {
            ++episode.nextNumber;
            continue;
        }
        std::string said;
        ++claims;
        const Claim claim = ClaimRecording(name, buffer.data(), buffer.size(), said);
        if (!said.empty()) {
            said.pop_back();
            Tell(said);
        }
        if (claim.fd >= 0) {
            ++episode.nextNumber;
            episode.namesUsedUp = false;
            return Start(name, claim.fd, bytes);
        }
        if (claim.error != 0) {
            partError_ = claim.error;  // the disk takes nothing yet: the same name is tried again
            return false;
        }
        // Another recorder's, or something other than a file at its temporary's name: passed over.
        ++episode.nextNumber;
    }
    return false;
}

// Makes the next part holding `first`; says where the recording goes on (with the part the disk
// `refused` in this write, when it did), or that it waits.
bool WavWriter::GoOnInNextPart(const void* first, std::uint32_t bytes, const std::string& refused) {
    if (!StartNextPart(first, bytes)) return false;
    RecordingEpisode& episode = *episode_;
    const std::string where = "The recording goes on in " + path_ +
                              (episode.waiting ? "; " + Seconds(episode.lostBytes) + " were lost meanwhile." : ".");
    if (!goingOnBecause_.empty()) {
        Tell(goingOnBecause_ + "\n" + where);
        goingOnBecause_.clear();
    } else if (!refused.empty()) {
        TellTrouble(refused + "\n" + where);
    } else if (episode.waiting) {
        TellTrouble(where);
    } else {
        Tell(where);
    }
    episode.waiting = false;
    episode.lostBytes = 0;
    return true;
}

// No part takes the audio now: `lost` bytes of it are lost, and the recording waits for room.
void WavWriter::WaitForRoom(std::uint32_t lost, const std::string& refused) {
    RecordingEpisode& episode = *episode_;
    std::string said = refused;
    if (!goingOnBecause_.empty()) {
        said = goingOnBecause_ + (said.empty() ? "" : "\n" + said);
        goingOnBecause_.clear();
    }
    if (!episode.waiting && (!said.empty() || partError_ != 0)) {
        if (said.empty())
            said = "No part beside " + base_ + " can be made (" + plat::sys::ErrorText(partError_) + ").";
        TellTrouble(said + "\nThe recording goes on in the next free " + PartPattern(base_) + " as soon as the disk takes more.");
    } else if (!said.empty()) {
        TellTrouble(said);
    }
    episode.waiting = true;
    episode.lostBytes += lost;
    lost_ = true;
}

bool WavWriter::UpdateSizes() {
    headerBytes_ = dataBytes_;
    return WriteSizes(fd_, HeaderFor(format_, dataBytes_));
}

// Completes the part with the whole sample frames that reached the disk and puts it in place;
// what to tell of it.
std::string WavWriter::KeepWhatReachedTheDisk(int error) {
    const std::string part = path_;
    dataBytes_ -= dataBytes_ % (format_.blockAlign != 0 ? format_.blockAlign : 1);
    const std::uint32_t kept = dataBytes_;
    const bool placed = FinishPart();
    return part + (placed ? "" : ".tmp") + " takes no more of the recording (" + plat::sys::ErrorText(error) +
           "): it is kept with the " + Seconds(kept) + " that reached the disk.";
}

bool WavWriter::Write(const void* data, std::uint32_t bytes) {
    if (!open_) return false;
    const char* at = static_cast<const char*>(data);
    const std::uint32_t frame = format_.blockAlign != 0 ? format_.blockAlign : 1;
    const std::uint32_t all = bytes;
    std::string refused;  // the part the disk refused in this write, told with what follows
    while (bytes > 0) {
        if (fd_ < 0) {
            // Tried at every write after a refused one: a file without a name that the disk does
            // not take leaves nothing behind.
            const auto first = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, maxData_));
            if (!GoOnInNextPart(at, first, refused)) {
                WaitForRoom(bytes, refused);
                return false;
            }
            refused.clear();
            at += first;
            bytes -= first;
            continue;
        }
        if (dataBytes_ >= maxData_) {
            // As much as a file holds: it is completed, and the rest goes into the next part.
            const std::string full = path_;
            const bool placed = FinishPart();
            Tell(full + (placed ? "" : ".tmp") + " holds as much as a WAV file can (" + Seconds(dataBytes_) + ").");
            continue;
        }
        const auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, maxData_ - dataBytes_));
        const std::size_t written = WriteAt(fd_, at, chunk, sizeof(WavFileHeader) + std::uint64_t{dataBytes_});
        dataBytes_ += static_cast<std::uint32_t>(written);
        at += written;
        bytes -= static_cast<std::uint32_t>(written);
        if (written < chunk) {
            // The part keeps whole frames: a frame cut short goes into the next part whole. The
            // next part is tried at once: a size limit takes as much into it.
            const int error = errno;
            const std::uint32_t cut = dataBytes_ % frame;
            at -= cut;
            bytes += cut;
            refused = KeepWhatReachedTheDisk(error);
        }
    }
    if (episode_->waiting) {
        // The part a new writer went on with (after a restart) took what the earlier one waited with.
        TellTrouble("The recording goes on in " + path_ + "; " + Seconds(episode_->lostBytes) + " were lost meanwhile.");
        episode_->waiting = false;
        episode_->lostBytes = 0;
    }
    NoteKept(all);
    // The sizes in the header follow the data at least once a second of audio.
    const std::uint32_t second = format_.avgBytesPerSec != 0 ? format_.avgBytesPerSec : 1;
    if (fd_ >= 0 && dataBytes_ - headerBytes_ >= second) UpdateSizes();
    return true;
}

// Completes the header of the part being written, cuts what follows its whole frames, and puts
// it in place; it is kept whatever step fails.
bool WavWriter::FinishPart() {
    if (fd_ < 0) return false;
    const WavFileHeader h = HeaderFor(format_, dataBytes_);
    bool ok = CutAfter(fd_, sizeof h + std::uint64_t{dataBytes_});
    ok = WriteSizes(fd_, h) && ok;  // the rest of the header is as the part was made
    ok = ::fsync(fd_) == 0 && ok;
    // Put in place while still held: no other recorder takes it meanwhile for an ended run's.
    const plat::sys::ReplaceTarget target = plat::sys::TargetToReplace(path_);
    if (!target.refusal.empty()) {
        // Something other than a file came to stand at the name while recording: the
        // recording is kept beside it.
        const std::string aside = KeepAsideUnderClaim(tempPath_, path_);
        plat::sys::OutputDebugText(target.refusal + (aside.empty() ? "; the recording is left as " + tempPath_ : "; the recording is kept as " + aside));
        ok = false;
    } else if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        const std::string aside = KeepAsideUnderClaim(tempPath_, path_);
        plat::sys::OutputDebugText(path_ + ": " + plat::sys::ErrorText(errno) + (aside.empty() ? "; the recording is left as " + tempPath_ : "; the recording is kept as " + aside));
        ok = false;
    }
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    return ok;
}

bool WavWriter::Close() {
    if (!open_) return false;
    open_ = false;
    // Without a part (one waiting for room, or one not made for want of audio) only a loss fails.
    bool ok = !lost_;
    if (fd_ >= 0) ok = FinishPart() && ok;
    return ok;
}

} // namespace plat::audio
