#pragma once

#include <string>
#include <vector>

#include "model/change.h"
#include "platform/files.h"

// The history of changes, journal.txt beside the data files: one line per changed record,
// appended under the same lock as the save it records (folder_save.cpp). The only bytes ever
// cut off are a fragment of an append of that same save. A line holds, tab by
// tab: the local time, the account, the action word, the key, then the record's data-file
// fields before the change (none for an addition) and after it (none for a deletion).

// The action words.
const char* actionWord(Change::Kind kind);
inline const char* kAddAccountWord = "新增账号";
inline const char* kSetPasswordWord = "修改密码";
// A line of a data file that made no record, moved to the side file by a save: the key is the
// line's text up to its first tab, "before" the line.
inline const char* kMovedLineWord = "移出无法读取的行";

// Shown after a saved change whose history lines could not be written.
inline const char* kJournalNotice = "  注意：变更记录未能写入 journal.txt。\n";

// The moment as the history and the side files write it: "YYYY-MM-DD HH:MM:SS".
std::string journalTime();

// The journal beside a data file.
std::string journalFileBeside(const std::string& dataFile);

// One line, without its line end.
std::string journalLine(const std::string& time, const std::string& account, const char* action,
                        const std::string& key, const std::string& before,
                        const std::string& after);

// Appends the lines of one save whole, forced to disk, after cutting the journal back to cutTo
// when that is 0 or more; false when they could not be written (nothing of them is left then).
bool appendJournal(const std::string& path, const std::vector<std::string>& lines,
                   const FileOwnership& created, long long cutTo = -1);
