#pragma once

#include <string>
#include <vector>

#include "storage/line_reader.h"

struct User;

// The account file, user.txt: one account per line, its name, its password token and its role
// (model/records.h, AccountField), separated by tabs; read at runs of white space, as the file
// may have been written by hand.

struct AccountsRead {
    std::vector<User> users;
    // Accounts whose password word is a damaged token.
    std::vector<std::string> locked;
    // A clear password was found and hashed: the file must be rewritten without it.
    bool upgraded = false;
    // Every line that is not blank was an account line (three words or more).
    bool onlyAccountLines = true;
};

// The accounts of the lines; false when the file cannot be read.
bool readAccounts(const LineSource& lines, AccountsRead& read);
// The content a save writes.
std::string accountsText(const std::vector<User>& users);
