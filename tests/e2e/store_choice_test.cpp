#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

// brevinor.conf, as every start and every command reads it. Nothing here needs a database
// server: a file that is not a setting, a password in the connection string and a server that
// cannot be reached all end the start before any data is touched.

namespace {

const std::string kUnreadableConf = "无法读取配置文件 brevinor.conf。\n";

bool buildHasDatabase() {
#ifdef BREVINOR_DATABASE
    return !testingWindowsProgram();  // the Windows build here has no libpq
#else
    return false;
#endif
}

// The register of a file store that must stay untouched.
void writeFiles(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01"));
    dir.write("cert.txt",
              certLine("T1", "C001", 3, "培训", "2020-01-01", dayFromToday(5), "局", "消防", ""));
}

// The start and every command that reads the register, each with nothing on standard input.
std::vector<RunOptions> everyEntry() {
    std::vector<RunOptions> entries(4);
    entries[1].args = {"due"};
    entries[2].args = {"history"};
    entries[3].args = {"report", "crew"};
    return entries;
}

}  // namespace

TEST(StoreChoice, ConfWithoutDatabaseLineKeepsTheTextFiles) {
    Workdir dir;
    writeFiles(dir);
    RunOptions due;
    due.args = {"due"};
    const RunResult plain = dir.run("", due);
    for (const std::string conf : {"", "# the text files for now\n\n", "  \r\n#database = x\r\n"}) {
        dir.write("brevinor.conf", conf);
        const RunResult r = dir.run("", due);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, plain.out);
    }
}

TEST(StoreChoice, AnyOtherConfIsRefusedAtEveryEntryWithoutFallingBack) {
    Workdir dir;
    writeFiles(dir);
    const auto before = dir.files();
    // The line is named by its number; nothing of it is shown.
    const struct {
        std::string conf;
        int line;
    } cases[] = {
        {"databse = dbname=x\n", 1},
        {"database\n", 1},
        {"database = \n", 1},
        {"database = dbname=a\ndatabase = dbname=b\n", 2},
        {"store = files\n", 1},
        {"# the office's server\r\n\r\ndatabse = password=secret\r\n# more\r\n", 3},
        {"database = dbname=a\n\n#\n\n\n\n\n\n\n\x1B[2J", 10},
        {std::string("# a NUL\n#\n#\0\ndatabase = dbname=a\n", 33) + std::string(100000, '\n'), 3},
        {std::string(100000, '\n') + "x", 100001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conf.substr(0, 60));
        dir.write("brevinor.conf", c.conf);
        for (const RunOptions& entry : everyEntry()) {
            const RunResult r = dir.run(kAdminLogin, entry);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "无法读取配置文件 brevinor.conf：第 " + std::to_string(c.line) +
                                 " 行不是“database = 连接参数”的形式。\n");
        }
    }
    // A brevinor.conf that is there but cannot be read.
    dir.remove("brevinor.conf");
    dir.makeDir("brevinor.conf");
    const RunResult r = dir.run(kAdminLogin);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kUnreadableConf);
    auto after = dir.files();
    EXPECT_EQ(after, before);
}

TEST(StoreChoice, PasswordInConnectionStringRefusedAndNeverShown) {
    if (!buildHasDatabase()) GTEST_SKIP() << "this build has no database store";
    const std::string refusal =
        "brevinor.conf 的连接串中不得写密码，请用 ~/.pgpass、PGPASSFILE 或服务文件"
        "（pg_service.conf）提供密码。\n";
    Workdir dir;
    writeFiles(dir);
    for (const std::string connection : {"host=/nowhere dbname=crew password=Sekr1t",
                                         "postgresql://clerk:Sekr1t@/crew?host=/nowhere",
                                         "postgresql:///crew?host=/nowhere&password=Sekr1t"}) {
        SCOPED_TRACE(connection);
        dir.write("brevinor.conf", "database = " + connection + "\n");
        for (const RunOptions& entry : everyEntry()) {
            const RunResult r = dir.run(kAdminLogin, entry);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, refusal);
        }
        RunOptions init;
        init.args = {"db", "init"};
        EXPECT_EQ(dir.run("", init).out, refusal);
    }
}

TEST(StoreChoice, UnreachableServerNamedByLibpqsFirstLine) {
    Workdir dir;
    writeFiles(dir);
    dir.write("brevinor.conf", "database = host=" + dir.path + "/no-server dbname=crew\n");
    for (const RunOptions& entry : everyEntry()) {
        const RunResult r = dir.run(kAdminLogin, entry);
        EXPECT_EQ(r.status, 1);
        if (!buildHasDatabase()) {
            EXPECT_EQ(r.out, "此版本不支持数据库。\n");
            continue;
        }
        // One line: libpq's first, which names the socket it tried.
        EXPECT_TRUE(r.out.starts_with("无法连接数据库：")) << r.out;
        EXPECT_NE(r.out.find(dir.path + "/no-server/.s.PGSQL.5432"), std::string::npos) << r.out;
        EXPECT_EQ(countOf(r.out, "\n"), 1) << r.out;
    }
}
