#pragma once
// A file system a user records to and saves on besides the local disk: a FAT or an exFAT image,
// made as a stick is formatted (mkfs.vfat, mkfs.exfat) and mounted as a desktop mounts one without
// the kernel's driver (fusefat, exfat-fuse; the exFAT one through a loop device, as it mounts only
// block devices when run as root). Neither makes a file without a name, a second link of a file,
// a symbolic link or a named pipe, and neither renames without replacing. A machine without FUSE
// (no /dev/fuse, no right to mount, none of the tools) has none: Unavailable() then says why, for
// the test to skip with.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace plat::sys::testing {

enum class ImageKind { Fat, ExFat };

struct ImageMedium {
    ImageKind kind;
    const char* name;
};

inline constexpr ImageMedium kImageMedia[] = {
    {ImageKind::Fat, "a FAT image"},
    {ImageKind::ExFat, "an exFAT image"},
};

class MountedImage {
public:
    explicit MountedImage(ImageKind kind, std::uint64_t bytes = std::uint64_t{64} << 20) {
        char pattern[] = "/tmp/lxqimg.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            unavailable_ = "no folder for the image";
            return;
        }
        folder_ = pattern;
        image_ = folder_ + "/image";
        mount_ = folder_ + "/mounted";
        std::filesystem::create_directory(mount_);
        const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0) {
            unavailable_ = "FUSE is not available here (/dev/fuse cannot be opened)";
            return;
        }
        ::close(fuse);
        const int fd = ::open(image_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
        if (fd >= 0) ::close(fd);
        if (!sized) {
            unavailable_ = "cannot make the image file";
            return;
        }
        if (kind == ImageKind::Fat) {
            if (!Run({"mkfs.vfat", "-n", "LXQTEST", image_})) return;
            if (!Run({"fusefat", "-o", "rw+", image_, mount_})) return;
        } else {
            if (!Run({"mkfs.exfat", "-L", "LXQTEST", image_})) return;
            std::string device;
            if (!Run({"losetup", "--find", "--show", image_}, &device)) return;
            while (!device.empty() && (device.back() == '\n' || device.back() == ' ')) device.pop_back();
            const bool mounted = Run({"mount.exfat-fuse", device, mount_});
            // Let go at once: the loop device goes with the mount's last use of it, whatever ends the test.
            Run({"losetup", "--detach", device});
            if (!mounted) return;
        }
        mounted_ = true;
    }
    ~MountedImage() {
        if (mounted_) Run({"fusermount3", "-u", "-z", mount_});
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    // Why there is no image to use here; empty when it is mounted.
    const std::string& Unavailable() const { return unavailable_; }
    // The mounted file system's top folder.
    const std::string& Path() const { return mount_; }

private:
    // Runs a tool to its end; false (with why in unavailable_) when it cannot be run or fails.
    bool Run(const std::vector<std::string>& args, std::string* output = nullptr) {
        // Built before the fork: the child of a threaded test allocates nothing.
        std::vector<char*> argv;
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return false;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(out[1], STDERR_FILENO);
            ::execvp(argv[0], argv.data());
            std::_Exit(127);
        }
        ::close(out[1]);
        std::string said;
        char buffer[512];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
            if (n > 0) said.append(buffer, static_cast<std::size_t>(n));
            else if (errno != EINTR) break;
        }
        ::close(out[0]);
        int status = 0;
        while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const bool ran = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ran && output != nullptr) *output = said;
        if (!ran && unavailable_.empty())
            unavailable_ = args[0] + (pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127 ? " is not installed"
                                                                                                 : " failed: " + said);
        return ran;
    }

    std::string folder_, image_, mount_;
    std::string unavailable_;
    bool mounted_ = false;
};

} // namespace plat::sys::testing
