#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "auth/password.h"
#include "crew_cert_screens.h"
#include "database_store.h"
#include "harness.h"
#include "report_support.h"

// The same register in either store gives the same bytes on every screen that reads it, from
// every command, and in every report.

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

TEST(DatabaseStore, ChangesFailAsUnsavedWhileItCannotWriteAndChangeNothing) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, screenRegister());
    const std::string crewRows =
        store.database->query("SELECT staff_no || name FROM brevinor.crew ORDER BY list_position");
    const RunResult r = store.run(crewInput("3\nC010\n新人\n男\n1990-01-01\n水手\n1\n1\n0\n0\n"));
    EXPECT_EQ(r.status, 0);
    const std::string shown = choiceOutput(r.out, kCrewMenu, 1);
    EXPECT_NE(shown.find("保存失败"), std::string::npos) << shown;
    // Memory is as it was: the list shows no C010, and the database holds what it held.
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu, 2).find("C010"), std::string::npos);
    EXPECT_EQ(store.database->query("SELECT staff_no || name FROM brevinor.crew ORDER BY "
                                    "list_position"),
              crewRows);
    // No text file appears in the folder in the database's place.
    EXPECT_FALSE(store.dir.exists("crew.txt"));
    EXPECT_FALSE(store.dir.exists("journal.txt"));
}

TEST(DatabaseStore, RestoreAndImportAreRefusedBeforeAnyLoginAndChangeNothing) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, screenRegister());
    store.dir.write("new.csv", "工号,姓名,性别\nC010,赵六,男\n");
    const auto contents = [&] {
        return store.database->query(
            "SELECT (SELECT string_agg(staff_no, ',' ORDER BY list_position) FROM brevinor.crew)"
            " || (SELECT count(*) FROM brevinor.certificate)"
            " || (SELECT count(*) FROM brevinor.journal)");
    };
    const std::string before = contents();
    const auto filesBefore = store.dir.files();
    const struct {
        std::vector<std::string> args;
        std::string out;
    } refused[] = {
        {{"restore", "C009"}, "  此版本不能修改数据库中的档案，未作任何更改。\n"},
        {{"import", "crew", "new.csv"}, "  此版本不能修改数据库中的档案，未导入任何记录。\n"},
    };
    for (const auto& command : refused) {
        SCOPED_TRACE(command.args.front());
        RunOptions options;
        options.args = command.args;
        options.separateErr = true;
        // An administrator's login is offered on the input: it is never read.
        const RunResult r = store.run(kAdminLogin, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, command.out);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(store.dir.files(), filesBefore);
}

TEST(DatabaseStore, ALoginLeavesATokenOfAnotherRoundCountAsItIs) {
    SKIP_WITHOUT_TEST_SERVER();
    auto files = screenRegister();
    files["user.txt"] = "admin\t" + hashPassword("adminpw", 1000) + "\t1" + dataLineEnd() +
                        userLine("op", "oppw", 2);
    StoreDir store(StoreKind::database, files);
    const std::string tokens = store.database->query(
        "SELECT account || token FROM brevinor.account ORDER BY list_position");
    EXPECT_NE(store.run(std::string(kAdminLogin) + "0\n").out.find("登录成功"), std::string::npos);
    // The renewal would be a save: nothing is written, here or in the database.
    EXPECT_FALSE(store.dir.exists("user.txt"));
    EXPECT_EQ(store.database->query(
                  "SELECT account || token FROM brevinor.account ORDER BY list_position"),
              tokens);
}
