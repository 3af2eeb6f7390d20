#pragma once

#include <memory>
#include <string>
#include <vector>

class AuthManager;
class CrewManager;
class PgConnection;
class PgRegister;

// Where this run's register, accounts and history live: the text files of the working
// directory (the default), or the database that brevinor.conf names.
class Store {
  public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Reads brevinor.conf and connects to the database it names. False after the message
    // (status 1): a file that is not a setting, a password in the connection string, a server
    // that cannot be reached, a build without the database store, and unless told otherwise a
    // database without the program's tables.
    bool open(bool needTables = true);
    bool database() const { return db_ != nullptr; }
    PgConnection& connection() { return *db_; }

    // The accounts from the database, which then makes their changes; false after the message.
    bool loadAccounts(AuthManager& auth);
    // The register from the database, which then makes its changes and keeps it up to date, or
    // from the text files as the program's start reads them; false after the message.
    bool loadRegister(CrewManager& manager);
    // The history as journal.txt holds it, from whichever store this is; false after the
    // message.
    bool loadHistory(std::string& text);
    // The history command over whichever store this is: the changes of a key, or those made
    // by an account. The text files' history first gets what saves left for the next run.
    int showHistory(const std::string& key, const std::string& by);
    // For the text files: finishes what saves left for the next run that takes the lock (a
    // killed save, lines whose append failed), so that the history read next holds their lines.
    // A database leaves nothing of the kind.
    void finishLeftSaves();

  private:
    std::unique_ptr<PgConnection> db_;
    std::unique_ptr<PgRegister> register_;  // uses db_
    AuthManager* auth_ = nullptr;
    // The connection string, which names the account's copy of the database's register
    // (storage/pg_register_copy.h).
    std::string connection_;
};

// brevinor db init | import | export DIR, the action checked: the exit status. The folder of
// an export is opened as given; `shownFolder` is its name as the messages show it (GBK).
int runDbCommand(const std::string& action, const std::string& folder,
                 const std::string& shownFolder);
