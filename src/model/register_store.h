#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/change.h"

class AuthManager;
class CrewManager;
struct Additions;
struct User;

// Why a store could not be read into memory: a data file, or the database (busy when it gave up
// waiting for another session), with the database's own words.
struct ReadFailure {
    enum Kind { none, crewFile, certFile, accountFile, database, busy };
    Kind kind = none;
    std::string message;
};

// Where a register is kept: the text files of a folder, or a database. The register in memory
// (CrewManager) goes to its store for everything it reads and every change it makes; each
// change takes the steps of storage/transaction.h there.
class RegisterStore {
  public:
    virtual ~RegisterStore() = default;
    // Replaces the register in memory by what the store holds; false with the failure when it
    // cannot be read, the register then left as it was.
    virtual bool load(CrewManager& manager, ReadFailure& failure) = 0;
    // Brings memory up to date with what other runs saved: true when it read something new.
    virtual bool catchUp(CrewManager& manager) = 0;
    // Applies changes in order as one to memory and writes them: when any of them is refused,
    // none is applied (refusedChange says which one).
    virtual ChangeResult apply(CrewManager& manager, const std::vector<Change>& changes) = 0;
    // Adds records made and checked against this register as one change (model/additions.h).
    virtual ChangeResult apply(CrewManager& manager, Additions& additions) = 0;
    // Writes the whole register from memory, with no history; false where nothing was written
    // (a database is written change by change, never whole).
    virtual bool saveAll(CrewManager& manager) = 0;
    // Whether the register is kept in a database rather than in the folder's files: the
    // messages name where a record went.
    virtual bool database() const = 0;
    // Empty while the last try to bring memory up to date reached the store; otherwise the local
    // time, HH:MM, memory was last read from it: what the screens show is from then.
    virtual std::string staleSince() const { return {}; }
};

// Where the accounts are kept: user.txt of a folder, or a database.
class AccountStore {
  public:
    virtual ~AccountStore() = default;
    // Replaces the accounts in memory by what the store holds; false with the failure.
    virtual bool load(AuthManager& auth, ReadFailure& failure) = 0;
    // Brings memory up to date with what other runs saved.
    virtual void catchUp(AuthManager& auth) = 0;
    virtual ChangeResult apply(AuthManager& auth, const AccountChange& change) = 0;
    // Puts a new token in place of the user's, only while the store still holds the one this
    // run read; on failure the user keeps the old one.
    virtual void renewToken(AuthManager& auth, User& user, const std::string& token) = 0;
    // Writes the accounts whole from memory, with no history.
    virtual bool saveAll(AuthManager& auth) = 0;
    virtual bool database() const = 0;
};

// The folder's text files as the store of a register and of accounts (storage/file_store.cpp):
// the files the manager names (CrewManager::crewFile and certFile, AuthManager::userFile).
std::unique_ptr<RegisterStore> folderRegister();
std::unique_ptr<AccountStore> folderAccounts();
