#include "auth/user_menu.h"

#include <iostream>

#include "auth/auth_manager.h"
#include "auth/password.h"
#include "console/cause_line.h"
#include "console/console.h"
#include "model/entry_rules.h"
#include "model/journal.h"

namespace {

// True, after writing the refusal, when the password is empty: the masked prompt keeps only
// printable ASCII, so a password typed all in Chinese arrives empty too.
bool refuseEmptyPassword(const std::string& password) {
    if (!password.empty()) return false;
    std::cout << "  密码不能为空。\n";
    return true;
}

// The database store writes no user.txt: its messages name the database instead.
void printSaveFailed(const AuthManager& auth) {
    std::cout << (auth.inDatabase() ? "  保存失败，数据库暂时无法写入。\n"
                                    : "  保存失败，请检查文件是否被占用。\n");
}

bool hasAccount(const AuthManager& auth, const std::string& account) {
    for (const User& user : auth.users) {
        if (user.account == account) return true;
    }
    return false;
}

// What a saved, refused or failed change of the account file means to the account screen.
void printOutcome(const AuthManager& auth, const ChangeResult& result, const char* done) {
    switch (result.outcome) {
        case Outcome::saved:
            std::cout << done << (auth.inDatabase() ? "数据库" : " " + auth.userFile) << "。\n";
            if (result.journalFailed) {
                std::cout << kJournalNotice;
                sayCause(result.cause);
            }
            break;
        case Outcome::keyTaken:
            std::cout << "  账号已存在。\n";
            break;
        case Outcome::notFound:
            std::cout << "  账号不存在。\n";
            break;
        default:
            printSaveFailed(auth);
            sayCause(result.cause);
            break;
    }
}

void addUserUI(AuthManager& auth) {
    const std::string account = readLine("新账号：");
    const std::string password = readPassword("密码：");
    const int role = readInt("角色（1-管理员 2-操作员）：", 2);
    if (inputEnded()) return;
    if (refuseControlBytes({account, password})) return;
    if (!isAccountName(account)) {
        std::cout << "  账号不能为空，也不能包含空白字符。\n";
        return;
    }
    if (hasAccount(auth, account)) {
        std::cout << "  账号已存在。\n";
        return;
    }
    if (refuseEmptyPassword(password)) return;
    const std::string token = hashPassword(password);
    // Without a token the account could never log in: keep nothing rather than a dead entry.
    if (token.empty()) {
        printSaveFailed(auth);
        return;
    }
    printOutcome(auth, auth.apply({AccountChange::addAccount, account, token, role}),
                 "  账号创建成功，已写入");
}

void changePasswordUI(AuthManager& auth) {
    const std::string account = readLine("账号：");
    if (!hasAccount(auth, account)) {
        std::cout << "  账号不存在。\n";
        return;
    }
    const std::string password = readPassword("新密码：");
    if (inputEnded()) return;
    if (refuseControlBytes({password})) return;
    if (refuseEmptyPassword(password)) return;
    const std::string token = hashPassword(password);
    if (token.empty()) {
        printSaveFailed(auth);
        return;
    }
    printOutcome(auth, auth.apply({AccountChange::setPassword, account, token, 2}),
                 "  密码已修改，已写入");
}

}  // namespace

void userMenu(AuthManager& auth) {
    for (;;) {
        const int choice = readMenu("用户管理（管理员）",
                                    "  1. 新增账号\n"
                                    "  2. 修改密码\n"
                                    "  0. 返回主菜单\n");
        if (choice == 0) return;
        auth.refresh();
        switch (choice) {
            case 1:
                addUserUI(auth);
                break;
            case 2:
                changePasswordUI(auth);
                break;
            default:
                std::cout << "  输入有误。\n";
                break;
        }
        waitEnter();
    }
}
