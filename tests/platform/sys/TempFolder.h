#pragma once
// A fresh folder for one test, removed afterwards.

#include <filesystem>
#include <string>
#include <cstdlib>

namespace plat::sys::testing {

class TempFolder {
public:
    TempFolder() : TempFolder(std::filesystem::temp_directory_path().string()) {}
    // In `parent` (a mounted image, say) instead of the temporary folder.
    explicit TempFolder(const std::string& parent) {
        std::string tmpl = parent + "/lxqtest.XXXXXX";
        const char* made = mkdtemp(tmpl.data());
        path_ = made != nullptr ? made : "";
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace plat::sys::testing
