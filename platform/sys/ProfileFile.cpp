/*
 * Reads and writes INI values through ProfileLines, after mapping the path to an existing file
 * whose name matches ignoring case. Each read loads the file anew. A write checks the entry first,
 * then loads, changes and saves the file under the target's FileUpdateLock, so writers take turns.
 */
#include "platform/sys/ProfileFile.h"

#include "platform/sys/FileUpdateLock.h"
#include "platform/sys/ProfileLines.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <strings.h>

#include <mutex>

namespace plat::sys {
namespace {

constexpr ProfileLines::LineEnd kFreshLineEnd = ProfileLines::LineEnd::Lf;

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {}

std::string ProfileFile::ResolvePath(const std::string& path) {
    // Not blocking: a named pipe in the file's place must not hold the caller.
    if (const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
        ::close(fd);
        return path;
    }
    // The path could not be opened, so its folder is searched for a name that differs only in
    // case: "LXQ745.INI" is found for "lxq745.ini". The first match that readdir returns wins;
    // with none, the path is used as given.
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string found = path;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (SameName(e->d_name, name)) {
                // A bare name stays bare: "x.ini" resolves to "X.INI", not "./X.INI".
                found = (slash == std::string::npos ? std::string() : folder + "/") + e->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

std::optional<std::string> ProfileFile::ReadString(std::string_view section,
                                                   std::string_view key) const {
    return ProfileLines::Load(ResolvePath(path_), kFreshLineEnd).Value(section, key);
}

std::uint32_t ProfileFile::ReadInt(std::string_view section, std::string_view key,
                                   std::uint32_t fallback) const {
    const auto text = ReadString(section, key);
    if (!text) return fallback;
    // "0x1F" parses as 31 in base 16. "0x" alone is read in base 10, where stoll stops at the 'x'
    // and gives 0. Text that starts with no number throws, which also gives 0.
    const bool hex = text->size() > 2 && (*text)[0] == '0' && ((*text)[1] | 0x20) == 'x';
    try {
        return static_cast<std::uint32_t>(std::stoll(*text, nullptr, hex ? 16 : 10));
    } catch (...) {
        return 0;
    }
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    if (!ProfileLines::Storable(section, key, value)) return false;
    // Resolved before locking, so the lock is taken on the file that is actually written.
    const std::string target = ResolvePath(path_);
    // Read, changed and written back whole: writers of the file at once (programs sharing it,
    // each with its own values) would each write back the file without the other's change.
    FileUpdateLock updating(target);
    const std::lock_guard lock(updating);
    ProfileLines lines = ProfileLines::Load(target, kFreshLineEnd);
    lines.Set(section, key, value);
    return lines.Save(target);
}

} // namespace plat::sys
