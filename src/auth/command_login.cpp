#include "auth/command_login.h"

#include <iostream>

#include "auth/auth_manager.h"
#include "auth/password.h"
#include "console/console.h"
#include "console/system_text.h"

bool loginAdministrator(const std::string& userFile, std::string& account) {
    AuthManager auth(userFile);
    if (!auth.load()) {
        std::cout << "无法打开用户数据文件 " << userFile << "，程序退出。\n";
        return false;
    }
    return loginAdministrator(auth, account);
}

bool loginAdministrator(AuthManager& auth, std::string& account) {
    for (int chances = 2;; --chances) {
        const std::string typed = gbkFromSystem(readLine("账号："));
        // Typed in a UTF-8 terminal, a password is turned into the GBK it was set in.
        const std::string password = gbkFromSystem(readPassword("密码："));
        if (User* user = findLogin(auth.users, typed, password, verifyPassword)) {
            auth.renewToken(*user, password);
            if (user->role != 1) {
                std::cout << "  权限不足。\n";
                return false;
            }
            account = user->account;
            return true;
        }
        std::cout << "账号或密码错误，剩余 " << chances << " 次机会。\n\n";
        // A script that gave no more lines gets no more attempts.
        if (chances == 0 || inputEnded()) {
            std::cout << "  登录失败，未作任何更改。\n";
            return false;
        }
    }
}
