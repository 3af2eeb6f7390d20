// A new register in the database: in one transaction under the writers' lock, the database is
// checked to hold no account, crew member or certificate, then the administrator's row, the
// additions' rows and their history rows go in. A second init waits for the lock and then finds
// the first one's account; anything that fails rolls the whole back.

#include "model/crew_register.h"
#include "storage/first_register.h"
#include "storage/pg_connection.h"
#include "storage/pg_schema.h"
#include "storage/pg_sql_changes.h"
#include "storage/pg_write.h"

namespace {

const char* const kAnyRecord =
    "SELECT EXISTS (SELECT 1 FROM brevinor.account) OR EXISTS (SELECT 1 FROM brevinor.crew) OR "
    "EXISTS (SELECT 1 FROM brevinor.certificate)";

}  // namespace

bool prepareDatabase(PgConnection& db, bool& created, std::vector<std::string>& added,
                     std::string& error, bool& busy) {
    const bool prepared = initSchema(db, created, added, error);
    busy = !prepared && db.busy();
    return prepared;
}

bool databaseHasRegister(PgConnection& db, bool& has, std::string& error) {
    has = false;
    const PgResult tables =
        db.run("SELECT pg_catalog.to_regclass('brevinor.schema_version') IS NOT NULL");
    if (!tables.ok()) {
        error = tables.message();
        return false;
    }
    if (tables.value(0, 0) != "t") return true;
    const PgResult result = db.run(kAnyRecord);
    if (!result.ok()) {
        error = result.message();
        return false;
    }
    has = result.value(0, 0) == "t";
    return true;
}

FirstRegisterResult makeDatabaseRegister(PgConnection& db, const FirstRegister& first) {
    FirstRegisterResult result;
    CrewRegister reg;
    std::vector<RecordChange> records;
    std::vector<JournalEntry> entries;
    if (!buildFirstRegister(first, reg, records, entries)) return result;
    const std::string changeId = newChangeId();
    if (changeId.empty()) return result;

    const auto failed = [&](const std::string& error) {
        result.outcome = db.busy() ? FirstRegisterOutcome::busy : FirstRegisterOutcome::failed;
        result.error = error;
        db.run("ROLLBACK");
        return result;
    };
    // This run journals every row it writes: the database's journalling of changes made in SQL
    // leaves them alone.
    PgResult step = db.run("BEGIN");
    if (!step.ok() || !(step = db.run(kWriterLock)).ok() ||
        !(step = db.run(kJournalledHere)).ok()) {
        return failed(step.message());
    }
    bool has = false;
    std::string error;
    if (!databaseHasRegister(db, has, error)) return failed(error);
    if (has) {
        db.run("ROLLBACK");
        result.outcome = FirstRegisterOutcome::registerThere;
        return result;
    }
    PgWriteFailure failure;
    long long lastId = 0;
    if (!writeAccountChange(db, {AccountChange::addAccount, first.account, first.token, 1},
                            failure) ||
        !writeRegisterChanges(db, first.additions, records, failure) ||
        !writeJournalEntries(db, changeId, entries, lastId, failure)) {
        return failed(failure.message);
    }
    if (!(step = db.run("COMMIT")).ok()) return failed(step.message());
    result.outcome = FirstRegisterOutcome::made;
    return result;
}
