#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "auth/password.h"
#include "harness.h"

namespace {

std::string titleBlock(const std::string& title) {
    const std::string rule(72, '=');
    return rule + "\n  " + title + "\n" + rule + "\n";
}

const std::string kRule = std::string(72, '-') + "\n";

// The end of an administrator's main menu, up to its prompt.
const std::string kAdminMenuEnd = "  6. 用户管理\n  0. 退出系统\n" + kRule + "请选择：";

const std::string kUserMenu = titleBlock("用户管理（管理员）") +
                              "  1. 新增账号\n"
                              "  2. 修改密码\n"
                              "  0. 返回主菜单\n" +
                              kRule + "请选择：";

const std::string kCreatePrompts = "新账号：密码：角色（1-管理员 2-操作员）：";
const std::string kCreated = "  账号创建成功，已写入 user.txt。\n";
const std::string kChanged = "  密码已修改，已写入 user.txt。\n";
const std::string kSaveFailed = "  保存失败，请检查文件是否被占用。\n";

// What the account screen wrote: from its first menu to the main menu that follows it.
std::string userScreen(const std::string& out) {
    return before(after(out, kAdminMenuEnd), titleBlock("Brevinor  V1.0"));
}

struct Account {
    std::string account, token, role;
};

std::vector<Account> accountsOf(const std::string& file) {
    std::vector<Account> accounts;
    std::istringstream lines(file);
    std::string line;
    while (std::getline(lines, line)) {
        if (dataLineEnd() == "\r\n" && !line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        Account a;
        std::getline(words, a.account, '\t');
        std::getline(words, a.token, '\t');
        std::getline(words, a.role, '\t');
        accounts.push_back(a);
    }
    return accounts;
}

}  // namespace

TEST(UserMenu, WrongChoicesAreReportedAndZeroReturns) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    const RunResult r = dir.run(std::string(kAdminLogin) + "6\n9\nabc\n0\n0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(userScreen(r.out),
              kUserMenu + "  输入有误。\n" + kUserMenu + "  输入有误。\n" + kUserMenu);
    // Back in the main menu once, then the farewell.
    EXPECT_EQ(after(r.out, kAdminMenuEnd, 2), "\n  感谢使用，再见！\n");
}

TEST(UserMenu, RefusedNamesDuplicatesAndUnknownAccountsChangeNothing) {
    Workdir dir;
    // Blank-separated, as a hand-made file may be: any rewrite would turn the blanks into tabs.
    // A token of the current round count: a login leaves it as it is.
    const std::string users = "admin " + hashPassword("adminpw") + " 1\n";
    dir.write("user.txt", users);
    dir.write("crew.txt", "");
    const struct {
        std::string name, message;
    } creates[] = {
        {"", "  账号不能为空，也不能包含空白字符。\n"},
        {"a b", "  账号不能为空，也不能包含空白字符。\n"},
        {"a\tb", "  账号不能为空，也不能包含空白字符。\n"},
        {"a\001b", "  输入内容不能包含控制字符。\n"},
        {"ab\x1f", "  输入内容不能包含控制字符。\n"},
        {"a\x1b[2Jb", "  输入内容不能包含控制字符。\n"},
        {"a\x07", "  输入内容不能包含控制字符。\n"},
        {"a\x7f", "  输入内容不能包含控制字符。\n"},
        {std::string("a\0b", 3), "  输入内容不能包含控制字符。\n"},
        {"admin", "  账号已存在。\n"},  // refused only after the password and the role
    };
    std::string input = kAdminLogin + std::string("6\n");
    std::string expected;
    for (const auto& c : creates) {
        input += "1\n" + c.name + "\nrefused-pw\n1\n";
        expected += kUserMenu + kCreatePrompts + c.message;
    }
    // No password is asked for an unknown account; names are compared with their letter case.
    for (const std::string name : {"nobody", "ADMIN"}) {
        input += "2\n" + name + "\n";
        expected += kUserMenu + "账号：  账号不存在。\n";
    }
    const RunResult r = dir.run(input + "0\n0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(userScreen(r.out), expected + kUserMenu);
    EXPECT_EQ(dir.read("user.txt"), users);
    EXPECT_EQ(dir.files().size(), 2u);  // no temporary file left behind
}

TEST(UserMenu, CreatesAccountsThatLogInWithTheirRoles) {
    Workdir dir;
    const std::string users = standardUsers();
    dir.write("user.txt", users);
    dir.write("crew.txt", "");
    const struct {
        std::string name, password, roleAnswer, role;
    } creates[] = {
        {"clerk", "same-pw", "abc", "2"},  // not a number: an operator
        {"boss", "same-pw", "1", "1"},
        {"five", "five-pw", "5", "5"},  // kept as typed, acts as an operator
        {"Admin", "case-pw", "", "2"},  // differs from admin only in letter case
        {"张三", "zhang-pw", "2", "2"},
    };
    std::string input = kAdminLogin + std::string("6\n");
    std::string expected;
    for (const auto& c : creates) {
        input += "1\n" + c.name + "\n" + c.password + "\n" + c.roleAnswer + "\n";
        expected += kUserMenu + kCreatePrompts + kCreated;
    }
    const RunResult r = dir.run(input + "0\n0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(userScreen(r.out), expected + kUserMenu);
    // The main menu still names the administrator who logged in.
    EXPECT_EQ(countOf(r.out, "  当前用户：admin（管理员）"), 2);

    const std::string file = dir.read("user.txt");
    EXPECT_EQ(file.substr(0, users.size()), users);
    const std::vector<Account> accounts = accountsOf(file);
    ASSERT_EQ(accounts.size(), 7u);
    for (size_t i = 0; i < std::size(creates); ++i) {
        const Account& a = accounts[i + 2];
        EXPECT_EQ(a.account, creates[i].name);
        EXPECT_EQ(a.role, creates[i].role) << a.account;
        EXPECT_EQ(a.token.rfind("$pbkdf2-sha256$600000$", 0), 0u) << a.account;
        EXPECT_TRUE(isPasswordToken(a.token)) << a.account;
        EXPECT_EQ(file.find(creates[i].password), std::string::npos) << a.account;
    }
    EXPECT_NE(accounts[2].token, accounts[3].token);  // same password, own salt

    // Role 5 logs in as an operator and is refused the account screen, without a pause.
    const RunResult five = dir.run("five\nfive-pw\n6\n0\n");
    EXPECT_NE(five.out.find("登录成功，欢迎您，five（操作员）！"), std::string::npos);
    EXPECT_EQ(countOf(five.out, "  6. 用户管理"), 0);
    EXPECT_EQ(countOf(five.out, "请选择：  权限不足。\n" + titleBlock("Brevinor  V1.0")), 1);
    EXPECT_EQ(countOf(five.out, "用户管理（管理员）"), 0);

    const RunResult boss = dir.run("boss\nsame-pw\n6\n0\n0\n");
    EXPECT_NE(boss.out.find("登录成功，欢迎您，boss（管理员）！"), std::string::npos);
    EXPECT_EQ(userScreen(boss.out), kUserMenu);
}

TEST(UserMenu, ChangedPasswordReplacesTheOldOneAtTheNextLogin) {
    Workdir dir;
    const std::string twins = userLine("twin", "twin-a", 2) + userLine("twin", "twin-b", 2);
    const std::string users = standardUsers() + twins;
    dir.write("user.txt", users);
    dir.write("crew.txt", "");
    const std::vector<Account> old = accountsOf(users);
    // The administrator's own password too: the session goes on.
    const RunResult r = dir.run(std::string(kAdminLogin) +
                                "6\n2\nop\nop-new\n2\ntwin\ntwin-new\n2\nadmin\nadmin-new\n0\n0\n");
    EXPECT_EQ(r.status, 0);
    const std::string change = kUserMenu + "账号：新密码：" + kChanged;
    EXPECT_EQ(userScreen(r.out), change + change + change + kUserMenu);
    EXPECT_EQ(countOf(r.out, "  当前用户：admin（管理员）"), 2);

    const std::string file = dir.read("user.txt");
    const std::vector<Account> now = accountsOf(file);
    ASSERT_EQ(now.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(now[i].account, old[i].account);
        EXPECT_EQ(now[i].role, old[i].role);
        EXPECT_NE(now[i].token, old[i].token) << now[i].account;
        EXPECT_TRUE(isPasswordToken(now[i].token)) << now[i].account;
    }
    // Of two entries with the same name only the first is changed.
    EXPECT_EQ(now[3].token, old[3].token);
    for (const char* password : {"op-new", "twin-new", "admin-new"}) {
        EXPECT_EQ(file.find(password), std::string::npos) << password;
    }

    const RunResult next = dir.run("op\noppw\nop\nop-new\n0\n");
    EXPECT_EQ(before(next.out, titleBlock("Brevinor  V1.0")),
              "\n" + titleBlock("用户登录") + "账号：密码：账号或密码错误，剩余 2 次机会。\n\n" +
                  "账号：密码：\n登录成功，欢迎您，op（操作员）！\n");
}

TEST(UserMenu, FailedSaveKeepsTheChangeForTheRestOfTheRun) {
    Workdir dir;
    const std::string users = standardUsers();
    dir.write("user.txt", users);
    dir.write("crew.txt", "");
    dir.makeDir(kLockFile);  // no lock can be had, so no save can be made
    const RunResult r = dir.run(std::string(kAdminLogin) +
                                "6\n1\nclerk\nclerk-pw\n2\n1\nclerk\nother-pw\n2\n"
                                "2\nclerk\nclerk-new\n0\n0\n");
    EXPECT_EQ(r.status, 0);
    // The account exists for the rest of the run, and its password can be set again.
    const std::string expected = kUserMenu + kCreatePrompts + kSaveFailed + kUserMenu +
                                 kCreatePrompts + "  账号已存在。\n" + kUserMenu +
                                 "账号：新密码：" + kSaveFailed + kUserMenu;
    EXPECT_EQ(userScreen(r.out), expected);
    EXPECT_EQ(dir.read("user.txt"), users);
}

TEST(UserMenu, EmptyPasswordsAreRefusedAtBothPrompts) {
    Workdir dir;
    const std::string users = standardUsers();
    dir.write("user.txt", users);
    dir.write("crew.txt", "");
    std::string input = kAdminLogin + std::string("6\n");
    std::string expected;
    for (const char* password : {"", "   "}) {
        input += "1\nnewbie\n" + std::string(password) + "\n1\n";
        expected += kUserMenu + kCreatePrompts + "  密码不能为空。\n";
        input += "2\nop\n" + std::string(password) + "\n";
        expected += kUserMenu + "账号：新密码：  密码不能为空。\n";
    }
    const RunResult r = dir.run(input + "0\n0\n");
    EXPECT_EQ(userScreen(r.out), expected + kUserMenu);
    EXPECT_EQ(dir.read("user.txt"), users);
}
