#include "storage/pg_register.h"

#include "auth/auth_manager.h"
#include "model/crew_manager.h"
#include "model/journal.h"
#include "storage/pg_connection.h"
#include "storage/pg_load.h"
#include "storage/pg_memory.h"
#include "storage/pg_schema.h"
#include "storage/pg_write.h"

namespace {

// A serialization failure or a deadlock is tried again, a few times.
constexpr int kAttempts = 5;

bool retryable(const PgResult& result) {
    const std::string state = result.state();
    return state == "40001" || state == "40P01";
}

ChangeResult ended(Outcome outcome) {
    ChangeResult result;
    result.outcome = outcome;
    return result;
}

}  // namespace

bool PgRegister::connected() {
    if (!db_.broken()) return true;
    std::string error;
    return db_.reopen(error);
}

void PgRegister::rollback() {
    if (!db_.broken() && db_.inTransaction()) db_.run("ROLLBACK");
}

bool PgRegister::begin(bool catchUpToo) {
    if (!connected()) return false;
    PgResult begun = db_.run("BEGIN");
    // A connection the server dropped since the last action shows only now: one new one.
    if (!begun.ok() && db_.broken()) {
        std::string error;
        if (!db_.reopen(error)) return false;
        begun = db_.run("BEGIN");
    }
    if (!begun.ok() || !db_.run(kWriterLock).ok() || (catchUpToo && !catchUp())) {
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
    // The connection went during the commit, which may or may not have been made: a new
    // connection looks for the change's own history rows.
    std::string error;
    if (!db_.reopen(error)) return false;
    bool found = false;
    return changeCommitted(db_, changeId, found) && found;
}

ChangeResult PgRegister::apply(CrewManager& manager, const std::vector<Change>& changes) {
    manager_ = &manager;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Memory is brought up to date under the lock, so the change is checked against the
        // register as it is committed now.
        if (!begin(true)) return ended(Outcome::saveFailed);
        const MemoryUndo undo = undoFor(manager, changes);
        ChangeResult result = manager.applyInMemory(changes);
        if (result.outcome != Outcome::saved) {
            rollback();
            return result;
        }
        const PgJournalStamp stamp{newChangeId(), journalTime(), manager.account};
        long long last = lastId_;
        PgWriteFailure failure;
        bool retry = false;
        if (!stamp.changeId.empty() &&
            writeRegisterChanges(db_, changes, result.records, stamp, last, failure) &&
            commit(stamp.changeId, retry)) {
            lastId_ = last;
            return result;
        }
        rollback();
        undoInMemory(manager, undo, result.records);
        if (failure.retry || retry) continue;
        return ended(failure.outcome);
    }
    return ended(Outcome::saveFailed);
}

ChangeResult PgRegister::apply(AuthManager& auth, const AccountChange& change) {
    auth_ = &auth;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!begin(true)) return ended(Outcome::saveFailed);
        User* user = nullptr;
        for (User& one : auth.users) {
            if (one.account == change.account) {
                user = &one;
                break;
            }
        }
        const bool adding = change.kind == AccountChange::addAccount;
        if (adding == (user != nullptr)) {
            rollback();
            return ended(adding ? Outcome::keyTaken : Outcome::notFound);
        }
        const PgJournalStamp stamp{newChangeId(), journalTime(), auth.account};
        long long last = lastId_;
        PgWriteFailure failure;
        bool retry = false;
        if (!stamp.changeId.empty() && writeAccountChange(db_, change, stamp, last, failure) &&
            commit(stamp.changeId, retry)) {
            lastId_ = last;
            if (adding)
                auth.users.push_back(User{change.account, change.token, change.role});
            else
                user->password = change.token;
            return ended(Outcome::saved);
        }
        rollback();
        if (failure.retry || retry) continue;
        return ended(failure.outcome);
    }
    return ended(Outcome::saveFailed);
}

bool PgRegister::renewToken(const std::string& account, const std::string& oldToken,
                            const std::string& token) {
    // Memory is not brought up to date here: the caller holds one of the accounts.
    if (!begin(false)) return false;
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

void PgRegister::refresh() {
    if (!connected()) return;
    long long last = 0;
    std::string error;
    if (!lastJournalId(db_, last, error)) {
        if (!db_.broken() || !db_.reopen(error) || !lastJournalId(db_, last, error)) return;
    }
    if (last != lastId_) catchUp();
}
