#include "platform/sys/SharedMemory.h"

#include "platform/sys/ObjectNamespace.h"
#include "platform/sys/UserRuntimeFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::sys {
namespace {

// Gives the file its `size` bytes of storage before anything maps it: a file sized only in name
// (sparse) on a full file system would make the first store through the mapping fault (SIGBUS)
// instead of refusing here. A size past the process's file-size limit is refused before it is
// tried, which would otherwise end the process (SIGXFSZ). Empty when done, else the reason.
std::string ReserveSpace(int fd, const std::string& path, std::size_t size) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < size)
        return "cannot size " + path + ": its " + std::to_string(size) + " bytes exceed this process's file size limit of " +
               std::to_string(limit.rlim_cur);
    if (const int error = posix_fallocate(fd, 0, static_cast<off_t>(size)); error != 0)
        return "no room for " + path + " (" + std::to_string(size) + " bytes): " + std::strerror(error);
    return {};
}

} // namespace

std::string SharedMemory::PathOf(std::string_view name) {
    return RuntimeFolder() + "/" + NamespacedObjectName(name);
}

std::unique_ptr<SharedMemory> SharedMemory::OpenOrCreate(std::string_view name, std::size_t size,
                                                         bool& created, std::string* refusal) {
    created = false;
    std::string why;
    const std::string folder = RuntimeFolder(&why);
    const std::string path = folder + "/" + NamespacedObjectName(name);
    if (!why.empty()) {
        if (refusal != nullptr) *refusal = why;
        return nullptr;
    }
    // Never follows a link, and never waits on a FIFO put in the file's place.
    constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        created = true;
        // A umask cannot widen it, but a narrower one would leave the user without access.
        if (fchmod(fd, 0600) != 0) why = "cannot protect " + path + ": " + std::strerror(errno);
        else why = ReserveSpace(fd, path, size);
        if (!why.empty()) {
            if (refusal != nullptr) *refusal = why;
            close(fd);
            unlink(path.c_str());
            return nullptr;
        }
    } else if (errno == EEXIST) {
        fd = open(path.c_str(), kOpenFlags);
        struct stat st{};
        if (fd < 0) {
            why = errno == ELOOP ? path + " is a link; the receiver table is never followed"
                                 : path + ": " + std::strerror(errno);
        } else if (fstat(fd, &st) != 0) {
            why = path + ": " + std::strerror(errno);
        } else if (why = NotPrivate(path, st, S_IFREG); !why.empty()) {
            // Someone else's section (or one others may open) is never mapped.
        } else if (st.st_size != 0 && static_cast<std::size_t>(st.st_size) != size) {
            why = path + " holds " + std::to_string(st.st_size) + " bytes, not the " + std::to_string(size) +
                  " of this release's table (remove it when no program of the user runs)";
        } else {
            // Ours: sized already (perhaps only in name, by an older release or a creator that
            // died first), or left empty by a creator that died before sizing it.
            why = ReserveSpace(fd, path, size);
        }
        if (!why.empty()) {
            if (fd >= 0) close(fd);
            if (refusal != nullptr) *refusal = why;
            return nullptr;
        }
    } else {
        if (refusal != nullptr) *refusal = "cannot create " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) {
        if (created) unlink(path.c_str());
        if (refusal != nullptr) *refusal = "cannot map " + path;
        return nullptr;
    }
    return std::unique_ptr<SharedMemory>(new SharedMemory(static_cast<std::byte*>(p), size));
}

void SharedMemory::Remove(std::string_view name) { unlink(PathOf(name).c_str()); }

SharedMemory::~SharedMemory() { munmap(data_, size_); }

} // namespace plat::sys
