#pragma once
// The folder and the last name of a path as written, without asking the file system.

#include <string>

namespace plat::sys {

// The folder that holds `path`: "." for a bare name, "/" for one at the root.
inline std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

inline std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace plat::sys
