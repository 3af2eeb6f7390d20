#include "auth/user_menu.h"

#include <iostream>

#include "auth/auth_manager.h"
#include "auth/password.h"
#include "console/console.h"

namespace {

// The account file holds a name as one word, so it must have no blank or control byte in it.
bool isAccountName(const std::string& account) {
    if (account.empty()) return false;
    for (char c : account) {
        if (static_cast<unsigned char>(c) <= 0x20) return false;
    }
    return true;
}

// The first account of that name, byte for byte.
User* findUser(AuthManager& auth, const std::string& account) {
    for (User& user : auth.users) {
        if (user.account == account) return &user;
    }
    return nullptr;
}

void printSaveFailed() { std::cout << "  保存失败，请检查文件是否被占用。\n"; }

void addUserUI(AuthManager& auth) {
    const std::string account = readLine("新账号：");
    const std::string password = readPassword("密码：");
    const int role = readInt("角色（1-管理员 2-操作员）：", 2);
    if (!isAccountName(account)) {
        std::cout << "  账号不能为空，也不能包含空白字符。\n";
        return;
    }
    if (findUser(auth, account) != nullptr) {
        std::cout << "  账号已存在。\n";
        return;
    }
    User user;
    user.account = account;
    user.password = hashPassword(password);
    user.role = role;
    // Without a token the account could never log in: keep nothing rather than a dead entry.
    if (user.password.empty()) {
        printSaveFailed();
        return;
    }
    auth.users.push_back(user);
    if (!auth.save()) {
        printSaveFailed();
        return;
    }
    std::cout << "  账号创建成功，已写入 " << auth.userFile << "。\n";
}

void changePasswordUI(AuthManager& auth) {
    User* user = findUser(auth, readLine("账号："));
    if (user == nullptr) {
        std::cout << "  账号不存在。\n";
        return;
    }
    const std::string token = hashPassword(readPassword("新密码："));
    if (token.empty()) {
        printSaveFailed();
        return;
    }
    user->password = token;
    if (!auth.save()) {
        printSaveFailed();
        return;
    }
    std::cout << "  密码已修改，已写入 " << auth.userFile << "。\n";
}

}  // namespace

void userMenu(AuthManager& auth) {
    for (;;) {
        const int choice = readMenu("用户管理（管理员）",
                                    "  1. 新增账号\n"
                                    "  2. 修改密码\n"
                                    "  0. 返回主菜单\n");
        if (choice == 0) return;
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
