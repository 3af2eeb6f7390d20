// What the program's sessions of a database set for themselves: only the server's own functions
// run, whatever search_path the database or the role gives, and no lock another session holds
// makes a save or a command wait without end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crew_cert_screens.h"
#include "database_store.h"
#include "harness.h"
#include "storage/pg_connection.h"

namespace {

// Two crew members, one certificate, and the deletion of a third crew member to restore.
std::map<std::string, std::string> smallRegister() {
    return {
        {"user.txt", standardUsers()},
        {"crew.txt", crewLine("C001", "张三", "男", "1980-01-01", "船长", "139") +
                         crewLine("C002", "李四", "男", "1981-01-01", "水手", "138")},
        {"cert.txt", certLine("Z1", "C001", 3, "培训合格证", "2024-01-01", dayFromToday(100),
                              "海事局", "消防", "")},
        {"journal.txt",
         "2026-01-01 08:00:00\tadmin\t删除船员\tC009\tC009\t王五\t男\t1982-02-02\t水手\t137\n"},
    };
}

RunResult restore(const StoreDir& store, const std::string& key) {
    RunOptions options;
    options.args = {"restore", key};
    return store.run(kAdminLogin, options);
}

std::string editName(const std::string& id, const std::string& name) {
    return crewInput("4\n" + id + "\n" + name + "\n\n\n\n\n\n");
}

// A connection of the test's own, which takes locks and keeps them until it ends.
struct Holder {
    explicit Holder(const TestDatabase& database) {
        std::string error;
        EXPECT_TRUE(db.open(database.connection(), error)) << error;
    }
    void run(const std::string& sql) {
        const PgResult result = db.run(sql.c_str());
        EXPECT_TRUE(result.ok()) << sql << ": " << result.message();
    }
    PgConnection db;
};

}  // namespace

// A schema whose pg_advisory_xact_lock, max, to_regclass, current_database, txid_current and
// text = raise, first in the database's own default search_path: a clerk who may create in some
// schema could otherwise stand in for the writers' lock. The program's sessions still save, read
// and restore, a change made in SQL by a session on that search_path is still journalled, and
// the lock the program takes is the server's own: held by another session, it stops a save.
TEST(DatabaseSearchPath, OnlyTheServersOwnFunctionsRun) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, smallRegister());
    const char* const planted[] = {
        "CREATE SCHEMA evil",
        "CREATE FUNCTION evil.refuse() RETURNS void LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'evil function called'; END $$",
        "CREATE FUNCTION evil.pg_advisory_xact_lock(bigint) RETURNS void LANGUAGE sql AS "
        "$$ SELECT evil.refuse() $$",
        "CREATE FUNCTION evil.to_regclass(text) RETURNS regclass LANGUAGE sql AS "
        "$$ SELECT evil.refuse(); SELECT NULL::regclass $$",
        "CREATE FUNCTION evil.current_database() RETURNS name LANGUAGE sql AS "
        "$$ SELECT evil.refuse(); SELECT NULL::name $$",
        "CREATE FUNCTION evil.txid_current() RETURNS bigint LANGUAGE sql AS "
        "$$ SELECT evil.refuse(); SELECT 0::bigint $$",
        "CREATE FUNCTION evil.max_step(bigint, bigint) RETURNS bigint LANGUAGE sql AS "
        "$$ SELECT evil.refuse(); SELECT 0::bigint $$",
        "CREATE AGGREGATE evil.max(bigint) (SFUNC = evil.max_step, STYPE = bigint)",
        "CREATE FUNCTION evil.text_eq(text, text) RETURNS boolean LANGUAGE sql AS "
        "$$ SELECT evil.refuse(); SELECT false $$",
        "CREATE OPERATOR evil.= (LEFTARG = text, RIGHTARG = text, FUNCTION = evil.text_eq)",
    };
    for (const char* statement : planted) ASSERT_EQ(store.database->query(statement), "");
    ASSERT_EQ(store.database->query("ALTER DATABASE " + store.database->name +
                                    " SET search_path = evil, pg_catalog"),
              "");

    const RunResult edited = store.run(editName("C001", "张三丰"));
    EXPECT_NE(edited.out.find("修改已保存"), std::string::npos) << edited.out;
    const RunResult restored = restore(store, "C009");
    EXPECT_EQ(restored.status, 0) << restored.out;
    EXPECT_NE(restored.out.find("已恢复船员 C009"), std::string::npos) << restored.out;
    const RunResult history = runCommand(store.dir, {"history", "C001"});
    EXPECT_EQ(history.status, 0);
    EXPECT_NE(history.out.find("张三 → 张三丰"), std::string::npos) << history.out;
    const RunResult init = runCommand(store.dir, {"db", "init"});
    EXPECT_EQ(init.out, "  数据库中已有 brevinor 的表，未作改动。\n");

    // A session on the database's own search_path changes a row: the journal's trigger runs on
    // its empty search_path all the same.
    {
        Holder psql(*store.database);
        psql.run("RESET search_path");
        psql.run(
            "UPDATE brevinor.crew SET phone = '000' WHERE staff_no OPERATOR(pg_catalog.=) "
            "'C002'");
    }
    EXPECT_EQ(store.database->query("SELECT action FROM brevinor.journal WHERE key = 'C002'"),
              "数据库中修改船员");

    // The real writers' lock, held by another session: the next save waits for it, then gives
    // up.
    Holder other(*store.database);
    other.run("SELECT pg_catalog.pg_advisory_lock(4242020901)");
    const RunResult waited = store.run(editName("C002", "李四光"));
    EXPECT_NE(waited.out.find("保存失败"), std::string::npos) << waited.out;
    EXPECT_EQ(store.database->query("SELECT name FROM brevinor.crew WHERE staff_no = 'C002'"),
              "李四");
}

// Another session holds what a save or a command needs: a lock on a register's table, or the
// writers' lock. The save fails with the dialogue's message once the lock wait is over, a
// command says the database is busy with status 1, and nothing changes.
TEST(DatabaseBusy, ASaveOrCommandGivesUpOnALockHeldTooLong) {
    SKIP_WITHOUT_TEST_SERVER();
    const char* const kBusy = "数据库繁忙，请稍后再试。\n";
    const struct {
        const char* name;
        std::vector<const char*> hold;
        const char* run;  // edit, restore or due
    } cases[] = {
        {"table lock, edit", {"BEGIN", "LOCK TABLE brevinor.crew IN EXCLUSIVE MODE"}, "edit"},
        {"writers' lock, edit", {"SELECT pg_catalog.pg_advisory_lock(4242020901)"}, "edit"},
        {"table lock, restore", {"BEGIN", "LOCK TABLE brevinor.crew IN EXCLUSIVE MODE"}, "restore"},
        {"writers' lock, restore", {"SELECT pg_catalog.pg_advisory_lock(4242020901)"}, "restore"},
        {"reading locked out, due",
         {"BEGIN", "LOCK TABLE brevinor.certificate IN ACCESS EXCLUSIVE MODE"},
         "due"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDir store(StoreKind::database, smallRegister());
        const std::string journal = store.database->query("SELECT count(*) FROM brevinor.journal");
        Holder other(*store.database);
        for (const char* statement : c.hold) other.run(statement);
        const std::string run = c.run;
        if (run == "edit") {
            const RunResult r = store.run(editName("C001", "张三丰"));
            EXPECT_NE(r.out.find("  保存失败。\n"), std::string::npos) << r.out;
        } else if (run == "restore") {
            const RunResult r = restore(store, "C009");
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(after(r.out, "密码："), kBusy) << r.out;
        } else {
            const RunResult r = runCommand(store.dir, {"due"});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, kBusy);
        }
        if (other.db.inTransaction()) other.run("ROLLBACK");
        EXPECT_EQ(store.database->query("SELECT string_agg(staff_no || name, ',' ORDER BY "
                                        "staff_no) FROM brevinor.crew"),
                  "C001张三,C002李四");
        EXPECT_EQ(store.database->query("SELECT count(*) FROM brevinor.journal"), journal);
    }
}
