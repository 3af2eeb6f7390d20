#pragma once

#include <string>
#include <vector>

#include "model/change.h"
#include "model/line_source.h"

// What the latest deletion of a key in the journal took away, as the changes that bring it back.
// A 删除船员 line gives the crew member and the certificates deleted with them: the 删除证书
// lines right after it that carry its staff number. A 删除证书 line gives that certificate.
// The journal's lines come from whichever store holds them.
enum class UndoFound { changes, nothing, unreadable };
UndoFound undoLatestDeletion(const LineSource& journal, const std::string& key,
                             std::vector<Change>& changes);
