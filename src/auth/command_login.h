#pragma once

#include <string>

// Before a command changes the data, an administrator logs in: the prompts "账号：" and
// "密码：" (the password masked on a terminal), three attempts, the login screen's line after
// a wrong pair and the same cost whether the account exists or not; no title and no welcome.
// True with the account's name (GBK) when an administrator logged in. Otherwise it has written
// why (the start's message when the account file cannot be read, "  登录失败，未作任何更改。"
// after the last failure or at the end of the input, "  权限不足。" for an operator) and the
// command ends with status 1.
bool loginAdministrator(const std::string& userFile, std::string& account);

class AuthManager;
// The same over accounts already read (from a database).
bool loginAdministrator(AuthManager& auth, std::string& account);
