#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "auth/password.h"
#include "crew_cert_screens.h"
#include "database_store.h"
#include "harness.h"
#include "report_support.h"

// The same register in either store gives the same bytes on every screen that reads it, from
// every command, and in every report; a change's outcome names the store it was saved to.

namespace {

std::map<std::string, std::string> screenRegister() {
    std::string certs;
    for (int days : {100, 10, -400}) {
        certs += certLine("A" + std::to_string(days + 1000), "C001", 3, "培训", "2020-01-01",
                          dayFromToday(days), "局", "消防", "");
    }
    for (int days : {-1, 0, 5, 90, 91, 400}) {
        certs += certLine("B" + std::to_string(days + 1000), "C002", 1, "适任", "2020-01-01",
                          dayFromToday(days), "局", "大副", "远洋");
    }
    certs += certLine("H1", "D004", 2, "健康证", "2020-01-01", dayFromToday(30), "某海事局",
                      "某医院", "合格");
    return {
        {"user.txt", standardUsers()},
        {"crew.txt", crewLine("C001", "张伟", "男", "1985-04-12", "船长", "13800000001") +
                         crewLine("C002", "李张明", "男", "1990-06-01", "大副", "") +
                         crewLine("C003", "王芳", "女", "1992-11-05", "二副", "13800000003") +
                         crewLine("D004", "C001替班", "男", "1988-01-01", "水手", "13800000004")},
        {"cert.txt", certs},
        {"journal.txt",
         "2026-01-02 08:00:00\tadmin\t新增船员\tC009\tC009\t甲\t男\t1985-04-12\t船长\t1\n"
         "2026-01-02 08:01:00\tadmin\t修改证书\tB1000\tB1000\tC002\t1\t适任\t2020-01-01\t"
         "2030-01-01\t局\t大副\t远洋\tB1000\tC002\t1\t适任\t2020-01-01\t2031-01-01\t局\t大副\t"
         "远洋\n"
         "2026-01-02 08:02:00\top\t删除船员\tC009\tC009\t甲\t男\t1985-04-12\t船长\t1\n"},
    };
}

class BothStores : public ::testing::TestWithParam<StoreKind> {
  protected:
    void SetUp() override {
        if (GetParam() == StoreKind::database) SKIP_WITHOUT_TEST_SERVER();
    }
};

// The report a run wrote: the one file that was not there before. Its time line is dropped,
// since two runs are never in the same second for sure.
std::string newReport(const Workdir& dir, const std::set<std::string>& before) {
    std::string content;
    for (const auto& [name, text] : dir.files()) {
        if (before.count(name) == 0) content += text;
    }
    const size_t at = content.find("导出时间：");
    if (at != std::string::npos) content.erase(at, content.find('\n', at) - at);
    return content;
}

// This build's program in place of the one under test, against the same folder and server.
RunOptions thisBuild(RunOptions options = {}) {
    options.program = builtProgram();
    return options;
}

// When another build is under test (the .exe under Wine), this build's program shows the same
// bytes against the same database, but for libpq's words after a connection's failure.
void expectSameFromThisBuild(const StoreDir& database, const std::string& input,
                             const RunOptions& options, const RunResult& underTest) {
    if (!anotherBuildUnderTest()) return;
    const RunResult fromThisBuild = database.run(input, thisBuild(options));
    EXPECT_EQ(fromThisBuild.status, underTest.status);
    EXPECT_EQ(connectionErrorByPrefix(fromThisBuild.out), connectionErrorByPrefix(underTest.out));
    EXPECT_EQ(connectionErrorByPrefix(fromThisBuild.err), connectionErrorByPrefix(underTest.err));
}

std::set<std::string> names(const Workdir& dir) {
    std::set<std::string> result;
    for (const auto& [name, text] : dir.files()) result.insert(name);
    return result;
}

}  // namespace

TEST_P(BothStores, DueListsTheRegistersExpiredAndDueCertificates) {
    StoreDir store(GetParam(), screenRegister());
    const RunResult r = runCommand(store.dir, {"due", "10"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(countOf(r.out, "\n"), 3 + 2 + 5 + 2);  // title, header, rows, rule, count
    for (const char* certNo : {"A600", "B999", "B1000", "B1005", "A1010"}) {
        EXPECT_NE(r.out.find(certNo), std::string::npos) << certNo;
    }
    EXPECT_NE(r.out.find("  共 5 条记录。\n"), std::string::npos);
}

TEST_P(BothStores, LoginAndAccountsAsInTheAccountFile) {
    StoreDir store(GetParam(), screenRegister());
    RunResult r = store.run("admin\nwrong\nop\noppw\n0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("账号或密码错误，剩余 2 次机会。\n"), std::string::npos);
    EXPECT_NE(r.out.find("登录成功，欢迎您，op（操作员）！\n"), std::string::npos);
    r = store.run("admin\nx\nadmin\ny\nop\nz\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n登录失败次数过多，系统退出。\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stores, BothStores,
                         ::testing::Values(StoreKind::files, StoreKind::database),
                         [](const auto& info) { return storeName(info.param); });

TEST(SameBytesFromBothStores, EveryScreenCommandAndReportThatReads) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir files(StoreKind::files, screenRegister());
    StoreDir database(StoreKind::database, screenRegister());
    const std::string admin = kAdminLogin;
    const std::string sessions[] = {
        admin + "0\n",                                            // the main menu's figures
        admin + "1\n1\n2\n张\n2\nC002\n2\nc001\n0\n0\n",          // crew list and searches
        admin + "2\n1\nC001\n1\nC002\n1\nC404\n1\nD004\n0\n0\n",  // certificates of each
        admin + "3\n1\n2\n3\n4\n0\n0\n",                          // the four alert tables
        admin + "4\n1\n2\n3\n4\nC002\n4\nC404\n0\n0\n",           // statistics
        admin + "6\n0\n0\n",                                      // the account screen
        std::string(kOperatorLogin) + "6\n0\n",                   // refused to an operator
        "nobody\nx\nadmin\nwrong\nadmin\nadminpw\n0\n",           // failed logins, then in
    };
    for (const std::string& input : sessions) {
        SCOPED_TRACE(input);
        const RunResult fromFiles = files.run(input);
        EXPECT_GT(fromFiles.out.size(), 300u);
        const RunResult fromDatabase = database.run(input);
        EXPECT_EQ(fromDatabase.status, fromFiles.status);
        EXPECT_EQ(fromDatabase.out, fromFiles.out);
        expectSameFromThisBuild(database, input, {}, fromDatabase);
    }
    const std::vector<std::string> commands[] = {
        {"due"},
        {"due", "0"},
        {"due", "3650"},
        {"history"},
        {"history", "C009"},
        {"history", "B1000"},
        {"history", "C002"},
        {"history", "nobody"},
        {"history", "--by", "admin"},
        {"history", "--by", "op"},
        {"history", "--by", "nobody"},
        {"import", "--check", "crew", "new.csv"},
        {"import", "--check", "crew", "taken.csv"},
    };
    const std::string sheets[][2] = {{"new.csv", "工号,姓名,性别\nC010,赵六,男\n"},
                                     {"taken.csv", "工号,姓名,性别\nC002,赵六,男\n"}};
    for (const auto& [name, content] : sheets) {
        files.dir.write(name, content);
        database.dir.write(name, content);
    }
    // The commands speak UTF-8 in a UTF-8 locale, whichever store they read.
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const auto& command : commands) {
            SCOPED_TRACE(locale + (" " + command.back()));
            RunOptions options;
            options.args = command;
            options.separateErr = true;
            options.locale = locale;
            const RunResult fromFiles = files.dir.run("", options);
            const RunResult fromDatabase = database.dir.run("", options);
            EXPECT_GT(fromFiles.out.size(), 10u);
            EXPECT_EQ(fromDatabase.status, fromFiles.status);
            EXPECT_EQ(fromDatabase.out, fromFiles.out);
            EXPECT_EQ(fromDatabase.err, fromFiles.err);
            // The Windows build speaks GBK whatever the locale: compared where both do.
            if (std::string(locale) == "C") {
                expectSameFromThisBuild(database, "", options, fromDatabase);
            }
        }
    }
    for (const char* sheet : {"crew", "certs"}) {
        SCOPED_TRACE(sheet);
        const RunResult fromFiles = runCommand(files.dir, {"export", sheet, "out.csv"});
        const RunResult fromDatabase = runCommand(database.dir, {"export", sheet, "out.csv"});
        EXPECT_EQ(fromFiles.status, 0);
        EXPECT_EQ(fromDatabase.out, fromFiles.out);
        EXPECT_GT(files.dir.read("out.csv").size(), 100u);
        EXPECT_EQ(database.dir.read("out.csv"), files.dir.read("out.csv"));
    }
    for (const char* report : {"crew", "certs", "alerts", "summary"}) {
        SCOPED_TRACE(report);
        const auto filesBefore = names(files.dir);
        const auto databaseBefore = names(database.dir);
        const RunResult fromFiles = runCommand(files.dir, {"report", report});
        const RunResult fromDatabase = runCommand(database.dir, {"report", report});
        EXPECT_EQ(fromFiles.status, 0);
        EXPECT_EQ(fromDatabase.status, 0);
        const std::string written = newReport(files.dir, filesBefore);
        EXPECT_GT(written.size(), 100u);
        EXPECT_EQ(newReport(database.dir, databaseBefore), written);
    }
}

namespace {

// Journal lines without their times: two runs of the same change are never sure to share a
// second.
std::string withoutTimes(const std::string& journal) {
    std::string result;
    size_t start = 0;
    while (start < journal.size()) {
        size_t end = journal.find('\n', start);
        if (end == std::string::npos) end = journal.size();
        const std::string line = journal.substr(start, end - start);
        const size_t tab = line.find('\t');
        result += (tab == std::string::npos ? line : line.substr(tab)) + "\n";
        start = end + 1;
    }
    return result;
}

// Accounts and roles of an account file: the tokens of passwords set in a run differ by their
// salt, whichever store keeps them.
std::string accountsAndRoles(const std::string& users) {
    std::string result;
    size_t start = 0;
    while (start < users.size()) {
        size_t end = users.find('\n', start);
        if (end == std::string::npos) end = users.size();
        const std::string line = users.substr(start, end - start);
        const size_t first = line.find('\t');
        const size_t last = line.rfind('\t');
        result += line.substr(0, first) + " " + line.substr(last + 1) + "\n";
        start = end + 1;
    }
    return result;
}

// The files' outcome lines as the database store says them: it names the database where the
// text files name the file they wrote. Every other byte is the same.
std::string inDatabaseWords(std::string out) {
    const std::string words[][2] = {
        {"  新增成功，已保存到 crew.txt。\n", "  新增成功，已保存到数据库。\n"},
        {"  账号创建成功，已写入 user.txt。\n", "  账号创建成功，已写入数据库。\n"},
        {"  密码已修改，已写入 user.txt。\n", "  密码已修改，已写入数据库。\n"},
    };
    for (const auto& [files, database] : words) {
        for (size_t at; (at = out.find(files)) != std::string::npos;) {
            out.replace(at, files.size(), database);
        }
    }
    return out;
}

// A screen's output with the history's times taken out.
std::string timesMasked(const std::string& out) {
    static const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(out, time, "T");
}

}  // namespace

TEST(SameBytesFromBothStores, EveryChangeAndTheFilesItLeaves) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir files(StoreKind::files, screenRegister());
    StoreDir database(StoreKind::database, screenRegister());
    // When another build is under test, this build's program makes the same changes to a twin
    // database on the same server, and says and leaves the same.
    std::unique_ptr<StoreDir> twin;
    if (anotherBuildUnderTest())
        twin = std::make_unique<StoreDir>(StoreKind::database, screenRegister());
    const std::string admin = kAdminLogin;
    const std::string later = dayFromToday(50);
    const std::string sessions[] = {
        // crew members: added, a number taken, edited, an edit of no one, deleted, listed
        admin +
            "1\n3\nC010\n新人\n男\n1990-01-01\n水手\n139\n\n3\nC001\n重号\n男\n1990-01-01\n"
            "水手\n1\n\n4\nC002\n李改\n\n1991-2-3\n\n555\n\n4\nC404\n\n5\nC003\ny\n\n5\n"
            "C404\n\n1\n\n0\n0\n",
        // certificates: added, a number taken, an owner that is not there, edited, deleted
        admin + "2\n2\nC001\n3\nNEW-1\n\n2024-01-01\n" + later + "\n局\n救生\n\n2\nC001\n3\n" +
            "A1100\n\n2024-01-01\n" + later + "\n局\n救生\n\n2\nC404\n\n3\nB1000\n\n新局\n\n" +
            dayFromToday(200) + "\n\n\n\n4\nB1005\ny\n\n4\nB404\n\n1\nC001\n\n1\nC002\n\n0\n0\n",
        // a crew member with certificates deleted
        admin + "1\n5\nC002\ny\n\n1\n\n0\n0\n",
        // accounts: added, a name taken, a password set, a password of no one
        admin + "6\n1\nclerk\nclerkpw\n2\n\n1\nop\nx\n2\n\n2\nop\nnewpw\n\n2\nghost\n\n0\n0\n",
        "clerk\nclerkpw\n0\n",
        "op\noppw\nop\nnewpw\n0\n",
        admin + "3\n1\n0\n4\n1\n0\n0\n",
    };
    const char* const marks[] = {"新增成功",     "该工号已存在！", "修改已保存",
                                 "删除成功",     "证书添加成功",   "该证书编号已存在！",
                                 "账号创建成功", "密码已修改",     "登录成功，欢迎您，clerk"};
    std::string allFromFiles;
    std::string allFromDatabase;
    for (const std::string& input : sessions) {
        SCOPED_TRACE(input);
        const RunResult fromFiles = files.run(input);
        const RunResult fromDatabase = database.run(input);
        EXPECT_EQ(fromDatabase.status, fromFiles.status);
        EXPECT_EQ(fromDatabase.out, inDatabaseWords(fromFiles.out));
        if (twin) {
            const RunResult fromThisBuild = twin->run(input, thisBuild());
            EXPECT_EQ(fromThisBuild.status, fromDatabase.status);
            EXPECT_EQ(fromThisBuild.out, fromDatabase.out);
        }
        allFromFiles += fromFiles.out;
        allFromDatabase += fromDatabase.out;
    }
    for (const char* mark : marks) EXPECT_NE(allFromFiles.find(mark), std::string::npos) << mark;
    for (const char* saved :
         {"已保存到数据库。", "账号创建成功，已写入数据库。", "密码已修改，已写入数据库。"}) {
        EXPECT_NE(allFromDatabase.find(saved), std::string::npos) << saved;
    }

    // Commands that change the register, then the history of it all.
    const std::string sheets[][2] = {{"new.csv", "工号,姓名,性别\nC020,赵六,男\nC021,钱七,女\n"},
                                     {"taken.csv", "工号,姓名,性别\nC022,孙八,男\nC001,赵六,男\n"}};
    for (const auto& [name, content] : sheets) {
        files.dir.write(name, content);
        database.dir.write(name, content);
        if (twin) twin->dir.write(name, content);
    }
    const std::vector<std::string> commands[] = {
        {"restore", "C003"}, {"restore", "C003"},           {"restore", "B1005"},
        {"restore", "C404"}, {"import", "crew", "new.csv"}, {"import", "crew", "taken.csv"},
        {"history"},         {"history", "C002"},           {"history", "--by", "admin"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front() + " " + command.back());
        RunOptions options;
        options.args = command;
        options.separateErr = true;
        const RunResult fromFiles = files.dir.run(admin, options);
        const RunResult fromDatabase = database.dir.run(admin, options);
        EXPECT_GT(fromFiles.out.size(), 10u);
        EXPECT_EQ(fromDatabase.status, fromFiles.status);
        EXPECT_EQ(timesMasked(fromDatabase.out), timesMasked(fromFiles.out));
        EXPECT_EQ(fromDatabase.err, fromFiles.err);
        if (twin) {
            const RunResult fromThisBuild = twin->dir.run(admin, thisBuild(options));
            EXPECT_EQ(fromThisBuild.status, fromDatabase.status);
            EXPECT_EQ(timesMasked(fromThisBuild.out), timesMasked(fromDatabase.out));
            EXPECT_EQ(fromThisBuild.err, fromDatabase.err);
        }
    }

    // The database written back out is what the text files hold after the same changes.
    database.dir.makeDir("out");
    const RunResult exported = runCommand(database.dir, {"db", "export", "out"});
    ASSERT_EQ(exported.status, 0) << exported.out;
    EXPECT_EQ(database.dir.read("out/crew.txt"), files.dir.read("crew.txt"));
    EXPECT_EQ(database.dir.read("out/cert.txt"), files.dir.read("cert.txt"));
    EXPECT_EQ(withoutTimes(database.dir.read("out/journal.txt")),
              withoutTimes(files.dir.read("journal.txt")));
    EXPECT_EQ(accountsAndRoles(database.dir.read("out/user.txt")),
              accountsAndRoles(files.dir.read("user.txt")));
    EXPECT_GT(countOf(files.dir.read("journal.txt"), "\n"), 15);
    if (twin) {
        twin->dir.makeDir("out");
        ASSERT_EQ(runCommand(twin->dir, {"db", "export", "out"}).status, 0);
        EXPECT_EQ(twin->dir.read("out/crew.txt"), database.dir.read("out/crew.txt"));
        EXPECT_EQ(twin->dir.read("out/cert.txt"), database.dir.read("out/cert.txt"));
        EXPECT_EQ(withoutTimes(twin->dir.read("out/journal.txt")),
                  withoutTimes(database.dir.read("out/journal.txt")));
    }
}

TEST(DatabaseStore, ALoginRenewsATokenOfAnotherRoundCountWithoutAHistoryRow) {
    SKIP_WITHOUT_TEST_SERVER();
    auto files = screenRegister();
    files["user.txt"] = "admin\t" + hashPassword("adminpw", 1000) + "\t1" + dataLineEnd() +
                        userLine("op", "oppw", 2);
    StoreDir store(StoreKind::database, files);
    const auto token = [&](const char* account) {
        return store.database->query(std::string("SELECT token FROM brevinor.account WHERE "
                                                 "account = '") +
                                     account + "'");
    };
    const std::string opToken = token("op");
    const std::string rows = store.database->query("SELECT count(*) FROM brevinor.journal");
    EXPECT_EQ(tokenRounds(token("admin")), 1000);
    EXPECT_NE(store.run(std::string(kAdminLogin) + "0\n").out.find("登录成功"), std::string::npos);
    EXPECT_EQ(tokenRounds(token("admin")), kPasswordIterations);
    EXPECT_EQ(token("op"), opToken);
    EXPECT_EQ(store.database->query("SELECT count(*) FROM brevinor.journal"), rows);
    // The new token logs in, and no file appears beside the database.
    EXPECT_NE(store.run(std::string(kAdminLogin) + "0\n").out.find("登录成功"), std::string::npos);
    EXPECT_FALSE(store.dir.exists("user.txt"));
}
