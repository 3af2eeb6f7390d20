#pragma once

#include <string>

#include "platform/file_failure.h"

// The line that tells the person why a save failed: the step, the file and the system's reason,
// such as "  原因：写入 cert.txt 时磁盘已满（No space left on device）。" with its line end;
// empty when no file step failed (another run saved first, a database refused).
std::string causeLine(const FileFailure& cause);

// Writes the cause line on standard error after what standard output holds, only where the
// two cannot mix (platform/terminal.h): output captured with `2>&1` keeps its bytes as before.
void sayCause(const FileFailure& cause);
