#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/line_source.h"

// What a listing of the history found: whether its lines could be read, and how many changes
// it wrote.
struct HistoryListed {
    OpenResult read;
    long long changes;
};

// Writes the history of changes in the journal's lines, oldest first, one change per block, in
// pieces to `write`; with a key, only the changes of that staff number (its certificates among
// them), certificate number or account; with an account in `by`, only the changes that account
// made.
HistoryListed listHistory(const LineSource& lines, const std::string& key, const std::string& by,
                          const std::function<void(std::string_view)>& write);
