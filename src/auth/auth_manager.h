#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/change.h"
#include "model/register_store.h"

struct User {
    std::string account;
    std::string password;  // a password token
    int role = 2;          // 1 administrator, anything else operator
};

// "管理员" for role 1, "操作员" for every other role.
const char* roleWord(int role);

class AuthManager {
  public:
    std::vector<User> users;
    std::string userFile;
    // Who makes the changes, for the history.
    std::string account;
    // Accounts whose password word is a damaged token: none can log in until an administrator
    // sets its password. The login screen names them.
    std::vector<std::string> lockedAccounts;
    // Clear passwords were found but the file could not be rewritten without them; the login
    // screen says so.
    bool clearPasswordsKept = false;
    // After a failed load: why.
    ReadFailure readFailure;

    // The accounts kept in this file of a folder.
    explicit AuthManager(const std::string& userFile);
    // The accounts kept in this store, which outlives them; the file name is the one a
    // folder's store uses and the messages show.
    explicit AuthManager(AccountStore& store, const std::string& userFile = "user.txt");
    ~AuthManager();
    AuthManager(const AuthManager&) = delete;
    AuthManager& operator=(const AuthManager&) = delete;

    // Reads the accounts from the store; a clear password found in the file is hashed at once
    // and the file rewritten without it. A damaged token is kept as it is. False when they
    // cannot be read (readFailure says why).
    bool load();
    // The login dialogue: three attempts; the matching account or null.
    User* login();
    // After a successful login: a token of another round count is replaced by one of the
    // current count, with no history line and nothing shown when that save fails.
    void renewToken(User& user, const std::string& password);
    // Replaces the account file whole; on failure it keeps its old content.
    bool save();
    // The accounts read from the file's content held in memory (true when clear passwords were
    // hashed), and the content a save writes: the file format without the file system
    // (storage/account_text.cpp).
    bool loadText(std::string_view text);
    std::string text() const;
    // Reads the file again when another run has saved it since this run last read or wrote it.
    void refresh();
    // Applies a change to the current account file and saves it, while no other run can save
    // (storage/transaction.h has the steps): saved, saveFailed, keyTaken (the account exists)
    // or notFound.
    ChangeResult apply(const AccountChange& change);
    // Whether the accounts are kept in a database rather than in the file.
    bool inDatabase() const { return store_.database(); }

  private:
    std::unique_ptr<AccountStore> own_;  // the folder's, when made from a file name
    AccountStore& store_;
};

// Applies an account change to the accounts in memory only: saved, keyTaken or notFound.
ChangeResult applyAccountChange(std::vector<User>& users, const AccountChange& change);

// The first account of that name whose token the typed password matches, or null. A failed
// login costs the same whatever the name: as many checks as the name listed most often has
// entries with a usable token, made up with checks against decoyToken(), each costing the
// rounds of the costliest token (at least the current count).
User* findLogin(std::vector<User>& users, const std::string& account, const std::string& password,
                bool (*verify)(const std::string& password, const std::string& token, int rounds));
