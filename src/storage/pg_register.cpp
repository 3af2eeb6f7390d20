#include "storage/pg_register.h"

#include <functional>

#include "auth/auth_manager.h"
#include "model/additions.h"
#include "model/change_history.h"
#include "model/crew_manager.h"
#include "model/crew_register.h"
#include "model/journal.h"
#include "platform/clock.h"
#include "storage/pg_connection.h"
#include "storage/pg_load.h"
#include "storage/pg_memory.h"
#include "storage/pg_register_copy.h"
#include "storage/pg_schema.h"
#include "storage/pg_sql_changes.h"
#include "storage/pg_write.h"
#include "storage/transaction.h"

namespace {

// A serialization failure or a deadlock is tried again, a few times.
constexpr int kAttempts = 5;

bool retryable(const PgResult& result) {
    const std::string state = result.state();
    return state == "40001" || state == "40P01";
}

// Why a read of the database failed: a lock another session holds too long, or a statement past
// its time limit, is a busy database, to be tried again.
bool readFailed(const PgConnection& db, bool busy, const std::string& error, ReadFailure& failure) {
    failure.kind = busy || db.busy() ? ReadFailure::busy : ReadFailure::database;
    failure.message = error;
    return false;
}

// A copy further behind than this is read from the server again: past it, applying the rows
// would cost more than reading the register.
constexpr long long kMostRowsToCatchUp = 200000;
// A copy that needed more rows than this to catch up is written anew.
constexpr size_t kRowsBeforeRewrite = 2000;

// The register from the copy and the history rows since it, inside the caller's snapshot, whose
// last row is `last`: false when there is no copy of use, memory then to be read from the
// server. rowsApplied counts the rows the copy was behind.
bool loadFromCopy(PgConnection& db, const std::string& path, long long last, CrewManager& manager,
                  size_t& rowsApplied) {
    long long id = 0;
    std::string mark;
    if (!readRegisterCopy(path, manager, id, mark)) return false;
    std::vector<PgJournalRow> rows;
    std::string error;
    if (id > last || last - id > kMostRowsToCatchUp || journalRowMark(db, id) != mark ||
        !journalRowsSince(db, id, rows, error)) {
        return false;
    }
    applyJournalRows(&manager, rows);
    rowsApplied = rows.size();
    return true;
}

}  // namespace

// The database as the store of one change (storage/transaction.h):
//   lock      BEGIN and the writers' lock. A lock that cannot be had shows as a catch-up that
//             fails, so the change is never applied to memory.
//   catch up  The history rows since the last one seen, applied to memory.
//   write     The change's rows (each locked first) and its history rows with a new change id,
//             then COMMIT; when anything fails, the transaction is rolled back and the change
//             taken back out of memory.
//   unlock    A transaction still open is rolled back.
class PgChangeStore : public ChangeStore {
  public:
    PgChangeStore(PgRegister& reg, std::function<void(const StoredChange&)> takeBack)
        : reg_(reg), takeBack_(std::move(takeBack)) {}

    bool lock() override {
        begun_ = reg_.begin(failure_.busy);
        return true;
    }
    bool catchUp() override {
        if (!begun_) return false;
        if (reg_.applyRowsSince()) {
            reg_.noteRead(true);
            return true;
        }
        failure_.busy = reg_.db_.busy();
        return false;
    }
    bool write(StoredChange& change, bool& journalFailed) override {
        journalFailed = false;
        const std::string changeId = newChangeId();
        long long last = reg_.lastId_;
        bool retry = false;
        const bool written =
            !changeId.empty() &&
            (change.changes != nullptr
                 ? writeRegisterChanges(reg_.db_, *change.changes, *change.records, failure_)
                 : writeAccountChange(reg_.db_, *change.account, failure_)) &&
            writeJournalEntries(reg_.db_, changeId, change.entries, last, failure_) &&
            reg_.commit(changeId, retry);
        if (written) {
            reg_.lastId_ = last;
            return true;
        }
        failure_.retry = failure_.retry || retry;
        failure_.busy = failure_.busy || reg_.db_.busy();
        reg_.rollback();
        takeBack_(change);
        return false;
    }
    void unlock() override { reg_.rollback(); }

    // Why the write failed: a refusal the rules give, or worth trying again.
    const PgWriteFailure& failure() const { return failure_; }

  private:
    PgRegister& reg_;
    std::function<void(const StoredChange&)> takeBack_;
    bool begun_ = false;
    PgWriteFailure failure_;
};

// Whether a transaction's result stands, or the database asks for it again. A failed write
// reports the database's refusal in place of a failed save.
bool settled(ChangeResult& result, const PgChangeStore& store) {
    if (result.outcome != Outcome::saveFailed) return true;
    if (store.failure().retry) return false;
    result.outcome = store.failure().outcome;
    result.busy = store.failure().busy;
    return true;
}

bool PgRegister::connected() {
    if (!db_.broken()) return true;
    std::string error;
    return db_.reopen(error);
}

void PgRegister::rollback() {
    if (!db_.broken() && db_.inTransaction()) db_.run("ROLLBACK");
}

bool PgRegister::begin(bool& busy) {
    busy = false;
    if (!connected()) return false;
    PgResult begun = db_.run("BEGIN");
    // A connection the server dropped since the last action shows only now: one new one.
    if (!begun.ok() && db_.broken()) {
        std::string error;
        if (!db_.reopen(error)) return false;
        begun = db_.run("BEGIN");
    }
    if (!begun.ok() || !db_.run(kWriterLock).ok()) {
        // Another session holding the lock longer than the lock wait allows: busy.
        busy = db_.busy();
        rollback();
        return false;
    }
    // Every row the transaction changes gets its journal row from this run: the database's
    // own journalling of changes made in SQL leaves them alone.
    if (!db_.run(kJournalledHere).ok()) {
        rollback();
        return false;
    }
    return true;
}

bool PgRegister::applyRowsSince() {
    std::vector<PgJournalRow> rows;
    std::string error;
    if (!journalRowsSince(db_, lastId_, rows, error)) return false;
    if (rows.empty()) return true;
    const bool accounts = applyJournalRows(manager_, rows);
    if (accounts && auth_ != nullptr) loadAccounts(db_, *auth_, error);
    lastId_ = rows.back().id;
    return true;
}

bool PgRegister::commit(const std::string& changeId, bool& retry) {
    const PgResult committed = db_.run("COMMIT");
    if (committed.ok()) return true;
    retry = retryable(committed);
    if (!db_.broken() || changeId.empty()) return false;
    // The connection went during the commit, which may have been made, not made, or still be
    // under way on the server. The old transaction holds the writers' lock until it has ended
    // either way, so a new connection takes that lock before it looks for the change's own
    // history rows.
    std::string error;
    if (!db_.reopen(error)) return false;
    bool found = false;
    const bool looked =
        db_.run("BEGIN").ok() && db_.run(kWriterLock).ok() && changeCommitted(db_, changeId, found);
    rollback();
    return looked && found;
}

ChangeResult PgRegister::apply(CrewManager& manager, const std::vector<Change>& changes) {
    manager_ = &manager;
    ChangeResult result;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        MemoryUndo undo;
        PgChangeStore store(*this, [&](const StoredChange& stored) {
            undoInMemory(manager, undo, *stored.records);
        });
        // Only this change's records and history rows: memory holds nothing unsaved.
        const auto toStore = [&](const ChangeResult& applied) {
            StoredChange stored;
            stored.changes = &changes;
            stored.records = &applied.records;
            stored.entries = historyOf(applied.records, manager.account);
            return stored;
        };
        result = transact(
            store,
            [&] {
                undo = undoFor(manager, changes);
                return applyChange(manager, changes);
            },
            toStore);
        if (settled(result, store)) return result;
    }
    return result;
}

ChangeResult PgRegister::apply(CrewManager& manager, Additions& additions) {
    const ChangeResult result = apply(manager, changesOf(additions));
    if (result.outcome == Outcome::saved) {
        additions.crews.clear();
        additions.certs.clear();
        additions.owners.clear();
    }
    return result;
}

ChangeResult PgRegister::apply(AuthManager& auth, const AccountChange& change) {
    auth_ = &auth;
    ChangeResult result;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string oldToken;
        PgChangeStore store(*this, [&](const StoredChange&) {
            // Back out of memory: the new account, or the new token.
            for (size_t i = auth.users.size(); i-- > 0;) {
                if (auth.users[i].account != change.account) continue;
                if (change.kind == AccountChange::addAccount)
                    auth.users.erase(auth.users.begin() + static_cast<std::ptrdiff_t>(i));
                else
                    auth.users[i].password = oldToken;
                break;
            }
        });
        const auto toStore = [&](const ChangeResult&) {
            StoredChange stored;
            stored.account = &change;
            stored.entries.push_back(historyOf(change, auth.account));
            return stored;
        };
        result = transact(
            store,
            [&] {
                for (const User& user : auth.users) {
                    if (user.account == change.account) {
                        oldToken = user.password;
                        break;
                    }
                }
                return applyAccountChange(auth.users, change);
            },
            toStore);
        if (settled(result, store)) return result;
    }
    return result;
}

void PgRegister::renewToken(AuthManager&, User& user, const std::string& token) {
    // Memory is not brought up to date here: the caller holds one of the accounts.
    bool busy = false;
    if (!begin(busy)) return;
    const PgResult renewed =
        db_.run("UPDATE brevinor.account SET token = $3 WHERE account = $1 AND token = $2",
                {user.account, user.password, token});
    bool retry = false;
    // Only the token this run read is replaced; no history row records it.
    if (!renewed.ok() || renewed.affectedRows() != 1 || !commit("", retry)) {
        rollback();
        return;
    }
    user.password = token;
}

void PgRegister::noteRead(bool reached) {
    reached_ = reached;
    if (!reached) return;
    const LocalTime now = localNow();
    const auto twoDigits = [](int n) {
        const char digits[] = {char('0' + n / 10 % 10), char('0' + n % 10)};
        return std::string(digits, 2);
    };
    readAt_ = twoDigits(now.hour) + ":" + twoDigits(now.minute);
}

void PgRegister::refresh() {
    if (!connected()) return noteRead(false);
    long long last = 0;
    std::string error;
    if (!lastJournalId(db_, last, error)) {
        if (!db_.broken() || !db_.reopen(error) || !lastJournalId(db_, last, error)) {
            return noteRead(false);
        }
    }
    noteRead(last == lastId_ || applyRowsSince());
}

bool PgRegister::catchUp(CrewManager& manager) {
    manager_ = &manager;
    refresh();
    return false;
}

void PgRegister::catchUp(AuthManager& auth) {
    auth_ = &auth;
    refresh();
}

bool PgRegister::load(AuthManager& auth, ReadFailure& failure) {
    std::string error;
    long long last = 0;
    const PgResult begun = db_.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const bool read =
        begun.ok() && lastJournalId(db_, last, error) && loadAccounts(db_, auth, error);
    const bool busy = db_.busy();
    db_.run(read ? "COMMIT" : "ROLLBACK");
    if (!read) return readFailed(db_, busy, begun.ok() ? error : begun.message(), failure);
    auth_ = &auth;
    seen(last);
    return true;
}

bool PgRegister::load(CrewManager& manager, ReadFailure& failure) {
    std::string error;
    long long last = 0;
    const PgResult begun = db_.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    // The whole register may take longer than a statement's time limit to read.
    bool read = begun.ok() && db_.run(kNoStatementLimit).ok() && lastJournalId(db_, last, error);
    size_t rowsApplied = 0;
    const std::string copyPath = registerCopyPath(connection_);
    const bool fromCopy = read && loadFromCopy(db_, copyPath, last, manager, rowsApplied);
    if (read && !fromCopy) read = loadRegister(db_, manager, error);
    if (read && auth_ != nullptr && last != lastId_) read = loadAccounts(db_, *auth_, error);
    // A register with no history yet has no row to mark a copy with.
    const bool writeCopy = read && last > 0 && (!fromCopy || rowsApplied > kRowsBeforeRewrite);
    const std::string mark = writeCopy ? journalRowMark(db_, last) : "";
    const bool busy = db_.busy();
    db_.run(read ? "COMMIT" : "ROLLBACK");
    if (!read) return readFailed(db_, busy, begun.ok() ? error : begun.message(), failure);
    manager_ = &manager;
    seen(last);
    if (!mark.empty()) writeRegisterCopy(copyPath, manager, last, mark);
    return true;
}
