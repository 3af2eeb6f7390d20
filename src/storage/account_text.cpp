/*
 * Turns account lines into users and back: files and in-memory text are both read through
 * readAccounts, and accountsText makes what a save writes.
 */
#include "storage/account_text.h"

#include "auth/auth_manager.h"
#include "auth/password.h"
#include "model/fields.h"
#include "model/records.h"
#include "platform/files.h"
#include "text/text.h"

bool readAccounts(const LineSource& lines, AccountsRead& read) {
    AccountsRead fresh;
    std::vector<std::string_view> words;
    // Filled apart from the caller's result, which stays untouched when the file cannot be read.
    const OpenResult opened = lines([&](std::string_view line) {
        splitWords(line, words);
        if (words.empty()) return;
        // The short line makes no user, and the flag keeps AccountFiles::load from rewriting the
        // file.
        if (words.size() < AccountField::count) {
            fresh.onlyAccountLines = false;
            return;
        }
        User user;
        user.account = std::string(words[AccountField::name]);
        user.password = std::string(words[AccountField::token]);
        // A role that is no number becomes 2, not the administrator's 1.
        if (!strToInt(std::string(words[AccountField::role]), user.role)) user.role = 2;
        if (hasTokenPrefix(user.password)) {
            // A damaged token is no password: hashing it would let its own text log in.
            if (!isPasswordToken(user.password)) fresh.locked.push_back(user.account);
        } else {
            user.password = hashPassword(user.password);
            fresh.upgraded = true;
        }
        // A locked account is kept here too, so a save writes its damaged token back unchanged.
        fresh.users.push_back(user);
    });
    if (opened != OpenResult::ok) return false;
    read = std::move(fresh);
    return true;
}

std::string accountsText(const std::vector<User>& users) {
    std::string text;
    for (const User& user : users) {
        // Names must hold no white space: "ann lee" would read back as account "ann" with password
        // "lee".
        text += user.account + "\t" + user.password + "\t" + std::to_string(user.role) + kLineEnd;
    }
    return text;
}

// True means a clear password was hashed, so the given text still holds it.
bool AuthManager::loadText(std::string_view text) {
    AccountsRead read;
    readAccounts(linesOfText(text), read);
    users = std::move(read.users);
    lockedAccounts = std::move(read.locked);
    return read.upgraded;
}

std::string AuthManager::text() const { return accountsText(users); }
