/*
 * Drives the built program through its start, from reading the data files through login and the
 * main menu to the exit. Each test fills a fresh Workdir, hands over all keyboard input as one
 * string, and checks the screen text, the exit status or the files left behind. Whole screens are
 * put together from shared blocks, so a change of wording or layout is made in one place here.
 * Tests that start the program more than once on one folder rely on the files the earlier run
 * left.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iterator>

#include "auth/password.h"
#include "harness.h"

namespace {

// Ends at the prompt without a line end. Piped input is not echoed, so the program's next output
// follows the colon directly in the expected text.
const std::string kAdminMenu =
    "------------------------------------------------------------------------\n"
    "  1. 船员档案管理\n"
    "  2. 证书管理\n"
    "  3. 到期预警\n"
    "  4. 查询与统计\n"
    "  5. 报表导出\n"
    "  6. 用户管理\n"
    "  0. 退出系统\n"
    "------------------------------------------------------------------------\n"
    "请选择：";

// Lacks entry 6, though the program still knows that choice: it answers 6 with a refusal and names
// the range as 0-6.
const std::string kOperatorMenu =
    "------------------------------------------------------------------------\n"
    "  1. 船员档案管理\n"
    "  2. 证书管理\n"
    "  3. 到期预警\n"
    "  4. 查询与统计\n"
    "  5. 报表导出\n"
    "  0. 退出系统\n"
    "------------------------------------------------------------------------\n"
    "请选择：";

std::string titleBlock(const std::string& title) {
    const std::string rule(72, '=');
    return rule + "\n  " + title + "\n" + rule + "\n";
}

}  // namespace

TEST(Startup, MissingAccountFileEndsWithStatusOne) {
    Workdir dir;
    dir.write("crew.txt", "");
    // The login lines are there to be read, yet the expected output has no login title: the
    // account file is checked before anyone is asked.
    const RunResult r = dir.run(kAdminLogin);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "无法打开用户数据文件 user.txt，程序退出。\n新的登记册请先运行：brevinor init\n");
}

// The four expiry dates sit on the edges of the two counts. Yesterday is expired; today is not
// expired yet and counts as due, as does day 90; day 91 counts in neither. That gives 1 expired
// and 2 due out of 4.
TEST(Startup, AdministratorSeesFiguresAndLeaves) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01"));
    dir.write(
        "cert.txt",
        certLine("A1", "C001", 1, "适任证书", "2020-01-01", dayFromToday(-1), "局", "船长",
                 "远洋") +
            certLine("A2", "C001", 1, "适任证书", "2020-01-01", dayFromToday(0), "局", "船长",
                     "远洋") +
            certLine("A3", "C001", 3, "培训", "2020-01-01", dayFromToday(90), "局", "消防", "") +
            certLine("A4", "C001", 3, "培训", "2020-01-01", dayFromToday(91), "局", "消防", ""));
    const RunResult r = dir.run(std::string(kAdminLogin) + "0\n");
    EXPECT_EQ(r.status, 0);
    const std::string expected =
        "\n" + titleBlock("用户登录") + "账号：密码：\n登录成功，欢迎您，admin（管理员）！\n" +
        titleBlock("Brevinor  V1.0") + "  当前用户：admin（管理员）    今天：" + dayFromToday(0) +
        "\n  船员 1 人 | 证书 4 本 | 已过期 1 本 | 90 天内到期 2 本\n" + kAdminMenu +
        "\n  感谢使用，再见！\n";
    EXPECT_EQ(r.out, expected);
}

namespace {

std::string loginBlock() { return "\n" + titleBlock("用户登录"); }

// The figures must bring their own line end, since the menu's rule follows them directly.
std::string mainScreen(const std::string& who, const std::string& figures,
                       const std::string& menu) {
    return titleBlock("Brevinor  V1.0") + "  当前用户：" + who + "    今天：" + dayFromToday(0) +
           "\n" + figures + menu;
}

// The tests using this write no cert.txt, so it also shows that a missing certificate file counts
// as no certificates, unlike a missing crew.txt, which ends the program.
const std::string kNoFigures = "  船员 0 人 | 证书 0 本 | 已过期 0 本 | 90 天内到期 0 本\n";

}  // namespace

TEST(Startup, ThreeFailedLoginsEndWithStatusZero) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    // Three pairs: a wrong password, the right password under a name in the wrong case, and an
    // empty account with an empty password. The final 0 is left over, because the program ends
    // after the third failure.
    const RunResult r = dir.run("admin\nwrong\nAdmin\nadminpw\n\n\n0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, loginBlock() +
                         "账号：密码：账号或密码错误，剩余 2 次机会。\n\n"
                         "账号：密码：账号或密码错误，剩余 1 次机会。\n\n"
                         "账号：密码：账号或密码错误，剩余 0 次机会。\n\n"
                         "\n登录失败次数过多，系统退出。\n");
}

TEST(Startup, LoginAtTheSecondTryAndAnOperatorsMenu) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    // 6 is refused without a pause; 7, -1, abc and an empty line are wrong choices.
    const RunResult r =
        dir.run("op\nadminpw\n" + std::string(kOperatorLogin) + "6\n7\n-1\nabc\n\n0\n");
    EXPECT_EQ(r.status, 0);
    // The screen is drawn again after each refused or wrong choice: once after the login, once
    // after 6 and four times after the wrong choices, six in all.
    const std::string menu = mainScreen("op（操作员）", kNoFigures, kOperatorMenu);
    const std::string wrong = "  输入有误，请输入 0-6。\n";
    EXPECT_EQ(r.out, loginBlock() + "账号：密码：账号或密码错误，剩余 2 次机会。\n\n" +
                         "账号：密码：\n登录成功，欢迎您，op（操作员）！\n" + menu +
                         "  权限不足。\n" + menu + wrong + menu + wrong + menu + wrong + menu +
                         wrong + menu + "\n  感谢使用，再见！\n");
}

TEST(Startup, EndOfInputLeavesLikeChoiceZero) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    const RunResult r = dir.run(kAdminLogin);  // nothing after the login
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after(r.out, "欢迎您，admin（管理员）！\n"),
              mainScreen("admin（管理员）", kNoFigures, kAdminMenu) + "\n  感谢使用，再见！\n");
    // A last choice without its line end still counts.
    const RunResult partial = dir.run(std::string(kAdminLogin) + "9");
    // One message shows the 9 was read as a choice; the end of input after it then leaves with
    // status 0.
    EXPECT_EQ(countOf(partial.out, "  输入有误，请输入 0-6。\n"), 1);
    EXPECT_EQ(partial.status, 0);
}

// In contrast to the account file, the crew file is missed only once somebody has logged in, so
// the welcome line comes before the message.
TEST(Startup, MissingCrewFileEndsWithStatusOneAfterLogin) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    const RunResult r = dir.run(std::string(kAdminLogin) + "0\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, loginBlock() + "账号：密码：\n登录成功，欢迎您，admin（管理员）！\n" +
                         "无法打开船员档案 crew.txt，程序退出。\n");
}

TEST(Startup, EmptyAccountFileLetsNobodyIn) {
    Workdir dir;
    dir.write("user.txt", "");
    dir.write("crew.txt", "");
    const RunResult r = dir.run("\n\n\n\n\n\n");  // an empty account matches no entry either
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(countOf(r.out, "账号或密码错误"), 3);
    EXPECT_NE(r.out.find("登录失败次数过多，系统退出。"), std::string::npos);
}

TEST(Startup, ClearPasswordIsHashedAtFirstStartAndStillLogsIn) {
    Workdir dir;
    dir.write("user.txt", "首任管理员\tfirst-pw\t1\n");
    dir.write("crew.txt", "");
    const RunResult r = dir.run("首任管理员\nfirst-pw\n0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("登录成功，欢迎您，首任管理员（管理员）！"), std::string::npos);
    const std::string file = dir.read("user.txt");
    EXPECT_EQ(file.find("first-pw"), std::string::npos);
    // rfind with position 0 matches only at the start of the file, so the name must come first,
    // with the token right behind its tab.
    EXPECT_EQ(file.rfind("首任管理员\t$pbkdf2-sha256$600000$", 0), 0u);
    EXPECT_FALSE(dir.exists("user.txt.tmp"));
    // The hashed entry logs in the same way at the next start.
    const RunResult again = dir.run("首任管理员\nfirst-pw\n0\n");
    EXPECT_NE(again.out.find("登录成功"), std::string::npos);
    // Equal bytes show that a hashed entry is not hashed again with a new salt at each start.
    EXPECT_EQ(dir.read("user.txt"), file);
}

// The role in the welcome line tells which entry matched. A search that stopped at the first entry
// of that name would refuse the second password.
TEST(Startup, TwoEntriesWithOneNameEachLogInWithTheirOwnPassword) {
    Workdir dir;
    dir.write("user.txt", userLine("dup", "one", 1) + userLine("dup", "two", 2));
    dir.write("crew.txt", "");
    EXPECT_NE(dir.run("dup\none\n0\n").out.find("欢迎您，dup（管理员）"), std::string::npos);
    EXPECT_NE(dir.run("dup\ntwo\n0\n").out.find("欢迎您，dup（操作员）"), std::string::npos);
}

TEST(Startup, DamagedTokensAreNamedNeverLogInAndStayAsTheyAre) {
    const std::string good = hashPassword("pw", 1000);
    // The salt starts at 20, the length of "$pbkdf2-sha256$1000$", and runs to the last '$'.
    // Another number of digits in the count given to hashPassword would shift it.
    const std::string salt = good.substr(20, good.rfind('$') - 20);
    const std::string digest = good.substr(good.rfind('$') + 1);
    // The first four keep a valid salt and digest, so only the count can be what is refused; the
    // last keeps a valid count and spoils the digest.
    const std::string words[] = {
        "$pbkdf2-sha256$0$" + salt + "$" + digest,
        "$pbkdf2-sha256$-1$" + salt + "$" + digest,
        "$pbkdf2-sha256$10000001$" + salt + "$" + digest,
        "$pbkdf2-sha256$4294967295$" + salt + "$" + digest,
        "$pbkdf2-sha256$1000$" + salt + "$" + digest + "!",  // bad base64
    };
    std::string file = userLine("admin", "adminpw", 1);
    std::string notices;
    for (size_t i = 0; i < std::size(words); ++i) {
        const std::string name = "u" + std::to_string(i);
        file += name + "\t" + words[i] + "\t1" + dataLineEnd();
        notices += "  注意：账号 " + name + " 的密码记录已损坏，须由管理员重设密码后才能登录。\n";
    }
    Workdir dir;
    dir.write("user.txt", file);
    dir.write("crew.txt", "");
    // Each word is tried as its own password, three accounts to a run (each failed attempt
    // costs a full derivation).
    for (size_t first = 0; first < std::size(words); first += 3) {
        // Five words make two runs: u0 to u2 use up the three attempts, then u3 and u4 fail and
        // the input ends.
        std::string input;
        for (size_t i = first; i < first + 3 && i < std::size(words); ++i) {
            input += "u" + std::to_string(i) + "\n" + words[i] + "\n";
        }
        const RunResult r = dir.run(input);
        // All five notices stand before the first prompt in every run, in file order, whichever
        // accounts are tried.
        EXPECT_EQ(after(r.out, titleBlock("用户登录")).rfind(notices + "账号：", 0), 0u) << first;
        EXPECT_EQ(r.out.find("登录成功"), std::string::npos) << first;
        // A damaged token taken for a clear password would be hashed at the start and would then
        // let its own text log in; the unchanged file rules that out.
        EXPECT_EQ(dir.read("user.txt"), file) << first;
    }
    // An administrator sets a password: the account logs in with it, and the line is a token.
    dir.run(std::string(kAdminLogin) + "6\n2\nu0\nnew-pw\n0\n0\n");
    EXPECT_NE(dir.run("u0\nnew-pw\n0\n").out.find("登录成功，欢迎您，u0"), std::string::npos);
    // Only the line of u0 is replaced; the damaged token of u1 is still there.
    EXPECT_EQ(countOf(dir.read("user.txt"), words[0]), 0);
    EXPECT_EQ(countOf(dir.read("user.txt"), words[1]), 1);
}

TEST(Startup, AFailedRewriteOfClearPasswordsIsToldOnceAndTheProgramGoesOn) {
    Workdir dir;
    // A file larger than the limit below, the screen output smaller: only the rewrite fails.
    std::string file = "admin adminpw 1\n";
    // The first entry, with its clear password, is what calls for a rewrite; the padding takes the
    // file to at least 12000 bytes, well past the limit of 4096.
    for (int i = 0; file.size() < 12000; ++i) file += userLine("pad" + std::to_string(i), "x", 2);
    dir.write("user.txt", file);
    dir.write("crew.txt", "");
    RunOptions failing;
    if (testingWindowsProgram()) {
        // A file-size limit would bind Wine's own writes to its prefix as well, which a new
        // prefix makes larger than any limit the rewrite could be held to. A file without
        // write permission is a read-only file to Windows, and a save leaves it as it is.
        ASSERT_EQ(chmod((dir.path + "/user.txt").c_str(), 0444), 0);
    } else {
        // Root may write a file without write permission; the limit stops the rewrite for
        // every account.
        failing.inChild = fileSizeLimit(4096);
    }
    const RunResult r = dir.run("admin\nadminpw\n0\n", failing);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(countOf(r.out, "  注意：user.txt 未能改写，其中仍有明文密码。\n"), 1);
    // The notice comes straight after the login title, before the first prompt.
    EXPECT_EQ(after(r.out, titleBlock("用户登录")).rfind("  注意：user.txt 未能改写", 0), 0u);
    EXPECT_NE(r.out.find("登录成功，欢迎您，admin（管理员）！"), std::string::npos);
    EXPECT_NE(r.out.find("再见！"), std::string::npos);
    EXPECT_EQ(dir.read("user.txt"), file);
    // Just user.txt and crew.txt: the failed rewrite leaves no partial file beside them.
    EXPECT_EQ(dir.files().size(), 2u);
}
