#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/line_source.h"
#include "platform/files.h"

// Reads a regular file in large blocks and hands over each line without its LF. Anything but
// OpenResult::ok means the file could not be read whole (a read error counts as unreadable).
// A last line without its LF is handed over too, unless it may be one another run is still
// appending (wholeLinesOnly).
OpenResult forEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine,
                       bool wholeLinesOnly = false);

// A file's lines as a LineSource, read as forEachLine reads them.
LineSource linesOfFile(const std::string& path, bool wholeLinesOnly = false);
