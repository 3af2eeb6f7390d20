/*
 * Checks typed names and passwords against the accounts in memory and passes loading, saving and
 * changes on to an account store. A login goes through findLogin, which walks the same vector that
 * the store fills, so the pointer it returns lasts only until that vector changes. A matching
 * login may then renew its token through the store. applyAccountChange edits a bare vector,
 * without store or console.
 */
#include "auth/auth_manager.h"

#include <algorithm>
#include <iostream>
#include <map>

#include "auth/password.h"
#include "console/console.h"

namespace {

// The first account of that name, byte for byte.
User* findUser(std::vector<User>& users, const std::string& account) {
    for (User& user : users) {
        if (user.account == account) return &user;
    }
    return nullptr;
}

// What every failed login costs: as many checks as the name listed most often needs, each of
// the rounds of the costliest token, so the time tells nothing about the name typed (unknown,
// listed twice, once a clear password, or with a token of another round count).
struct LoginCost {
    // Starts at 1, so a name is checked once even when no account has a usable token.
    int checks = 1;
    int rounds = kPasswordIterations;
};

LoginCost loginCost(const std::vector<User>& users) {
    LoginCost cost;
    std::map<std::string_view, int> entries;
    for (const User& user : users) {
        const int rounds = tokenRounds(user.password);
        if (rounds == 0) continue;  // no usable token: never checked
        // With one name listed twice and another once, both with usable tokens, checks ends at 2;
        // a wrong password for the second name then costs one real check and one decoy.
        cost.checks = std::max(cost.checks, ++entries[user.account]);
        cost.rounds = std::max(cost.rounds, rounds);
    }
    return cost;
}

}  // namespace

const char* roleWord(int role) { return role == 1 ? "管理员" : "操作员"; }

// own_ is declared before store_, so it is already set when store_ binds to the object it owns;
// swapping the two members would bind the reference through an empty pointer.
AuthManager::AuthManager(const std::string& userFile)
    : userFile(userFile), own_(folderAccounts()), store_(*own_) {}

AuthManager::AuthManager(AccountStore& store, const std::string& userFile)
    : userFile(userFile), store_(store) {}

AuthManager::~AuthManager() = default;

bool AuthManager::load() {
    readFailure = ReadFailure();
    return store_.load(*this, readFailure);
}

void AuthManager::refresh() { store_.catchUp(*this); }

User* AuthManager::login() {
    std::cout << '\n';
    printTitle("用户登录");
    for (const std::string& account : lockedAccounts) {
        std::cout << "  注意：账号 " << screenText(account)
                  << " 的密码记录已损坏，须由管理员重设密码后才能登录。\n";
    }
    if (clearPasswordsKept) std::cout << "  注意：user.txt 未能改写，其中仍有明文密码。\n";
    // Counts what is left after the current attempt: the failures print 2, 1 and 0, and the third
    // returns null.
    int chances = 2;
    for (;;) {
        const std::string account = readLine("账号：");
        const std::string password = readPassword("密码：");
        if (User* user = findLogin(users, account, password, verifyPassword)) {
            std::cout << "\n登录成功，欢迎您，" << screenText(user->account) << "（"
                      << roleWord(user->role) << "）！\n";
            renewToken(*user, password);
            return user;
        }
        std::cout << "账号或密码错误，剩余 " << chances << " 次机会。\n\n";
        if (chances == 0) return nullptr;
        --chances;
    }
}

bool AuthManager::save() { return store_.saveAll(*this); }

void AuthManager::renewToken(User& user, const std::string& password) {
    if (tokenRounds(user.password) == kPasswordIterations) return;
    const std::string token = hashPassword(password);
    // Without a new token the old one stays in place and goes on working.
    if (token.empty()) return;
    store_.renewToken(*this, user, token);
}

ChangeResult applyAccountChange(std::vector<User>& users, const AccountChange& change) {
    ChangeResult result;
    User* user = findUser(users, change.account);
    if (change.kind == AccountChange::addAccount) {
        if (user != nullptr)
            result.outcome = Outcome::keyTaken;
        else
            users.push_back(User{change.account, change.token, change.role});
    } else {
        // The role in the change is ignored here, so an administrator whose password is set stays
        // one.
        if (user == nullptr)
            result.outcome = Outcome::notFound;
        else
            user->password = change.token;
    }
    return result;
}

ChangeResult AuthManager::apply(const AccountChange& change) { return store_.apply(*this, change); }

User* findLogin(std::vector<User>& users, const std::string& account, const std::string& password,
                bool (*verify)(const std::string& password, const std::string& token, int rounds)) {
    const LoginCost cost = loginCost(users);
    int checks = 0;
    for (User& user : users) {
        if (user.account != account || !isPasswordToken(user.password)) continue;
        ++checks;
        if (verify(password, user.password, cost.rounds)) return &user;
    }
    // Makes up only the checks still lacking; a match has returned before this.
    for (; checks < cost.checks; ++checks) verify(password, decoyToken(), cost.rounds);
    return nullptr;
}
