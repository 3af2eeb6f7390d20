#pragma once

#include <string>
#include <vector>

#include "model/change.h"
#include "model/journal.h"
#include "platform/file_failure.h"

class CrewRegister;
class PgConnection;

// A new register: its first administrator and the records it starts with (none, or the demo
// register's additions).
struct FirstRegister {
    std::string account;
    std::string token;  // the password's token
    std::vector<Change> additions;
};

enum class FirstRegisterOutcome {
    made,
    registerThere,  // the folder or the database holds a register already: nothing written
    failed,         // nothing written
    busy,           // the database gave up waiting for another session: nothing written
};

struct FirstRegisterResult {
    FirstRegisterOutcome outcome = FirstRegisterOutcome::failed;
    // Made, but its history lines could not be written.
    bool journalFailed = false;
    // Why it failed, from the database.
    std::string error;
    // The file step that failed it or its history lines, and the system's error.
    FileFailure cause;
};

// The register in memory with the additions applied, and the history entries of the new
// account and of each record, in that order. False when an addition is refused.
bool buildFirstRegister(const FirstRegister& first, CrewRegister& reg,
                        std::vector<RecordChange>& records, std::vector<JournalEntry>& entries);

// Whether the working folder holds any of user.txt, crew.txt, cert.txt and journal.txt, or
// history lines waiting for the journal (an old history would let a restore bring back old
// records): a look before the questions are asked.
bool folderHasRegister();

// Writes the register into the working folder (the steps are in first_register.cpp): user.txt,
// crew.txt, cert.txt and the history lines of the account and the additions, all or none.
FirstRegisterResult makeFolderRegister(const FirstRegister& first);

// The database's tables, made where they are missing as db init makes them: created tells
// whether they were new, added names what was added to an earlier version's. False with the
// reason (busy: the database gave up waiting for another session).
bool prepareDatabase(PgConnection& db, bool& created, std::vector<std::string>& added,
                     std::string& error, bool& busy);

// The same for the database: whether it holds any account, crew member or certificate, and the
// register written in one transaction under the writers' lock. A database without the tables
// holds none; the register is written only once they are there.
bool databaseHasRegister(PgConnection& db, bool& has, std::string& error);
FirstRegisterResult makeDatabaseRegister(PgConnection& db, const FirstRegister& first);
