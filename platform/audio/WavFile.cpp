#include "platform/audio/WavFile.h"

#include "platform/sys/AtomicFile.h"
#include "platform/sys/DebugOutput.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>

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
// debug output) when that is no plain file to replace.
std::optional<std::string> RecordingTarget(const std::string& path) {
    plat::sys::ReplaceTarget target = plat::sys::TargetToReplace(path);
    if (target.refusal.empty()) return std::move(target.path);
    plat::sys::OutputDebugText(target.refusal);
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

// Renames without replacing anything that stands at `to`.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a new link fails where a name exists.
    return ::link(from.c_str(), to.c_str()) == 0 && ::unlink(from.c_str()) == 0;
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
    if (::pwrite(fd, &complete, sizeof complete, 0) == static_cast<ssize_t>(sizeof complete)) ::fsync(fd);
}

// Keeps what a recording left under `temporary` as the first free "<target>.unfinished" name;
// that name, or empty when none could be had.
std::string KeepAside(const std::string& temporary, const std::string& target) {
    for (int n = 1; n < 100; ++n) {
        const std::string aside = NumberedName(target, ".unfinished", n);
        if (MoveWithoutReplacing(temporary, aside)) return aside;
        if (errno != EEXIST) break;
    }
    return {};
}

// The temporary of a recording of `target`, made anew and held locked; -1 when another recorder
// holds it or something else stands at its name (`why` says which). A temporary nobody holds is
// what an ended run left: it is completed and kept aside, and `notice` says where.
int ClaimRecording(const std::string& target, std::string& why, std::string& notice) {
    const std::string temporary = target + ".tmp";
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST) {
            why = "Cannot make " + temporary + ": " + plat::sys::ErrorText(errno) + ".";
            return -1;
        }
        // Looked at before it is opened, and opened without waiting or following a link.
        struct stat info {};
        if (::lstat(temporary.c_str(), &info) != 0) continue;  // gone meanwhile
        errno = 0;
        const int held = S_ISREG(info.st_mode) ? plat::sys::OpenPlainFile(temporary.c_str(), O_RDWR) : -1;
        if (held < 0) {
            if (errno == ENOENT) continue;
            why = temporary + " is " + (S_ISREG(info.st_mode) ? "not to be opened" : "no plain file") +
                  "; it is left as it is.";
            return -1;
        }
        if (::flock(held, LOCK_EX | LOCK_NB) != 0) {
            ::close(held);
            why = target + " is being recorded by another program.";
            return -1;
        }
        CompleteHeader(held);
        const std::string aside = KeepAside(temporary, target);
        ::close(held);
        if (aside.empty()) {
            why = temporary + " holds a recording of an ended run that could not be kept aside; it is left as it is.";
            return -1;
        }
        notice += temporary + " held a recording of a run that ended before completing it.\nIt is kept as " + aside + ".\n";
    }
    why = "Cannot make " + temporary + ": it keeps coming back.";
    return -1;
}

} // namespace

WavReader::~WavReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool WavReader::Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
        error_ = "cannot open " + path;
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

WavWriter::~WavWriter() {
    if (file_ != nullptr) {
        ::unlink(tempPath_.c_str());
        std::fclose(file_);
    }
}

bool WavWriter::Open(const std::string& path, const WaveFormat& format) {
    notice_.clear();
    const std::optional<std::string> target = RecordingTarget(path);
    if (!target) return false;
    std::string why;
    int fd = ClaimRecording(*target, why, notice_);
    std::string chosen = *target;
    // Another recorder's file is not taken: this recording goes to the first free name beside it.
    for (int n = 2; fd < 0 && n < 100; ++n) {
        chosen = NumberedName(*target, "", n);
        struct stat info {};
        if (::lstat(chosen.c_str(), &info) == 0) continue;
        std::string ignored;
        fd = ClaimRecording(chosen, ignored, notice_);
        if (fd >= 0) notice_ += why + "\nThis recording goes to " + chosen + ".\n";
    }
    if (fd < 0) notice_ += why + "\nThere is no free name beside it; nothing is recorded.\n";
    if (!notice_.empty()) {
        notice_.pop_back();
        plat::sys::OutputDebugText(notice_);
    }
    return fd >= 0 && Start(chosen, fd, format);
}

bool WavWriter::Start(const std::string& target, int fd, const WaveFormat& format) {
    path_ = target;
    tempPath_ = target + ".tmp";
    format_ = format;
    file_ = ::fdopen(fd, "r+b");
    if (file_ == nullptr) {
        ::unlink(tempPath_.c_str());
        ::close(fd);
        return false;
    }
    // A whole header from the start, so that the file plays as far as it got even when the
    // process dies before Close.
    const WavFileHeader header = HeaderFor(format_, 0);
    if (std::fwrite(&header, sizeof header, 1, file_) != 1 || std::fflush(file_) != 0) failed_ = true;
    return !failed_;
}

bool WavWriter::OpenToAppend(const std::string& path, const WaveFormat& format) {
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
        std::memcmp(&onDisk, &expected, sizeof onDisk) != 0 || !MoveWithoutReplacing(*target, temporary)) {
        ::close(fd);
        return false;
    }
    file_ = ::fdopen(fd, "r+b");
    if (file_ == nullptr) {
        MoveWithoutReplacing(temporary, *target);
        ::close(fd);
        return false;
    }
    path_ = *target;
    tempPath_ = temporary;
    format_ = format;
    dataBytes_ = headerBytes_ = existing;
    if (std::fseek(file_, static_cast<long>(sizeof(WavFileHeader) + existing), SEEK_SET) != 0) failed_ = true;
    return !failed_;
}

bool WavWriter::UpdateSizes() {
    // Written past the stream's buffer: the stream's own position stays where the data goes on.
    const WavFileHeader h = HeaderFor(format_, dataBytes_);
    const std::uint32_t riffSize = h.riff.size, dataSize = h.data.size;
    const int fd = fileno(file_);
    headerBytes_ = dataBytes_;
    return std::fflush(file_) == 0 &&
           ::pwrite(fd, &riffSize, 4, offsetof(WavFileHeader, riff) + offsetof(RiffChunkHeader, size)) == 4 &&
           ::pwrite(fd, &dataSize, 4, offsetof(WavFileHeader, data) + offsetof(RiffChunkHeader, size)) == 4;
}

bool WavWriter::Write(const void* data, std::uint32_t bytes) {
    if (file_ == nullptr || failed_) return false;
    // The data size field is 32-bit: a file that would pass it stops growing.
    if (bytes > 0xFFFFFFFFu - sizeof(WavFileHeader) - dataBytes_) {
        failed_ = true;
        return false;
    }
    if (bytes != 0 && std::fwrite(data, 1, bytes, file_) != bytes) failed_ = true;
    else dataBytes_ += bytes;
    // The sizes in the header follow the data at least once a second of audio.
    const std::uint32_t second = format_.avgBytesPerSec != 0 ? format_.avgBytesPerSec : 1;
    if (!failed_ && dataBytes_ - headerBytes_ >= second && !UpdateSizes()) failed_ = true;
    return !failed_;
}

bool WavWriter::Close() {
    if (file_ == nullptr) return false;
    const WavFileHeader h = HeaderFor(format_, dataBytes_);
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(&h, sizeof h, 1, file_) == 1 && std::fflush(file_) == 0 &&
              ::fsync(fileno(file_)) == 0;
    // Put in place while still held: no other recorder takes it meanwhile for an ended run's.
    if (ok) {
        const plat::sys::ReplaceTarget target = plat::sys::TargetToReplace(path_);
        if (!target.refusal.empty()) {
            // Something other than a file came to stand at the name while recording: the
            // recording is kept beside it.
            const std::string aside = KeepAside(tempPath_, path_);
            plat::sys::OutputDebugText(target.refusal + (aside.empty() ? "; the recording is lost" : "; the recording is kept as " + aside));
            ok = false;
        } else {
            ok = std::rename(tempPath_.c_str(), path_.c_str()) == 0;
            if (!ok) ::unlink(tempPath_.c_str());
        }
    } else {
        ::unlink(tempPath_.c_str());
    }
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    return ok;
}

} // namespace plat::audio
