#pragma once

#include <memory>
#include <string>

#include "model/register_store.h"

class PgConnection;
class PgRegister;

// Where this run's register, accounts and history live: the text files of the working
// directory (the default), or the database that brevinor.conf names. The one place that builds
// the stores the managers are given (model/register_store.h).
class Store {
  public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Reads brevinor.conf and connects to the database it names. False when this run cannot
    // go on (status 1), with refusal() the line to say: a brevinor.conf that cannot be read,
    // is not a setting or may have been written by another account, a password in the connection
    // string, a server that cannot be reached, a build without the database store, and unless told
    // otherwise a database without the program's tables.
    bool open(bool needTables = true);
    const std::string& refusal() const { return refusal_; }
    bool database() const { return db_ != nullptr; }
    PgConnection& connection() { return *db_; }

    // The stores of the register and of the accounts, for the managers to be made with: the
    // database's, or the working directory's crew.txt, cert.txt and user.txt. Made for the
    // folder until open() finds a database.
    RegisterStore& registerStore();
    AccountStore& accountStore();

    // The history as journal.txt holds it, from the database; false with why (the text files'
    // history is read as the file it is).
    bool loadHistory(std::string& text, ReadFailure& failure);
    // For the text files: finishes what saves left for the next run that takes the lock (a
    // killed save, lines whose append failed), so that the history read next holds their lines.
    // A database leaves nothing of the kind.
    void finishLeftSaves();

  private:
    std::unique_ptr<PgConnection> db_;
    std::unique_ptr<PgRegister> database_;  // uses db_
    std::unique_ptr<RegisterStore> folderRegister_;
    std::unique_ptr<AccountStore> folderAccounts_;
    std::string refusal_;
};

// brevinor db init | import | export DIR, the action checked: the exit status. The folder of
// an export is opened as given; `shownFolder` is its name as the messages show it (GBK).
int runDbCommand(const std::string& action, const std::string& folder,
                 const std::string& shownFolder);
