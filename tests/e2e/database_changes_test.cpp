// Changes against a database: several real runs at once on one database, a server that goes
// away in the middle of a session, and a connection lost while a change commits.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "crew_cert_screens.h"
#include "database_session.h"
#include "database_store.h"
#include "harness.h"

namespace {

// 300 crew members with ten certificates each.
std::map<std::string, std::string> raceRegister() {
    std::string crew;
    std::string cert;
    for (int i = 1; i <= 300; ++i) {
        const std::string id = "C" + std::to_string(1000 + i);
        crew += crewLine(id, "船员" + std::to_string(i), "男", "1985-04-12", "水手", "139");
        for (int k = 0; k < 10; ++k) {
            cert += certLine(id + "-" + std::to_string(k), id, 3, "培训合格证", "2024-01-01",
                             dayFromToday(100 + k), "海事局", "消防", "");
        }
    }
    return {{"user.txt", standardUsers()}, {"crew.txt", crew}, {"cert.txt", cert}};
}

bool says(const std::string& out, const std::string& text) {
    return out.find(text) != std::string::npos;
}

// All runs started together; each ends by itself when its input ends. When another build is
// under test (the .exe under Wine), every second run is this build's program: the two builds
// race on one database.
std::vector<std::string> runTogether(const Workdir& dir, const std::vector<std::string>& inputs) {
    std::vector<RunningProgram> running;
    for (size_t i = 0; i < inputs.size(); ++i) {
        RunOptions options;
        if (anotherBuildUnderTest() && i % 2 == 1) options.program = builtProgram();
        running.push_back(dir.start(inputs[i], options));
    }
    std::vector<std::string> outs;
    for (RunningProgram& run : running) {
        const RunResult result = run.wait();
        EXPECT_EQ(result.status, 0);
        outs.push_back(result.out);
    }
    return outs;
}

std::string count(const StoreDir& store, const std::string& where) {
    return store.database->query("SELECT count(*) FROM brevinor.journal WHERE " + where);
}

class DatabaseRace : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { SKIP_WITHOUT_TEST_SERVER(); }
};

// A PostgreSQL server of the test's own, so that it can be stopped and started again while a
// session runs: initdb in a temporary folder, its socket there and no TCP, as uid 65534 when the
// test runs as root. Removed at the end.
class OwnServer {
  public:
    OwnServer() {
        char folder[] = "/tmp/brevinor-own-pg-XXXXXX";
        folder_ = mkdtemp(folder);
        if (geteuid() == 0) {
            as_ = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
            shell("chown 65534:65534 " + folder_);
        }
        ok_ = shell(as_ + bin("initdb") + " -D " + folder_ +
                    "/data -U brevinor --auth=trust -E UTF8 " + "--locale=C.UTF-8 --no-sync >" +
                    folder_ + "/initdb.log 2>&1") &&
              start();
    }
    ~OwnServer() {
        stop();
        shell("rm -rf " + folder_);
    }
    bool ok() const { return ok_; }
    bool start() const {
        return shell("cd " + folder_ + " && " + as_ + bin("pg_ctl") + " -D " + folder_ +
                     "/data -l " + folder_ + "/server.log -w -o \"-c listen_addresses='' " +
                     "-c unix_socket_directories='" + folder_ +
                     "' -c fsync=off\" start >/dev/null");
    }
    bool stop() const {
        return shell("cd " + folder_ + " && " + as_ + bin("pg_ctl") + " -D " + folder_ +
                     "/data -m fast -w stop >/dev/null 2>&1");
    }
    std::string connection() const { return "host=" + folder_ + " user=brevinor dbname=postgres"; }

  private:
    static bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }
    static std::string bin(const std::string& tool) {
        return "\"$(printf '%s\\n' /usr/lib/postgresql/*/bin | sort -V | tail -n 1)/" + tool + "\"";
    }
    std::string folder_;
    std::string as_;
    bool ok_ = false;
};

// A folder whose register is in the given database: init and import, then the files go.
void moveIn(const Workdir& dir, const std::string& connection) {
    for (const auto& [name, content] : raceRegister()) dir.write(name, content);
    dir.write("brevinor.conf", "database = " + connection + "\n");
    const RunResult init = runCommand(dir, {"db", "init"});
    ASSERT_EQ(init.status, 0) << init.out;
    const RunResult imported = runCommand(dir, {"db", "import"});
    ASSERT_EQ(imported.status, 0) << imported.out;
    for (const char* name : {"user.txt", "crew.txt", "cert.txt"}) dir.remove(name);
}

std::string addCrew(const std::string& id) {
    return "3\n" + id + "\n新人\n男\n1990-01-01\n水手\n139";
}

}  // namespace

// Each run adds a crew member of its own and the same contested one, edits one field of a
// shared record (half the runs the name, half the phone) and adds a certificate to a crew
// member that one of them deletes. Whatever the order: every change a run reports as saved is
// in the database and once in the history, nothing it reports as refused is, and nothing is
// lost.
TEST_P(DatabaseRace, EverySavedChangeIsThereOnceAndNoRefusedOneIs) {
    const int runs = GetParam();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        StoreDir store(StoreKind::database, raceRegister());
        std::vector<std::string> inputs;
        for (int i = 0; i < runs; ++i) {
            const std::string n = std::to_string(i);
            // The contested number comes last in the crew menu: a run that already sees it
            // refuses it at the first prompt, and the dialogue's other lines are then only
            // refused choices.
            std::string input = std::string(kAdminLogin) + "1\n3\nN" + n + "\n名" + n +
                                "\n男\n1990-01-02\n水手\n138\n";
            input +=
                i % 2 == 0 ? "4\nC1002\n改名" + n + "\n\n\n\n\n" : "4\nC1002\n\n\n\n\n9" + n + "\n";
            if (i == 0) input += "5\nC1001\ny\n";
            input += "3\nS1\n甲" + n + "\n男\n1990-01-02\n水手\n138\n0\n";
            if (i != 0) {
                input += "2\n2\nC1001\n3\nNEW-" + n + "\n\n2024-01-01\n" + dayFromToday(50) +
                         "\n局\n救生\n0\n";
            }
            input += "0\n";
            inputs.push_back(input);
        }
        const std::vector<std::string> outs = runTogether(store.dir, inputs);
        int s1Saved = 0;
        for (int i = 0; i < runs; ++i) {
            SCOPED_TRACE("run " + std::to_string(i));
            const std::string& out = outs[i];
            const std::string n = std::to_string(i);
            EXPECT_FALSE(says(out, "保存失败")) << out;
            // Its own crew member: saved, there, once in the history.
            EXPECT_TRUE(says(choiceOutput(out, kCrewMenu, 1), "新增成功")) << out;
            EXPECT_EQ(count(store, "action = '新增船员' AND key = 'N" + n + "'"), "1");
            // The contested number: saved by exactly one run, refused to the others.
            const std::string s1 = choiceOutput(out, kCrewMenu, i == 0 ? 4 : 3);
            EXPECT_TRUE(says(s1, "新增成功") || says(s1, "该工号已存在！")) << s1;
            if (says(s1, "新增成功")) {
                ++s1Saved;
                EXPECT_EQ(store.database->query("SELECT name FROM brevinor.crew WHERE "
                                                "staff_no = 'S1'"),
                          "甲" + n);
            }
            EXPECT_TRUE(says(choiceOutput(out, kCrewMenu, 2), "修改已保存")) << out;
            if (i == 0) {
                EXPECT_TRUE(says(choiceOutput(out, kCrewMenu, 3), "删除成功")) << out;
            } else {
                const std::string added = choiceOutput(out, kCertMenu, 1);
                const bool saved = says(added, "证书添加成功");
                EXPECT_TRUE(saved || says(added, "未找到该船员。")) << added;
                EXPECT_EQ(count(store, "action = '新增证书' AND key = 'NEW-" + n + "'"),
                          saved ? "1" : "0");
            }
        }
        EXPECT_EQ(s1Saved, 1);
        EXPECT_EQ(count(store, "action = '新增船员' AND key = 'S1'"), "1");
        // Every edit is in the history once; the record holds the last name and the last phone
        // committed, and neither edit undid the other.
        EXPECT_EQ(count(store, "action = '修改船员' AND key = 'C1002'"), std::to_string(runs));
        const std::string lastName = store.database->query(
            "SELECT split_part(after, E'\\t', 2) FROM brevinor.journal WHERE key = 'C1002' AND "
            "split_part(after, E'\\t', 2) <> split_part(before, E'\\t', 2) ORDER BY id DESC "
            "LIMIT 1");
        EXPECT_EQ(store.database->query("SELECT name FROM brevinor.crew WHERE staff_no = 'C1002'"),
                  lastName);
        EXPECT_NE(lastName.find("改名"), std::string::npos);
        if (runs > 1) {
            EXPECT_EQ(
                store.database->query("SELECT phone FROM brevinor.crew WHERE staff_no = 'C1002'")
                    .substr(0, 1),
                "9");
        }
        // The deleted crew member never comes back, nor do certificates of theirs.
        EXPECT_EQ(store.database->query("SELECT count(*) FROM brevinor.crew WHERE staff_no = "
                                        "'C1001'"),
                  "0");
        EXPECT_EQ(store.database->query("SELECT count(*) FROM brevinor.certificate WHERE "
                                        "staff_no = 'C1001'"),
                  "0");
        EXPECT_EQ(store.database->query("SELECT count(*) FROM brevinor.crew"),
                  std::to_string(300 + runs + 1 - 1));
        EXPECT_EQ(count(store, "change_id IS NULL"), "0");
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, DatabaseRace, ::testing::Values(2, 4, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Runs"; });

TEST(DatabaseRaceAccounts, AccountsCreatedSideBySideAreAllKept) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, raceRegister());
    std::vector<std::string> inputs;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "clerk" + std::to_string(i);
        inputs.push_back(std::string(kAdminLogin) + "6\n1\n" + name + "\n" + name + "-pw\n2\n");
    }
    for (const std::string& out : runTogether(store.dir, inputs)) {
        EXPECT_TRUE(says(out, "账号创建成功")) << out;
    }
    EXPECT_EQ(store.database->query("SELECT string_agg(account, ',' ORDER BY account) FROM "
                                    "brevinor.account"),
              "admin,clerk0,clerk1,clerk2,clerk3,op");
    EXPECT_EQ(count(store, "action = '新增账号'"), "4");
    EXPECT_TRUE(says(store.run("clerk3\nclerk3-pw\n0\n").out, "登录成功"));
}

TEST(DatabaseFreshViews, ScreensShowAnotherRunsChangesAndAccounts) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, raceRegister());
    Session a(store.dir);
    a.readUntil("账号：");
    a.answer("admin", "密码：");
    a.answer("adminpw", kChoice);
    a.answer("1", kChoice);
    a.answer("2", "工号或姓名");
    // Another run adds a crew member, edits one, deletes one and adds an account.
    const RunResult b =
        store.run(crewInput("3\nC999\n新人\n男\n1990-01-01\n水手\n1\n\n4\nC1003\n"
                            "改名\n\n\n\n\n\n5\nC1004\ny\n\n0\n6\n1\nclerk\n"
                            "clerkpw\n2\n\n0\n0\n"));
    ASSERT_TRUE(says(b.out, "账号创建成功")) << b.out;
    // The search that was on the screen already ran on what was there before.
    a.answer("C999", kPause);
    a.answer("", kChoice);
    a.answer("2", "工号或姓名");
    // Each search screen drawn since finds what run B saved.
    const struct {
        const char* key;
        const char* shown;
    } searches[] = {{"C999", "新人"}, {"C1003", "改名"}, {"C1004", "未找到匹配的船员。"}};
    for (const auto& search : searches) {
        SCOPED_TRACE(search.key);
        EXPECT_TRUE(says(a.answer(search.key, kPause), search.shown));
        a.answer("", kChoice);
        a.answer("2", "工号或姓名");
    }
    a.answer("C1", kPause);
    a.answer("", kChoice);
    a.answer("0", kChoice);
    // The account screen knows the account run B added.
    a.answer("6", kChoice);
    a.answer("1", "新账号：");
    a.answer("clerk", "密码：");
    a.answer("pw", "角色");
    const std::string refused = a.answer("2", kPause);
    EXPECT_TRUE(says(refused, "账号已存在。")) << refused;
}

TEST(DatabaseServerGone, TheNextChangeFailsChangesNothingAndTheRunGoesOnOnceItIsBack) {
    SKIP_WITHOUT_TEST_SERVER();
    OwnServer server;
    ASSERT_TRUE(server.ok());
    Workdir dir;
    moveIn(dir, server.connection());
    Session a(dir);
    a.readUntil("账号：");
    a.answer("admin", "密码：");
    a.answer("adminpw", kChoice);
    a.answer("1", kChoice);
    ASSERT_TRUE(server.stop());
    // Every line of the dialogue, then its failure.
    std::string shown;
    const std::string lines = addCrew("C010") + "\n";
    size_t start = 0;
    for (size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
        shown +=
            a.answer(lines.substr(start, end - start), end + 1 == lines.size() ? kPause : "：");
    }
    EXPECT_TRUE(says(shown, "  保存失败，数据库暂时无法写入。")) << shown;
    a.answer("", kChoice);
    // Memory is as it was: the search finds no C010, with the server still away.
    a.answer("2", "工号或姓名");
    EXPECT_TRUE(says(a.answer("C010", kPause), "未找到"));
    a.answer("", kChoice);
    ASSERT_TRUE(server.start());
    shown.clear();
    const std::string next = addCrew("C011") + "\n";
    start = 0;
    for (size_t end; (end = next.find('\n', start)) != std::string::npos; start = end + 1) {
        shown += a.answer(next.substr(start, end - start), end + 1 == next.size() ? kPause : "：");
    }
    EXPECT_TRUE(says(shown, "新增成功")) << shown;
    a.answer("", kChoice);
    a.answer("0", kChoice);
    a.answer("0", "再见");
    const RunResult history = runCommand(dir, {"history"});
    EXPECT_EQ(countOf(history.out, "新增船员"), 1) << history.out;
    EXPECT_NE(history.out.find("C011"), std::string::npos);
    EXPECT_EQ(history.out.find("C010"), std::string::npos);
    dir.makeDir("out");
    EXPECT_EQ(runCommand(dir, {"db", "export", "out"}).status, 0);
    EXPECT_EQ(countOf(dir.read("out/crew.txt"), "\n"), 301);
}

TEST(DatabaseCommitLost, AChangeWhoseCommitLostItsConnectionIsSavedOnlyWhenItIsThere) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, raceRegister());
    // The server ends the connection while committing the addition of C666, before the commit
    // is made: the run connects again, does not find the change, and says the save failed.
    const std::string trap[] = {
        "CREATE FUNCTION brevinor.test_drop() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$",
        "CREATE CONSTRAINT TRIGGER test_drop AFTER INSERT ON brevinor.journal DEFERRABLE "
        "INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.key = 'C666') EXECUTE FUNCTION "
        "brevinor.test_drop()"};
    for (const std::string& statement : trap) ASSERT_EQ(store.database->query(statement), "");
    const RunResult r =
        store.run(crewInput(addCrew("C666") + "\n\n" + addCrew("C667") + "\n\n2\nC666\n\n0\n0\n"));
    // In order: C666's save failed, C667's was saved, and a search finds no C666.
    const size_t failed = r.out.find("  保存失败，数据库暂时无法写入。");
    const size_t saved = r.out.find("新增成功");
    const size_t searched = r.out.find("未找到匹配的船员。");
    EXPECT_NE(failed, std::string::npos) << r.out;
    EXPECT_NE(saved, std::string::npos) << r.out;
    EXPECT_NE(searched, std::string::npos) << r.out;
    EXPECT_LT(failed, saved);
    EXPECT_LT(saved, searched);
    EXPECT_EQ(store.database->query("SELECT string_agg(staff_no, ',') FROM brevinor.crew WHERE "
                                    "staff_no LIKE 'C66%'"),
              "C667");
    EXPECT_EQ(count(store, "key LIKE 'C66%'"), "1");
}
