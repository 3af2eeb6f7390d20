#pragma once

#include <string>
#include <vector>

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

    explicit AuthManager(const std::string& userFile);

    // Reads the account file; a clear password found there is hashed at once and the file
    // rewritten without it. False when the file cannot be read.
    bool load();
    // The login dialogue: three attempts; the matching account or null.
    User* login();
    // Replaces the account file whole; on failure it keeps its old content.
    bool save() const;
};
