#include "storage/pg_register.h"

#include <functional>

#include "auth/auth_manager.h"
#include "model/crew_manager.h"
#include "model/crew_register.h"
#include "model/journal.h"
#include "platform/clock.h"
#include "storage/pg_connection.h"
#include "storage/pg_load.h"
#include "storage/pg_memory.h"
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
        if (reg_.catchUp()) {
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

bool PgRegister::catchUp() {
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
            const std::string time = journalTime();
            stored.entries.reserve(applied.records.size());
            for (const RecordChange& record : applied.records) {
                stored.entries.push_back(journalEntry(time, manager.account, actionOf(record.kind),
                                                      record.key, record.before, record.after));
            }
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
            // The history names the account and its role, never a password or its token.
            const bool adding = change.kind == AccountChange::addAccount;
            StoredChange stored;
            stored.account = &change;
            stored.entries.push_back(journalEntry(
                journalTime(), auth.account,
                adding ? JournalAction::addAccount : JournalAction::setPassword, change.account, "",
                adding ? change.account + "\t" + std::to_string(change.role) : ""));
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

bool PgRegister::renewToken(const std::string& account, const std::string& oldToken,
                            const std::string& token) {
    // Memory is not brought up to date here: the caller holds one of the accounts.
    bool busy = false;
    if (!begin(busy)) return false;
    const PgResult renewed =
        db_.run("UPDATE brevinor.account SET token = $3 WHERE account = $1 AND token = $2",
                {account, oldToken, token});
    bool retry = false;
    // Only the token this run read is replaced; no history row records it.
    if (!renewed.ok() || renewed.affectedRows() != 1 || !commit("", retry)) {
        rollback();
        return false;
    }
    return true;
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
    noteRead(last == lastId_ || catchUp());
}
