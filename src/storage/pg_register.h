#pragma once

#include <string>
#include <vector>

#include "model/register_store.h"

class PgConnection;

// The register, accounts and history of one database, as the run's managers see them. Each
// change goes through the transaction of storage/transaction.h with the database as its store
// (PgChangeStore in pg_register.cpp): one database transaction that first takes kWriterLock, so
// writers follow one another and the history's ids follow the order of commits. Unlike the text
// files' store, memory keeps only what was committed: a change whose transaction failed is
// taken back out of memory.
//
// The register and the accounts share the one connection and the history row memory is up to:
// the same object is the store of both.
class PgRegister : public RegisterStore, public AccountStore {
  public:
    // `connection`: the connection string, which names the account's copy of the database's
    // register (storage/pg_register_copy.h).
    PgRegister(PgConnection& db, const std::string& connection)
        : db_(db), connection_(connection) {}

    // The register and the history row it is up to, from one snapshot: the account's copy of
    // the register when it is one of this database, brought up to date from the history rows
    // since, or else the register read from the server and the copy written anew. Accounts read
    // earlier are read again in the snapshot when the history has moved on since.
    bool load(CrewManager& manager, ReadFailure& failure) override;
    // The accounts and the history row they are up to, from one snapshot.
    bool load(AuthManager& auth, ReadFailure& failure) override;
    // Never true: a database has no lines that make no record.
    bool catchUp(CrewManager& manager) override;
    void catchUp(AuthManager& auth) override;
    ChangeResult apply(CrewManager& manager, const std::vector<Change>& changes) override;
    // The records go to the database as a list of additions.
    ChangeResult apply(CrewManager& manager, Additions& additions) override;
    ChangeResult apply(AuthManager& auth, const AccountChange& change) override;
    // Replaces the account's token only while it is still the one this run read.
    void renewToken(AuthManager& auth, User& user, const std::string& token) override;
    // A database is written change by change: nothing is saved whole.
    bool saveAll(CrewManager&) override { return false; }
    bool saveAll(AuthManager&) override { return false; }
    bool database() const override { return true; }
    std::string staleSince() const override { return reached_ ? std::string() : readAt_; }

  private:
    friend class PgChangeStore;

    // The history row memory was last brought up to: start-up reads it with the register.
    void seen(long long id) {
        lastId_ = id;
        noteRead(true);
    }
    // Brings the register and the accounts in memory up to date with what other runs saved.
    void refresh();
    // A connection lost by an earlier action is made again first.
    bool connected();
    // Begins a writing transaction under the lock; busy when the lock was not had in time.
    bool begin(bool& busy);
    // Applies the history rows after the last seen one to memory.
    bool applyRowsSince();
    // Commits a transaction whose history rows carry changeId: true when it is committed, also
    // when the connection was lost during the commit and a new one finds the rows once the old
    // transaction has ended. retry is set for a serialization failure.
    bool commit(const std::string& changeId, bool& retry);
    void rollback();
    // Whether memory was just brought up to date with the database (the time is kept), or
    // could not be.
    void noteRead(bool reached);

    PgConnection& db_;
    std::string connection_;
    CrewManager* manager_ = nullptr;
    AuthManager* auth_ = nullptr;
    long long lastId_ = 0;
    bool reached_ = true;
    std::string readAt_;  // HH:MM, local time
};
