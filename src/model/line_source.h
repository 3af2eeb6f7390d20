#pragma once

#include <functional>
#include <string_view>

#include "platform/files.h"

// Where a reader gets its lines: it hands each, without its LF, to the given function and says
// whether the whole of them could be read.
using LineSource = std::function<OpenResult(const std::function<void(std::string_view)>&)>;

// The lines of a file's content held in memory; a last line without its LF is handed over too.
void forEachLineIn(std::string_view text, const std::function<void(std::string_view)>& onLine);
LineSource linesOfText(std::string_view text);
