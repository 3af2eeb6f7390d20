#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"

// Reads a regular file in large blocks and hands over each line without its LF. Anything but
// OpenResult::ok means the file could not be read whole (a read error counts as unreadable).
// A last line without its LF is handed over too, unless it may be one another run is still
// appending (wholeLinesOnly).
OpenResult forEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine,
                       bool wholeLinesOnly = false);

// The same lines of a file's content held in memory.
void forEachLineIn(std::string_view text, const std::function<void(std::string_view)>& onLine);

// Where a reader gets its lines: it hands each to the given function and says whether the
// whole file could be read.
using LineSource = std::function<OpenResult(const std::function<void(std::string_view)>&)>;
LineSource linesOfFile(const std::string& path);
LineSource linesOfText(std::string_view text);
