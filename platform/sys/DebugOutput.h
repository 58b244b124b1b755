#pragma once
// Debugger output: one line of text for whoever watches. It goes to the file named in the
// environment variable LXQ745_DEBUG_OUTPUT when that is set (appended), else to stderr. Nothing
// standing at that name can hold the program: what cannot be written at once (a named pipe nobody
// reads) sends the line to stderr instead.
//
// And log files of a program's own (the panel's debug log): kept only in a plain file, so that a
// device, a named pipe or a folder that stands at the log's name is neither waited on, nor
// replaced, nor written into.

#include <string>
#include <string_view>

namespace plat::sys {

void OutputDebugText(std::string_view text);

// Starts the log at `path` afresh: a plain file there (or at the end of its links) is emptied, a
// missing one made. False, with the reason naming the path in `why`, when anything else stands
// there; it is then left as it is.
bool StartLogFile(const std::string& path, std::string* why = nullptr);

// Appends the text to the log started at `path`; false (nothing written) when it is no plain file
// now, is gone, or cannot be written.
bool AppendToLogFile(const std::string& path, std::string_view text);

} // namespace plat::sys
