#pragma once

#include <string>
#include <vector>

#include "model/register_database.h"

class PgConnection;

// The register, accounts and history of one database, as the run's managers see them. Each
// change goes through the transaction of storage/transaction.h with the database as its store
// (PgChangeStore in pg_register.cpp): one database transaction that first takes kWriterLock, so
// writers follow one another and the history's ids follow the order of commits. Unlike the text
// files' store, memory keeps only what was committed: a change whose transaction failed is
// taken back out of memory.
class PgRegister : public RegisterDatabase {
  public:
    explicit PgRegister(PgConnection& db) : db_(db) {}

    // The managers memory is kept in; either may be absent (a command without accounts).
    void attach(CrewManager* manager) { manager_ = manager; }
    void attach(AuthManager* auth) { auth_ = auth; }
    // The history row memory was last brought up to: start-up reads it with the register.
    void seen(long long id) {
        lastId_ = id;
        noteRead(true);
    }
    long long lastSeen() const { return lastId_; }

    ChangeResult apply(CrewManager& manager, const std::vector<Change>& changes) override;
    ChangeResult apply(AuthManager& auth, const AccountChange& change) override;
    bool renewToken(const std::string& account, const std::string& oldToken,
                    const std::string& token) override;
    void refresh() override;
    std::string staleSince() const override { return reached_ ? std::string() : readAt_; }

  private:
    friend class PgChangeStore;

    // A connection lost by an earlier action is made again first.
    bool connected();
    // Begins a writing transaction under the lock; busy when the lock was not had in time.
    bool begin(bool& busy);
    // Applies the history rows after the last seen one to memory.
    bool catchUp();
    // Commits a transaction whose history rows carry changeId: true when it is committed, also
    // when the connection was lost during the commit and a new one finds the rows once the old
    // transaction has ended. retry is set for a serialization failure.
    bool commit(const std::string& changeId, bool& retry);
    void rollback();
    // Whether memory was just brought up to date with the database (the time is kept), or
    // could not be.
    void noteRead(bool reached);

    PgConnection& db_;
    CrewManager* manager_ = nullptr;
    AuthManager* auth_ = nullptr;
    long long lastId_ = 0;
    bool reached_ = true;
    std::string readAt_;  // HH:MM, local time
};
