#pragma once

#include <string>
#include <vector>

#include "model/change.h"
#include "model/journal.h"

class PgConnection;

// The statements of one change, inside a transaction the caller has begun and locked with
// kWriterLock. Each returns false with the failure: the caller rolls back.

// How a statement of a change failed: a refusal the register's rules give (a unique violation
// is a key taken, a certificate whose crew member is gone an owner not found, a row that is not
// there a record not found), a serialization failure or deadlock worth trying again, or
// anything else (the server, the connection).
struct PgWriteFailure {
    Outcome outcome = Outcome::saveFailed;
    bool retry = false;
    // The database gave up waiting for a lock, or the statement ran past its time limit.
    bool busy = false;
    std::string message;
};

// A random change id (a version 4 UUID in its text form), empty when no random bytes could be
// had.
std::string newChangeId();

// Writes the records a list of changes gave when applied in memory: each row they touch is
// locked first, an edit writes only the fields typed (and those the record's own form changed),
// and a crew member's deletion takes their certificates with it.
bool writeRegisterChanges(PgConnection& db, const std::vector<Change>& changes,
                          const std::vector<RecordChange>& records, PgWriteFailure& failure);

// An account change, its row locked first.
bool writeAccountChange(PgConnection& db, const AccountChange& change, PgWriteFailure& failure);

// The history rows of one change, each carrying its id; lastId is the id of the last one.
bool writeJournalEntries(PgConnection& db, const std::string& changeId,
                         const std::vector<JournalEntry>& entries, long long& lastId,
                         PgWriteFailure& failure);

// The last history row's id, 0 for none.
bool lastJournalId(PgConnection& db, long long& id, std::string& error);

// Whether history rows of this change id were committed.
bool changeCommitted(PgConnection& db, const std::string& changeId, bool& committed);

// One history row as memory is brought up to date from it.
struct PgJournalRow {
    long long id = 0;
    std::string action;
    std::string key;
    std::string before;
    std::string after;
};
// The rows after the id given, in order.
bool journalRowsSince(PgConnection& db, long long id, std::vector<PgJournalRow>& rows,
                      std::string& error);
