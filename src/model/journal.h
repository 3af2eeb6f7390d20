#pragma once

#include <string>
#include <vector>

#include "model/change.h"

// The history of changes, journal.txt beside the data files: one line per changed record, only
// ever appended to, written under the same lock as the save it records. A line holds, tab by
// tab: the local time, the account, the action word, the key, then the record's data-file
// fields before the change (none for an addition) and after it (none for a deletion).

// The action words.
const char* actionWord(Change::Kind kind);
inline const char* kAddAccountWord = "新增账号";
inline const char* kSetPasswordWord = "修改密码";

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

// Appends the lines of one change of the register, forced to disk; false when they could not
// be written.
bool appendJournal(const std::string& path, const std::vector<std::string>& lines);
