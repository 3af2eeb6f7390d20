#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/change.h"
#include "platform/files.h"  // kLineEnd, for the lines of a journal

// The history of changes, journal.txt beside the data files: one line per changed record,
// appended under the same lock as the save it records (storage/paired_commit.cpp). A line holds,
// tab by tab: the local time, the account, the action word, the key, then the record's fields
// before the change (none for an addition) and after it (none for a deletion). This file reads
// and writes that line; nothing else splits one.

enum class JournalAction {
    addCrew,
    editCrew,
    deleteCrew,
    addCert,
    editCert,
    deleteCert,
    addAccount,
    setPassword,
    // A change made in SQL, journalled by the database's own trigger: the database's role as the
    // account, the record's lines before and after as for the program's own words.
    sqlAddCrew,
    sqlEditCrew,
    sqlDeleteCrew,
    sqlAddCert,
    sqlEditCert,
    sqlDeleteCert,
    // A line of a data file that made no record, moved to the side file by a save: the key is
    // the line's text up to its first tab, "before" the line as it stood.
    movedLine,
    // A word no run of this program writes: the line is kept as it is.
    unknown,
};

// What an action's fields are.
enum class JournalRecord { crew, cert, account, line, none };

struct JournalEntry {
    std::string time;
    std::string account;
    JournalAction action = JournalAction::unknown;
    std::string word;  // the action word as written, also for an unknown one
    std::string key;
    // The record's fields before and after, joined by tabs; absent when the line holds none.
    // An edit whose fields are not two whole records, and anything after an unknown word, is
    // kept whole in before.
    std::optional<std::string> before;
    std::optional<std::string> after;
};

const char* actionWord(JournalAction action);
JournalAction actionOf(std::string_view word);
JournalAction actionOf(Change::Kind kind);
JournalRecord recordOf(JournalAction action);
// The program's own action that changes the register as this one does: a change made in SQL
// is one of the program's; any other action is itself.
JournalAction registerEffect(JournalAction action);
// Whether the action deletes a crew member or a certificate.
bool isDeletion(JournalAction action);
// How many fields one record of that kind has in the journal (0 for a moved line or none).
size_t journalFieldCount(JournalRecord record);

// The entry of one record a change touched.
JournalEntry journalEntry(const std::string& time, const std::string& account, JournalAction action,
                          const std::string& key, const std::string& before,
                          const std::string& after);

// One line, without its line end.
std::string journalLineOf(const JournalEntry& entry);
// "time\taccount\tword\t": how each line of one save's additions of one kind begins. The key,
// a tab and the new record's line follow, then the line end: the line of the entry
// journalEntry() makes with nothing before, built without an entry for each of a million
// additions.
std::string journalLineStart(std::string_view time, std::string_view account, JournalAction action);
// The text of a save's lines: each with its line end.
std::string journalText(const std::vector<std::string>& lines);
// The entry of a line (its CR, if any, dropped first); false when it has not the four fields
// every line starts with. The entry's strings are reused from one line to the next.
bool readJournalLine(std::string_view line, JournalEntry& entry);

// Shown after a saved change whose history lines could not be written yet: they wait beside the
// journal for the next save.
inline const char* kJournalNotice = "  注意：变更记录暂未写入 journal.txt，将在下次保存时补写。\n";

// The moment as the history and the side files write it: "YYYY-MM-DD HH:MM:SS".
std::string journalTime();
