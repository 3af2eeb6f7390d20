// brevinor init [--demo]: a new register in an empty folder, or in the database brevinor.conf
// names, and never over one that is there.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "database_store.h"
#include "harness.h"

namespace {

const char* const kPrompts = "管理员账号：密码：再次输入密码：";
const char* const kRegisterThere = "  此处已有登记册，未作任何更改。\n";

RunResult init(const Workdir& dir, const std::string& answers, bool demo = false,
               RunOptions options = {}) {
    options.args = {"init"};
    if (demo) options.args.push_back("--demo");
    return dir.run(answers, options);
}

std::string made(const std::string& account) {
    return std::string(kPrompts) + "  已建立登记册，管理员：" + account + "。\n";
}

RunResult command(const Workdir& dir, const std::vector<std::string>& args) {
    RunOptions options;
    options.args = args;
    return dir.run("", options);
}

// A line of the history as `history` shows it names the action and the key.
bool historyNames(const std::string& shown, const std::string& action, const std::string& key) {
    return shown.find(action) != std::string::npos && shown.find(key) != std::string::npos;
}

mode_t modeOf(const Workdir& dir, const std::string& name) {
    struct stat st = {};
    stat((dir.path + "/" + name).c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST(InitCommand, MakesARegisterItsAdministratorLogsIntoWithTheAccountInTheHistory) {
    Workdir dir;
    const RunResult r = init(dir, "boss\npw!23~\npw!23~\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, made("boss"));
    EXPECT_EQ(dir.read("crew.txt"), "");
    EXPECT_EQ(dir.read("cert.txt"), "");
    // No bits for the group or others (Windows has none: the folder's security decides there).
    if (!testingWindowsProgram()) {
        EXPECT_EQ(modeOf(dir, "user.txt") & 077, 0u);
    }
    EXPECT_EQ(dir.files().size(), 4u);  // no temporary file or commit record left

    const RunResult session = dir.run("boss\npw!23~\n0\n");
    EXPECT_EQ(session.status, 0);
    EXPECT_NE(session.out.find("登录成功，欢迎您，boss（管理员）！"), std::string::npos)
        << session.out;
    EXPECT_NE(session.out.find("船员 0 人 | 证书 0 本"), std::string::npos);

    const RunResult history = command(dir, {"history", "boss"});
    EXPECT_EQ(history.status, 0);
    EXPECT_TRUE(historyNames(history.out, "新增账号", "boss")) << history.out;
}

TEST(InitCommand, DemoAddsTheDemoRegisterAsAdditionsInTheHistory) {
    Workdir dir;
    const RunResult r = init(dir, "boss\npw\npw\n", true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, made("boss"));
    // Every status has an example: expired, due today, due soon and valid.
    const RunResult due = command(dir, {"due", "90"});
    EXPECT_EQ(due.status, 3);
    for (const char* number : {"DT-001", "DC-004", "DT-003", "DH-001", "DC-002", "DH-004"}) {
        EXPECT_NE(due.out.find(number), std::string::npos) << number << "\n" << due.out;
    }
    for (const char* number : {"DC-001", "DH-002"}) {
        EXPECT_EQ(due.out.find(number), std::string::npos) << number;
    }
    const std::string journal = dir.read("journal.txt");
    EXPECT_EQ(countOf(journal, "\tboss\t新增账号\tboss\t"), 1);
    EXPECT_EQ(countOf(journal, "\tboss\t新增船员\t"), 4);
    EXPECT_EQ(countOf(journal, "\tboss\t新增证书\t"), 8);
    // A deleted demo record comes back from the history like any other.
    const RunResult deleted = dir.run("boss\npw\n2\n4\nDH-002\ny\n");
    ASSERT_NE(deleted.out.find("  删除成功。"), std::string::npos) << deleted.out;
    const RunResult restored = dir.run("boss\npw\n", [] {
        RunOptions o;
        o.args = {"restore", "DH-002"};
        return o;
    }());
    EXPECT_EQ(restored.status, 0) << restored.out;
    EXPECT_NE(restored.out.find("  已恢复证书 DH-002。"), std::string::npos) << restored.out;
}

TEST(InitCommand, AnyFileOfARegisterRefusesItBeforeAnyQuestion) {
    for (const char* file :
         {"user.txt", "crew.txt", "cert.txt", "journal.txt", "journal.txt.pending"}) {
        SCOPED_TRACE(file);
        Workdir dir;
        dir.write(file, "");
        const auto before = dir.files();
        const RunResult r = init(dir, "boss\npw\npw\n", true);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kRegisterThere);
        EXPECT_EQ(dir.files(), before);
    }
    // The second init, and a link planted at one of the names (even a dangling one).
    Workdir dir;
    ASSERT_EQ(init(dir, "boss\npw\npw\n").status, 0);
    const auto first = dir.files();
    const RunResult again = init(dir, "other\npw2\npw2\n", true);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, kRegisterThere);
    EXPECT_EQ(dir.files(), first);
    // Windows refuses every link in the folder and has no such link to meet.
    if (!testingWindowsProgram()) {
        Workdir linked;
        ASSERT_EQ(symlink("/nonexistent/journal", (linked.path + "/journal.txt").c_str()), 0);
        EXPECT_EQ(init(linked, "boss\npw\npw\n").out, kRegisterThere);
    }
}

TEST(InitCommand, RefusedAnswersWriteNothing) {
    const std::string account = "  账号不能为空，也不能包含空白字符。\n";
    const std::string password = "  密码只能由可打印的 ASCII 字符组成，不能含空格。\n";
    const struct {
        std::string answers, message;
    } cases[] = {
        {"\npw\npw\n", account},
        {"a b\npw\npw\n", account},
        {"a\tb\npw\npw\n", account},
        {"a\x7f\npw\npw\n", "  输入内容不能包含控制字符。\n"},
        {"boss\n\n\n", password},
        {"boss\npass word\npass word\n", password},
        {"boss\n密码\n密码\n", password},
        {"boss\npw\x7f\npw\x7f\n", password},
        {"boss\npw1\npw2\n", "  两次输入的密码不一致，未作任何更改。\n"},
        {"boss\npw\n", "  两次输入的密码不一致，未作任何更改。\n"},  // input ended
        {"", account},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        Workdir dir;
        const RunResult r = init(dir, c.answers, true);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kPrompts + c.message);
        EXPECT_TRUE(dir.files().empty());
    }
    // A name in Chinese is a name like any other.
    Workdir dir;
    EXPECT_EQ(init(dir, "管理员甲\npw\npw\n").out, made("管理员甲"));
}

// A write that fails while the files are staged (cert.txt past a file-size limit) leaves the
// folder as it was, and init can simply be run again.
TEST(InitCommand, AFailedWriteLeavesNothingAndInitRunsAgain) {
    Workdir dir;
    RunOptions limited;
    limited.inChild = fileSizeLimit(300);  // user.txt and crew.txt fit, the demo's cert.txt not
    const RunResult failed = init(dir, "boss\npw\npw\n", true, limited);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, std::string(kPrompts) + "  保存失败，未作任何更改。\n");
    EXPECT_TRUE(dir.files().empty());
    const RunResult again = init(dir, "boss\npw\npw\n", true);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, made("boss"));
    EXPECT_EQ(countOf(dir.read("cert.txt"), "\n"), 8);
}

// Two clerks start the same office at once: one register, made whole by one of them.
TEST(InitCommand, OfTwoAtOnceExactlyOneMakesTheRegister) {
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Workdir dir;
        RunOptions options;
        options.args = {"init", "--demo"};
        RunningProgram first = dir.start("first\npw1\npw1\n", options);
        RunningProgram second = dir.start("second\npw2\npw2\n", options);
        const RunResult a = first.wait();
        const RunResult b = second.wait();
        ASSERT_EQ((a.status == 0) + (b.status == 0), 1) << a.out << "\n" << b.out;
        const std::string winner = a.status == 0 ? "first" : "second";
        const RunResult& lost = a.status == 0 ? b : a;
        EXPECT_EQ(lost.status, 1);
        EXPECT_EQ(lost.out.substr(lost.out.size() - std::string(kRegisterThere).size()),
                  kRegisterThere);
        // user.txt and the history are the winner's alone.
        const std::string users = dir.read("user.txt");
        EXPECT_EQ(users.rfind(winner + "\t", 0), 0u) << users;
        EXPECT_EQ(countOf(users, "\n"), 1);
        const std::string journal = dir.read("journal.txt");
        EXPECT_EQ(countOf(journal, "\n"), 13);
        EXPECT_EQ(countOf(journal, "\t" + winner + "\t新增"), 13);
        EXPECT_EQ(countOf(dir.read("crew.txt"), "\n"), 4);
        EXPECT_EQ(dir.files().size(), 4u);
    }
}

// In an office folder (setgid to the office's group) the new files are the office's, writable
// by its group whatever the umask of the clerk who ran init, so that another clerk can save.
TEST(InitCommand, InAnOfficeFolderTheFilesAreTheGroups) {
    if (testingWindowsProgram()) GTEST_SKIP() << "POSIX owners, groups and modes";
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as other accounts";
    constexpr uid_t kClerk = 65534;
    constexpr uid_t kSecondClerk = 1235;
    constexpr gid_t kOffice = 4321;
    Workdir copy;
    ASSERT_EQ(std::system(("cp '" + builtProgram() + "' '" + copy.path + "/brevinor'").c_str()), 0);
    chmod(copy.path.c_str(), 0755);
    const auto as = [&](uid_t uid) {
        RunOptions options;
        options.program = copy.path + "/brevinor";
        options.inChild = [uid] {
            const gid_t groups[] = {kOffice};
            if (setgroups(1, groups) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(125);
            umask(077);
        };
        return options;
    };
    Workdir dir;
    ASSERT_EQ(chown(dir.path.c_str(), kClerk, kOffice), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 02770), 0);
    const RunResult r = init(dir, "boss\npw\npw\n", false, as(kClerk));
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* name : {"user.txt", "crew.txt", "cert.txt", "journal.txt", "brevinor.lock"}) {
        SCOPED_TRACE(name);
        struct stat st = {};
        ASSERT_EQ(stat((dir.path + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0660u);
        EXPECT_EQ(st.st_gid, kOffice);
    }
    // Another clerk of the office adds a crew member and an account.
    RunOptions second = as(kSecondClerk);
    const RunResult added =
        dir.run("boss\npw\n1\n3\nC9\n新人\n男\n1990-01-02\n水手\n1\n\n0\n0\n", second);
    EXPECT_NE(added.out.find("新增成功"), std::string::npos) << added.out;
    EXPECT_NE(dir.read("crew.txt").find("C9\t"), std::string::npos);

    // Elsewhere user.txt has no bits for the group, as a save gives a new one.
    Workdir plain;
    ASSERT_EQ(init(plain, "boss\npw\npw\n").status, 0);
    EXPECT_EQ(modeOf(plain, "user.txt"), 0600u);
}

// A folder holding only brevinor.conf: the register goes to the database, and no text file is
// written.
TEST(InitCommand, InADatabaseFolderMakesTheTablesAndTheRegisterThere) {
    SKIP_WITHOUT_TEST_SERVER();
    TestDatabase database;
    Workdir dir;
    dir.write("brevinor.conf", "database = " + database.connection() + "\n");
    const auto conf = dir.files();
    RunResult r = init(dir, "boss\npw\npw\n", true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kPrompts) + "  已在数据库中建立 brevinor 的表。\n" +
                         "  已建立登记册，管理员：boss。\n");
    EXPECT_EQ(dir.files(), conf);
    EXPECT_EQ(database.query("SELECT account || ':' || role FROM brevinor.account"), "boss:1");
    EXPECT_EQ(database.query("SELECT count(*) FROM brevinor.certificate"), "8");
    EXPECT_EQ(database.query("SELECT count(*) FROM brevinor.journal"), "13");

    const RunResult session = dir.run("boss\npw\n0\n");
    EXPECT_NE(session.out.find("船员 4 人 | 证书 8 本"), std::string::npos) << session.out;
    const RunResult history = command(dir, {"history", "boss"});
    EXPECT_TRUE(historyNames(history.out, "新增账号", "boss")) << history.out;

    r = init(dir, "other\npw\npw\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kRegisterThere);
    EXPECT_EQ(database.query("SELECT count(*) FROM brevinor.account"), "1");
    EXPECT_EQ(dir.files(), conf);
}

// Tables made by db init with an account already in them: refused, nothing added.
TEST(InitCommand, ADatabaseWithAnAccountIsARegister) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database,
                   {{"user.txt", userLine("admin", "adminpw", 1)}, {"crew.txt", ""}});
    const RunResult r = init(store.dir, "boss\npw\npw\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kRegisterThere);
    EXPECT_EQ(store.database->query("SELECT account FROM brevinor.account"), "admin");
}

// The run command's first start (scripts/lib/first_start.sh) with the real program: in a
// database folder it makes the register through init and writes no text file; once the
// register is there it asks nothing.
TEST(InitCommand, RunCommandsFirstStartInADatabaseFolderWritesNoTextFile) {
    if (testingWindowsProgram()) GTEST_SKIP() << "run.sh starts the Linux build";
    SKIP_WITHOUT_TEST_SERVER();
    TestDatabase database;
    Workdir dir;
    dir.write("brevinor.conf", "database = " + database.connection() + "\n");
    const auto conf = dir.files();
    const std::string script = ". '" BREVINOR_SOURCE_DIR
                               "/scripts/lib/first_start.sh'; "
                               "if needs_first_start \"$0\"; then first_start \"$0\" || exit 1; "
                               "else echo no-first-start; fi";
    RunOptions options;
    options.program = "/bin/bash";
    options.args = {"-c", script, programPath()};
    RunResult r = dir.run("y\nboss\npw\npw\n", options);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("  已建立登记册，管理员：boss。"), std::string::npos) << r.out;
    EXPECT_EQ(dir.files(), conf);
    EXPECT_EQ(database.query("SELECT count(*) FROM brevinor.crew"), "4");

    r = dir.run("", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "no-first-start\n");
    EXPECT_EQ(dir.files(), conf);
}

// The same in a folder of text files: the files are init's, and a folder with any of them
// has no first start.
TEST(InitCommand, RunCommandsFirstStartInAFolderUsesInit) {
    if (testingWindowsProgram()) GTEST_SKIP() << "run.sh starts the Linux build";
    Workdir dir;
    const std::string script = ". '" BREVINOR_SOURCE_DIR
                               "/scripts/lib/first_start.sh'; "
                               "if needs_first_start \"$0\"; then first_start \"$0\" || exit 1; "
                               "else echo no-first-start; fi";
    RunOptions options;
    options.program = "/bin/bash";
    options.args = {"-c", script, programPath()};
    RunResult r = dir.run("n\nboss\npw\npw\n", options);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("  已建立登记册，管理员：boss。"), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("crew.txt"), "");
    r = dir.run("", options);
    EXPECT_EQ(r.out, "no-first-start\n");
}
