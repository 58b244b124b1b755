/*
 * Reads the namespace from LXQ745_NS, refuses one holding a '/', and builds object names by
 * prefixing it and turning every character outside letters, digits, '.', '_' and '-' into '_'.
 */
#include "platform/sys/ObjectNamespace.h"

#include "platform/sys/UserRuntimeFolder.h"

#include <cstdlib>

namespace plat::sys {

std::string CurrentObjectNamespace() {
    const char* ns = std::getenv("LXQ745_NS");
    return ns ? std::string(ns) : std::string();
}

std::string ObjectNamespaceRefusal() {
    const std::string ns = CurrentObjectNamespace();
    if (ns.find('/') == std::string::npos) return {};
    return "LXQ745_NS \"" + ns + "\" cannot be part of a file name (it holds a '/'); no receiver is served or reached in it";
}

std::string NamespacedObjectName(std::string_view name) {
    std::string out = "lxq745." + CurrentObjectNamespace() + ".";
    out.append(name);
    // The loop covers the prefix too, so namespace "t 1" and name "a/b" give "lxq745.t_1.a_b".
    for (char& c : out) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!keep) c = '_';
    }
    return out;
}

std::string RuntimeFolder(std::string* refusal) { return UserRuntimeFolder(refusal); }

} // namespace plat::sys
