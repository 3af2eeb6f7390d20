#include "auth/auth_manager.h"

#include <iostream>

#include "auth/password.h"
#include "console/console.h"
#include "model/fields.h"
#include "model/line_reader.h"
#include "platform/files.h"

const char* roleWord(int role) { return role == 1 ? "管理员" : "操作员"; }

AuthManager::AuthManager(const std::string& userFile) : userFile(userFile) {}

bool AuthManager::load() {
    bool upgraded = false;
    std::vector<std::string_view> words;
    const bool read = forEachLine(userFile, [&](std::string_view line) {
        splitWords(line, words);
        if (words.size() < 3) return;
        User user;
        user.account = std::string(words[0]);
        user.password = std::string(words[1]);
        if (!strToInt(std::string(words[2]), user.role)) user.role = 2;
        if (!isPasswordToken(user.password)) {
            // A clear password must not stay on disk.
            user.password = hashPassword(user.password);
            upgraded = true;
        }
        users.push_back(user);
    });
    if (!read) return false;
    if (upgraded) save();
    return true;
}

User* AuthManager::login() {
    std::cout << '\n';
    printTitle("用户登录");
    int chances = 2;
    for (;;) {
        const std::string account = readLine("账号：");
        const std::string password = readPassword("密码：");
        for (User& user : users) {
            if (user.account == account && verifyPassword(password, user.password)) {
                std::cout << "\n登录成功，欢迎您，" << user.account << "（" << roleWord(user.role)
                          << "）！\n";
                return &user;
            }
        }
        std::cout << "账号或密码错误，剩余 " << chances << " 次机会。\n\n";
        if (chances == 0) return nullptr;
        --chances;
    }
}

bool AuthManager::save() const {
    std::string text;
    for (const User& user : users) {
        text += user.account + "\t" + user.password + "\t" + std::to_string(user.role) + kLineEnd;
    }
    return replaceFiles({{userFile, text}});
}
