#include "auth/auth_manager.h"

#include <iostream>

#include "auth/password.h"
#include "console/console.h"
#include "model/fields.h"
#include "model/folder_save.h"
#include "model/journal.h"
#include "model/line_reader.h"
#include "model/shared_folder.h"

namespace {

// The first account of that name, byte for byte.
User* findUser(std::vector<User>& users, const std::string& account) {
    for (User& user : users) {
        if (user.account == account) return &user;
    }
    return nullptr;
}

}  // namespace

const char* roleWord(int role) { return role == 1 ? "管理员" : "操作员"; }

AuthManager::AuthManager(const std::string& userFile) : userFile(userFile) {}

std::vector<std::string> AuthManager::folderFiles() const {
    return {userFile, fileBeside(userFile, "crew.txt"), fileBeside(userFile, "cert.txt")};
}

bool AuthManager::load() {
    bool upgraded = false;
    {
        FileLock shared;
        lockFolder(shared, userFile, false);
        if (!loadLocked(upgraded)) return false;
    }
    if (!upgraded) return true;
    // A clear password must not stay on disk; when it has to, the login screen says so. A file
    // with a line that is no account line is not an account file that lost its way: it is
    // never rewritten.
    FileLock exclusive;
    bool journalFailed = false;
    clearPasswordsKept = !onlyAccountLines_ || !lockFolder(exclusive, userFile, true) ||
                         (stampOf(userFile) != seen_ && !loadLocked(upgraded)) ||
                         !onlyAccountLines_ || !saveLocked(exclusive, {}, journalFailed, true);
    return true;
}

bool AuthManager::loadLocked(bool& upgraded) {
    const FileStamp stamp = stampOf(userFile);
    if (!readAccounts(linesOfFile(userFile), upgraded)) return false;
    seen_ = stamp;
    return true;
}

bool AuthManager::loadText(std::string_view text) {
    bool upgraded = false;
    readAccounts(linesOfText(text), upgraded);
    return upgraded;
}

bool AuthManager::readAccounts(const LineSource& lines, bool& upgraded) {
    std::vector<User> fresh;
    std::vector<std::string> locked;
    std::vector<std::string_view> words;
    bool onlyAccounts = true;
    upgraded = false;
    const OpenResult read = lines([&](std::string_view line) {
        splitWords(line, words);
        if (words.empty()) return;
        if (words.size() < 3) {
            onlyAccounts = false;
            return;
        }
        User user;
        user.account = std::string(words[0]);
        user.password = std::string(words[1]);
        if (!strToInt(std::string(words[2]), user.role)) user.role = 2;
        if (hasTokenPrefix(user.password)) {
            // A damaged token is no password: hashing it would let its own text log in.
            if (!isPasswordToken(user.password)) locked.push_back(user.account);
        } else {
            user.password = hashPassword(user.password);
            upgraded = true;
        }
        fresh.push_back(user);
    });
    if (read != OpenResult::ok) return false;
    users = std::move(fresh);
    lockedAccounts = std::move(locked);
    onlyAccountLines_ = onlyAccounts;
    return true;
}

void AuthManager::refresh() {
    if (writesRefused) return;
    if (stampOf(userFile) == seen_) return;
    bool upgraded = false;
    FileLock shared;
    lockFolder(shared, userFile, false);
    loadLocked(upgraded);
}

User* AuthManager::login() {
    std::cout << '\n';
    printTitle("用户登录");
    for (const std::string& account : lockedAccounts) {
        std::cout << "  注意：账号 " << screenText(account)
                  << " 的密码记录已损坏，须由管理员重设密码后才能登录。\n";
    }
    if (clearPasswordsKept) std::cout << "  注意：user.txt 未能改写，其中仍有明文密码。\n";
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

bool AuthManager::save() {
    if (writesRefused) return false;
    FileLock lock;
    if (!lockFolder(lock, userFile, true)) return false;
    finishInterruptedSave(folderFiles());
    bool journalFailed = false;
    return saveLocked(lock, {}, journalFailed);
}

void AuthManager::renewToken(User& user, const std::string& password) {
    if (writesRefused) return;
    if (tokenRounds(user.password) == kPasswordIterations) return;
    const std::string token = hashPassword(password);
    FileLock lock;
    if (token.empty() || !lockFolder(lock, userFile, true)) return;
    finishInterruptedSave(folderFiles());
    // Only the file this run read: a file another run changed meanwhile keeps the old token
    // until the next login.
    if (stampOf(userFile) != seen_) return;
    const std::string old = user.password;
    user.password = token;
    bool journalFailed = false;
    if (!saveLocked(lock, {}, journalFailed, true)) user.password = old;
}

std::string AuthManager::text() const {
    std::string text;
    for (const User& user : users) {
        text += user.account + "\t" + user.password + "\t" + std::to_string(user.role) + kLineEnd;
    }
    return text;
}

bool AuthManager::saveLocked(const FileLock& lock, const std::vector<std::string>& lines,
                             bool& journalFailed, bool checkCurrent) {
    removeLeftovers(folderFiles());
    // The account file holds password tokens: no bits for others, and the staged copy is this
    // run's alone until it is finished.
    StagedFile out;
    const std::string content = text();
    if (!out.open(userFile, accountFileOwnership(userFile)) ||
        !out.write(content.data(), content.size()) || !out.finish()) {
        return false;
    }
    // The file must still be the one this run read (another run's save came first, or
    // someone replaced it while the lock was lost).
    const SaveResult saved = commitSave(
        lock, userFile, {&out}, lines,
        checkCurrent ? std::function<bool()>([this] { return stampOf(userFile) == seen_; })
                     : std::function<bool()>());
    if (!saved.saved) return false;
    journalFailed = saved.journalFailed;
    seen_ = stampOf(userFile);
    return true;
}

ChangeResult AuthManager::apply(const AccountChange& change) {
    ChangeResult result;
    if (writesRefused) {
        result.outcome = Outcome::saveFailed;
        return result;
    }
    FileLock lock;
    const bool locked = lockFolder(lock, userFile, true);
    if (locked) finishInterruptedSave(folderFiles());
    bool upgraded = false;
    // Another run's save comes first: the change is checked against the file it made.
    if (locked && stampOf(userFile) != seen_ && !loadLocked(upgraded)) {
        result.outcome = Outcome::saveFailed;
        return result;
    }
    User* user = findUser(users, change.account);
    if (change.kind == AccountChange::addAccount) {
        if (user != nullptr)
            result.outcome = Outcome::keyTaken;
        else
            users.push_back(User{change.account, change.token, change.role});
    } else {
        if (user == nullptr)
            result.outcome = Outcome::notFound;
        else
            user->password = change.token;
    }
    if (result.outcome != Outcome::saved) return result;
    // The history names the account and its role, never a password or its token.
    const bool adding = change.kind == AccountChange::addAccount;
    const std::string line = journalLine(
        journalTime(), account, adding ? kAddAccountWord : kSetPasswordWord, change.account, "",
        adding ? change.account + "\t" + std::to_string(change.role) : "");
    // A change that could not be saved stays in memory; the next save writes it.
    if (!locked || !saveLocked(lock, {line}, result.journalFailed, true)) {
        result.outcome = Outcome::saveFailed;
    }
    return result;
}

User* findLogin(std::vector<User>& users, const std::string& account, const std::string& password,
                bool (*verify)(const std::string& password, const std::string& token)) {
    bool verified = false;
    for (User& user : users) {
        if (user.account != account || !isPasswordToken(user.password)) continue;
        verified = true;
        if (verify(password, user.password)) return &user;
    }
    if (!verified) verify(password, decoyToken());
    return nullptr;
}
