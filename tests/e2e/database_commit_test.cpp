// The two ends of a change's commit against a database that need the server's help to reach:
// a connection lost at COMMIT, before or after the commit was made, and a deadlock the server
// breaks by aborting the run's transaction.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "crew_cert_screens.h"
#include "database_proxy.h"
#include "database_store.h"
#include "harness.h"
#include "storage/pg_connection.h"
#include "storage/pg_schema.h"

namespace {

// Five crew members with three certificates each.
std::map<std::string, std::string> smallRegister() {
    std::string crew;
    std::string cert;
    for (int i = 1; i <= 5; ++i) {
        const std::string id = "C100" + std::to_string(i);
        crew += crewLine(id, "船员" + std::to_string(i), "男", "1985-04-12", "水手", "139");
        for (int k = 0; k < 3; ++k) {
            cert += certLine(id + "-" + std::to_string(k), id, 3, "培训合格证", "2024-01-01",
                             dayFromToday(100 + k), "海事局", "消防", "");
        }
    }
    return {{"user.txt", standardUsers()}, {"crew.txt", crew}, {"cert.txt", cert}};
}

std::string addCrew(const std::string& id) {
    return "3\n" + id + "\n新人\n男\n1990-01-01\n水手\n139\n";
}

// A connection of the test's own to the run's database.
struct TestSession {
    explicit TestSession(const TestDatabase& database) {
        std::string error;
        EXPECT_TRUE(db.open(database.connection(), error)) << error;
        pid = db.run("SELECT pg_backend_pid()").value(0, 0);
    }
    bool run(const std::string& sql) { return db.run(sql.c_str()).ok(); }

    PgConnection db;
    std::string pid;
};

// Asks until the query answers true, for up to a minute.
bool becomesTrue(TestSession& session, const std::string& sql,
                 const std::vector<std::string>& parameters = {}) {
    for (int i = 0; i < 12000; ++i) {
        const PgResult result = session.db.run(sql.c_str(), parameters);
        if (result.ok() && result.rows() == 1 && result.value(0, 0) == "t") return true;
        usleep(5000);
    }
    return false;
}

}  // namespace

// The run adds C666 through a forwarder that cuts the connection at that change's COMMIT, then
// adds C667 and lists the crew. The run connects again once and looks for the change's id in
// the history: a commit that was made is reported as saved and is there once, in memory, in
// the table and in the history; one that never reached the server is reported as failed and
// is nowhere. A commit the server is still making when the connection goes is waited for: the
// test holds it up, at its deferred trigger, until the run's new connection waits for the
// writers' lock. Either way the next change is saved.
TEST(DatabaseCommitCut, TheRunReportsWhatTheServerCommitted) {
    SKIP_WITHOUT_TEST_SERVER();
    const struct {
        CommitCutter::Cut cut;
        const char* name;
        bool committed;
    } cases[] = {
        {CommitCutter::Cut::afterReply, "reply lost", true},
        {CommitCutter::Cut::beforeCommit, "commit lost", false},
        {CommitCutter::Cut::duringCommit, "lost while committing", true},
    };
    for (const auto& c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            StoreDir store(StoreKind::database, smallRegister());
            TestSession holder(*store.database);
            const bool holding = c.cut == CommitCutter::Cut::duringCommit;
            if (holding) {
                ASSERT_TRUE(holder.run(
                    "CREATE FUNCTION brevinor.test_hold() RETURNS trigger LANGUAGE plpgsql AS $$ "
                    "BEGIN PERFORM pg_advisory_xact_lock(77); RETURN NULL; END $$"));
                ASSERT_TRUE(holder.run(
                    "CREATE CONSTRAINT TRIGGER test_hold AFTER INSERT ON brevinor.journal "
                    "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.key = 'C666') EXECUTE "
                    "FUNCTION brevinor.test_hold()"));
                ASSERT_TRUE(holder.run("SELECT pg_advisory_lock(77)"));
            }
            const CommitCutter cutter(store.dir.path, "C666", c.cut);
            ASSERT_TRUE(cutter.listening());
            // The later host and port win: the run reaches the server through the forwarder.
            store.dir.write("brevinor.conf", "database = " + store.database->connection() + " " +
                                                 cutter.hostAndPort() + "\n");
            RunningProgram running =
                store.dir.start(crewInput(addCrew("C666") + addCrew("C667") + "1\n"));
            if (holding) {
                EXPECT_TRUE(becomesTrue(holder,
                                        "SELECT EXISTS (SELECT 1 FROM pg_stat_activity WHERE "
                                        "wait_event = 'advisory' AND query = $1)",
                                        {kWriterLock}))
                    << "the run's new connection does not wait for the writers' lock";
                EXPECT_TRUE(holder.run("SELECT pg_advisory_unlock(77)"));
            }
            const RunResult r = running.wait();
            ASSERT_TRUE(cutter.cutMade()) << r.out;
            const std::string first = choiceOutput(r.out, kCrewMenu, 1);
            if (c.committed) {
                EXPECT_TRUE(first.find("新增成功") != std::string::npos) << first;
            } else {
                EXPECT_TRUE(first.find("  保存失败，数据库暂时无法写入。") != std::string::npos)
                    << first;
            }
            EXPECT_TRUE(choiceOutput(r.out, kCrewMenu, 2).find("新增成功") != std::string::npos)
                << r.out;
            const std::string list = choiceOutput(r.out, kCrewMenu, 3);
            EXPECT_EQ(countOf(list, "C666"), c.committed ? 1 : 0) << list;
            EXPECT_EQ(countOf(list, "C667"), 1) << list;
            EXPECT_EQ(store.database->query("SELECT string_agg(staff_no, ',' ORDER BY staff_no) "
                                            "FROM brevinor.crew WHERE staff_no LIKE 'C66%'"),
                      c.committed ? "C666,C667" : "C667");
            EXPECT_EQ(store.database->query("SELECT count(*) FROM brevinor.journal WHERE key = "
                                            "'C666'"),
                      c.committed ? "1" : "0");
        }
    }
}

// A deadlock between the run and other sessions, which the server breaks by aborting the run's
// transaction; the run tries its change again and it is saved once. The order is forced:
//   1. session T locks a certificate of C1002 and session U the row of C1002 itself;
//   2. the run deletes C1002: it takes the writers' lock, then waits for U's row;
//   3. T asks for the writers' lock and waits for the run;
//   4. U lets go: the run takes the row and, deleting the certificates with it, waits for T's.
// The run's wait closes the circle, and only the run looks for one (T's deadlock timeout is an
// hour), so the server aborts the run's transaction, and T is given the writers' lock only
// because of that.
TEST(DatabaseDeadlock, TheRunsAbortedTransactionIsTriedAgainAndSavedOnce) {
    SKIP_WITHOUT_TEST_SERVER();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        StoreDir store(StoreKind::database, smallRegister());
        TestSession t(*store.database);
        TestSession u(*store.database);
        TestSession watcher(*store.database);
        ASSERT_TRUE(t.run("SET deadlock_timeout = '1h'"));
        ASSERT_TRUE(t.run("BEGIN"));
        ASSERT_TRUE(
            t.run("SELECT 1 FROM brevinor.certificate WHERE cert_no = 'C1002-1' FOR UPDATE"));
        ASSERT_TRUE(u.run("BEGIN"));
        ASSERT_TRUE(u.run("SELECT 1 FROM brevinor.crew WHERE staff_no = 'C1002' FOR UPDATE"));
        RunningProgram running = store.dir.start(crewInput("5\nC1002\ny\n1\n"));
        const std::string waiting =
            "SELECT EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = "
            "current_database() AND wait_event_type = 'Lock' AND pid ";
        // Each step is only checked: the sessions let go at the end whatever happened.
        EXPECT_TRUE(becomesTrue(watcher, waiting + "NOT IN (" + t.pid + ", " + u.pid + "))"))
            << "the run does not wait for U";
        bool tookLock = false;
        std::thread asking([&] { tookLock = t.run(kWriterLock); });
        EXPECT_TRUE(becomesTrue(watcher, waiting + "= " + t.pid + " AND wait_event = 'advisory')"))
            << "T does not wait for the writers' lock";
        EXPECT_TRUE(u.run("ROLLBACK"));
        asking.join();
        EXPECT_TRUE(tookLock) << t.db.lastError();
        EXPECT_TRUE(t.run("ROLLBACK"));
        const RunResult r = running.wait();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(countOf(r.out, "删除成功"), 1) << r.out;
        EXPECT_EQ(countOf(r.out, "保存失败"), 0) << r.out;
        // Memory went back and forth once: the run lists the other four as a new run does.
        const std::string list = choiceOutput(r.out, kCrewMenu, 2);
        EXPECT_EQ(countOf(list, "C100"), 4) << list;
        EXPECT_EQ(list, listedCrews(store.dir));
        EXPECT_EQ(store.database->query("SELECT count(*) FROM brevinor.crew WHERE staff_no = "
                                        "'C1002'") +
                      store.database->query("SELECT count(*) FROM brevinor.certificate WHERE "
                                            "staff_no = 'C1002'"),
                  "00");
        EXPECT_EQ(store.database->query("SELECT count(*) || ' ' || count(DISTINCT change_id) "
                                        "FROM brevinor.journal WHERE key LIKE 'C1002%'"),
                  "4 1");
    }
}
