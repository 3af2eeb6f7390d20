// What only a terminal shows: masked passwords, the pause, clearing, and the terminal's mode
// given back whichever way the program ends.

#include "terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

TEST(Terminal, PasswordIsMaskedAndThePauseAndClearingShow) {
    Workdir dir;
    dir.write("user.txt", userLine("admin", "a c", 1));
    dir.write("crew.txt", "");
    Terminal term(dir);
    EXPECT_NE(term.readUntil("账号：").find("\x1b[H\x1b[2J"), std::string::npos);
    term.type("admin\r");
    term.readUntil("密码：");
    // a, b, Backspace, space, c, an arrow key, Enter: the password is "a c".
    term.type(std::string("ab\x7f c") + "\x1b[A" + "\r");
    const std::string shown = term.readUntil("！");
    EXPECT_EQ(before(shown, "\r\n"), "**\b \b**");
    EXPECT_NE(shown.find("登录成功，欢迎您，admin（管理员）！"), std::string::npos);

    const std::string menu = term.readUntil("请选择：");
    EXPECT_NE(menu.find("\x1b[H\x1b[2J"), std::string::npos);  // the main menu clears first
    term.type("9\r");
    EXPECT_NE(term.readUntil("按回车键继续...").find("  输入有误，请输入 0-6。\r\n\r\n"),
              std::string::npos);
    term.type("\r");
    term.readUntil("请选择：");
    term.type("0\r");
    EXPECT_NE(term.readUntil("再见！").find("感谢使用"), std::string::npos);
    const int status = term.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const termios after = term.mode();
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_TRUE(after.c_lflag & ICANON);
}

TEST(Terminal, BackspaceOnNothingWritesNothingAndInterruptGivesTheModeBack) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    Terminal term(dir);
    term.readUntil("账号：");
    term.type("admin\r");
    term.readUntil("密码：");
    term.type("\x7f\x7fx");
    EXPECT_EQ(term.readUntil("*"), "*");       // the two Backspaces showed nothing
    EXPECT_FALSE(term.mode().c_lflag & ECHO);  // keys are read one by one, unechoed
    term.type("\x03");                         // Ctrl-C while the password is read
    const int status = term.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_TRUE(term.mode().c_lflag & ECHO);
    EXPECT_TRUE(term.mode().c_lflag & ICANON);
}

TEST(Terminal, HangupAndQuitAtThePasswordPromptGiveTheModeBack) {
    const struct {
        int sig;
        const char* key;  // typed, or sent by kill when empty
    } cases[] = {{SIGHUP, ""}, {SIGQUIT, "\x1c"}, {SIGTERM, ""}};
    for (const auto& c : cases) {
        Workdir dir;
        dir.write("user.txt", standardUsers());
        dir.write("crew.txt", "");
        Terminal term(dir);
        term.readUntil("账号：");
        term.type("admin\r");
        term.readUntil("密码：");
        term.type("x");
        term.readUntil("*");
        ASSERT_TRUE(term.keysOneByOne(true));
        if (*c.key != '\0')
            term.type(c.key);
        else
            term.signal(c.sig);
        const int status = term.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << c.sig;
        EXPECT_TRUE(term.mode().c_lflag & ECHO) << c.sig;
        EXPECT_TRUE(term.mode().c_lflag & ICANON) << c.sig;
    }
}

TEST(Terminal, CtrlZGivesTheShellItsModeAndContinuingTakesKeysOneByOneAgain) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    Terminal term(dir, true);
    term.readUntil("账号：");
    term.type("admin\r");
    term.readUntil("密码：");
    term.type("admin");
    term.readUntil("*****");
    term.type("\x1a");  // Ctrl-Z
    EXPECT_NE(term.readUntil("]").find("[stopped echo=1 icanon=1]"), std::string::npos);
    ASSERT_TRUE(term.keysOneByOne(true));  // continued: keys one by one, unechoed, again
    EXPECT_FALSE(term.mode().c_lflag & ECHO);
    term.type("pw\r");  // the password goes on where it was
    EXPECT_NE(term.readUntil("！").find("登录成功，欢迎您，admin"), std::string::npos);
    term.readUntil("请选择：");
    term.type("0\r");
    term.readUntil("再见！");
    EXPECT_EQ(term.wait(), 0);
    EXPECT_TRUE(term.mode().c_lflag & ECHO);
}

TEST(Terminal, PastedAccountPasswordAndChoiceLogInAndLeave) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    Terminal term(dir);
    term.readUntil("账号：");
    term.paste("admin\radminpw\r0\r");
    EXPECT_NE(term.readUntil("再见！").find("登录成功，欢迎您，admin"), std::string::npos);
    const int status = term.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(term.mode().c_lflag & ICANON);
}

TEST(Terminal, PasswordsTypedInChineseAreEmptyAndRefusedAtBothPrompts) {
    Workdir dir;
    const std::string users = standardUsers();
    dir.write("user.txt", users);
    dir.write("crew.txt", "");
    Terminal term(dir);
    term.readUntil("账号：");
    term.type("admin\radminpw\r");
    term.readUntil("请选择：");
    term.type("6\r");
    term.readUntil("请选择：");
    term.type("1\rnewbie\r");
    term.readUntil("密码：");
    term.type("张三\r");  // no key of it is kept
    term.readUntil("：");
    term.type("1\r");
    EXPECT_NE(term.readUntil("继续...").find("  密码不能为空。"), std::string::npos);
    term.type("\r");
    term.readUntil("请选择：");
    term.type("2\rop\r");
    term.readUntil("新密码：");
    term.type("李四\r");
    EXPECT_NE(term.readUntil("继续...").find("  密码不能为空。"), std::string::npos);
    term.type("\r0\r0\r");
    term.readUntil("再见！");
    EXPECT_EQ(term.wait(), 0);
    EXPECT_EQ(dir.read("user.txt"), users);
}

namespace {

const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[F";
const std::string kDelete = "\x1b[3~";
const std::string kOtherKeys = "\x1b[A\x1b[B\x1bOP\x1b[15~";  // Up, Down, F1, F5

// Sixty Chinese characters: wider than the terminal's 100 columns.
std::string wideName() {
    std::string name;
    for (int i = 0; i < 6; ++i) name += "一二三四五六七八九十";
    return name;
}

// Types the keys after the prompt, once it is shown.
void answer(Terminal& term, const std::string& prompt, const std::string& keys) {
    term.readUntil(prompt);
    term.type(keys);
}

// The data-file field of a crew line, tab-separated.
std::string fieldOf(const std::string& file, const std::string& id, size_t index) {
    const size_t at = file.find(id + "\t");
    if (at == std::string::npos) return "<" + id + " missing>";
    std::string line = file.substr(at, file.find('\n', at) - at);
    for (size_t i = 0; i < index; ++i) line = line.substr(line.find('\t') + 1);
    return line.substr(0, line.find('\t'));
}

}  // namespace

// The program edits the line itself: whatever the keys, the answer is what the screen shows.
// One session adds a crew member per row, the name typed with the row's keys, then edits one
// crew member's name and phone through the edit prompts, reaching each dialogue through a menu
// choice that was itself corrected.
TEST(Terminal, KeysAtAPromptAreStoredAsTheScreenShowsThem) {
    const std::string wide = wideName();
    const struct {
        std::string keys;
        std::string stored;
    } cases[] = {
        {"李卫冬\x7f东", "李卫东"},  // DEL
        {"李卫冬\x08东", "李卫东"},  // Ctrl-H
        {"ab李\x7f\x7f"
         "c",
         "ac"},
        {"李东" + kLeft + "卫", "李卫东"},
        {"卫东" + kHome + "李" + kEnd + "甲", "李卫东甲"},
        {"李卫冬" + kLeft + kDelete + "东", "李卫东"},
        {"张" + kOtherKeys + "三", "张三"},
        {"旧名\x15新名", "新名"},
        // The answer wraps; edits on both rows, across the row's end.
        {wide + kLeft + kLeft + "甲" + kHome + kDelete + "乙" + kEnd + "\x7f\x7f",
         "乙" + wide.substr(2, 114) + "甲"},
    };
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "张伟", "男", "1985-04-12", "船长", "13800000001"));
    Terminal term(dir);
    answer(term, "账号：", "admin\r");
    answer(term, "密码：", "adminpw\r");
    answer(term, "请选择：", "1\r");
    for (size_t i = 0; i < std::size(cases); ++i) {
        answer(term, "请选择：",
               "5\x7f"
               "3\r");  // 3, the add dialogue
        answer(term, "工号：", "N" + std::to_string(i) + "\r");
        term.readUntil("姓名：");
        if (cases[i].keys.size() > 100) {
            term.paste(wide);  // typing it key by key would take seconds
            term.type(cases[i].keys.substr(wide.size()) + "\r");
        } else {
            term.type(cases[i].keys + "\r");
        }
        term.paste("男\r1990-01-02\r水手\r139\r");  // the other answers, pasted at once
        EXPECT_NE(term.readUntil("按回车键继续...").find("新增成功"), std::string::npos) << i;
        term.type("\r");
    }
    // The edit prompts: the name corrected, the phone typed over the offered value.
    answer(term, "请选择：", "4\r");
    answer(term, "请输入要修改的工号：", "C001\r");
    answer(term, "姓名[张伟]: ",
           "张卫冬\x7f\x08"
           "伟东\r");
    term.paste("\r\r\r");  // gender, date of birth, rank kept
    answer(term, "电话[13800000001]: ", "139" + kLeft + kLeft + kLeft + "+86 \r");
    EXPECT_NE(term.readUntil("按回车键继续...").find("  修改已保存。"), std::string::npos);
    term.type("\r0\r0\r");
    term.readUntil("再见！");
    EXPECT_EQ(term.wait(), 0);

    const std::string crew = dir.read("crew.txt");
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(fieldOf(crew, "N" + std::to_string(i), 1), cases[i].stored) << i;
    }
    EXPECT_EQ(fieldOf(crew, "C001", 1), "张伟东");
    EXPECT_EQ(fieldOf(crew, "C001", 5), "+86 139");
    EXPECT_TRUE(term.mode().c_lflag & ICANON);
    EXPECT_TRUE(term.mode().c_lflag & ECHO);
}

// Keys typed ahead of their prompts are shown once each, when their prompt reads them, and a
// password typed ahead is never shown: the terminal hands over unechoed keys from the first
// prompt to the end.
TEST(Terminal, KeysTypedAheadAreShownOnceAndAPasswordNever) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    Terminal term(dir);
    term.readUntil("账号：");
    term.paste("admin\radminpw\r1\r3\rQ1\r甲乙\r");
    const std::string shown = term.readUntil("性别（男/女）：");
    EXPECT_EQ(countOf(shown, "甲乙"), 1);
    EXPECT_EQ(countOf(shown, "Q1"), 1);
    EXPECT_EQ(countOf(shown, "admin\r\n"), 1);  // the account; the password is masked
    EXPECT_EQ(shown.find("adminpw"), std::string::npos);
    term.type("\x04");  // Ctrl-D on an empty line: input has ended, the program leaves
    EXPECT_NE(term.readUntil("再见！").find("感谢使用"), std::string::npos);
    EXPECT_EQ(term.wait(), 0);
    EXPECT_EQ(dir.read("crew.txt"), "");
}

// A long paste at a prompt is shown once: each character as it is read, and a line end at each
// row it fills, never the whole line again at every row's end.
TEST(Terminal, ALongPasteIsEchoedOnceAndKeptWhole) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    Terminal term(dir);
    term.readUntil("账号：");
    ASSERT_TRUE(term.keysOneByOne(true));
    std::string account;
    while (account.size() < 100 * 1024) account += "ab李c张";  // wide ones meet every row end
    const std::string shown = term.pasteWhileReading(account + "\r", "密码：");
    ASSERT_TRUE(shown.ends_with("密码：")) << shown.size();
    EXPECT_LE(shown.size(), 4 * account.size());
    // Without the line ends of the rows it filled and of Enter: the account as pasted, once.
    std::string echoed = shown.substr(0, shown.size() - std::string("密码：").size());
    std::erase(echoed, '\r');
    std::erase(echoed, '\n');
    EXPECT_TRUE(echoed == account) << echoed.size() << " bytes shown for " << account.size();
}

// A Tab typed at a prompt stays in the answer, shown as one blank, so the answer is refused as
// the same Tab from a pipe is; the masked password prompt ignores it.
TEST(Terminal, TabTypedIntoAnAnswerIsRefusedAsFromAPipe) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    const std::string crew = crewLine("C001", "张伟", "男", "1985-04-12", "船长", "13800000001");
    dir.write("crew.txt", crew);
    Terminal term(dir);
    answer(term, "账号：", "admin\r");
    answer(term, "密码：", "admin\tpw\r");
    EXPECT_NE(term.readUntil("！").find("登录成功，欢迎您，admin"), std::string::npos);
    answer(term, "请选择：", "1\r");
    answer(term, "请选择：", "3\r");
    answer(term, "工号：", "T1\r");
    answer(term, "姓名：", "甲\t乙\r");
    EXPECT_EQ(term.readUntil("\n"), "甲 乙\r\n");
    term.paste("男\r1990-01-02\r水手\r139\r");
    EXPECT_NE(term.readUntil("按回车键继续...").find("  输入内容不能包含制表符。"),
              std::string::npos);
    term.type("\r0\r0\r");
    term.readUntil("再见！");
    EXPECT_EQ(term.wait(), 0);
    EXPECT_EQ(dir.read("crew.txt"), crew);
}
