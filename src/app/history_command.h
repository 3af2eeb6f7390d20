#pragma once

#include <string>

#include "model/line_source.h"

// brevinor history: prints the history of changes in the journal, oldest first, one change per
// block; with a key, only the changes of that staff number (its certificates among them),
// certificate number or account; with an account in `by`, only the changes that account made.
// The exit status of the history command.
int showHistory(const std::string& journalFile, const std::string& key, const std::string& by = "");
// The same over the journal's lines from elsewhere (a database); journalName names them in the
// message for lines that cannot be read.
int showHistoryOf(const LineSource& lines, const std::string& key, const std::string& by,
                  const std::string& journalName);
