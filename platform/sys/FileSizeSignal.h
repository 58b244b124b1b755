#pragma once
// A file-size limit (`ulimit -f`, as a shell or a service manager sets it) refuses writes past it,
// as a full disk does; the signal the kernel sends with the refusal would end the program instead,
// with a file half written and nothing said. Each program of the project ignores that signal from
// the start of its main, so that every writer sees the refusal (a short write, then EFBIG) and
// handles it as it handles a full disk. Libraries loaded into other programs (the API library)
// never change their host program's signals: they ask for the limit before a write that could
// pass it.

#include <cstdint>
#include <optional>

namespace plat::sys {

// For a program's main, before any thread starts.
void RefuseWritesPastTheFileSizeLimit();

// The most bytes a file of this process may hold; nothing when there is no limit.
std::optional<std::uint64_t> ProcessFileSizeLimit();

} // namespace plat::sys
