// Changes made in SQL, as an office's database administrator makes them in psql: journalled by
// the database itself, so a running session, a start-up from the account's copy, history and a
// later restore all see them; what the program journals itself is never journalled twice.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "crew_cert_screens.h"
#include "database_session.h"
#include "database_store.h"
#include "harness.h"

namespace {

std::map<std::string, std::string> smallRegister() {
    return {
        {"user.txt", standardUsers()},
        {"crew.txt", crewLine("C001", "张三", "男", "1980-01-01", "船长", "139") +
                         crewLine("C002", "李四", "男", "1981-01-01", "水手", "138")},
        {"cert.txt", certLine("Z1", "C001", 3, "培训合格证", "2024-01-01", dayFromToday(100),
                              "海事局", "消防", "") +
                         certLine("Z2", "C002", 3, "培训合格证", "2024-01-01", dayFromToday(200),
                                  "海事局", "救生", "")},
        // A history row, so that a start-up writes the account's copy of the register.
        {"journal.txt",
         "2026-01-01 08:00:00\tadmin\t新增船员\tC002\tC002\t李四\t男\t1981-01-01\t"
         "水手\t138\n"},
    };
}

bool says(const std::string& out, const std::string& text) {
    return out.find(text) != std::string::npos;
}

// The history rows after the imported one: account, action and key of each.
std::string journal(const StoreDir& store) {
    return store.database->query(
        "SELECT string_agg(account || ' ' || action || ' ' || key, ',' ORDER BY id) FROM "
        "brevinor.journal WHERE id > 1");
}

// The database role the tests connect as, which the trigger records as the account.
std::string role() { return std::getenv("BREVINOR_TEST_PGUSER"); }

// The account's copies of the register in a cache folder, whole.
std::string copies(const std::string& cacheHome) {
    std::string text;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(cacheHome + "/brevinor", error)) {
        std::ifstream in(entry.path(), std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

}  // namespace

// The administrator renames C001 in SQL while a session runs. The session's next screen shows
// the new name; a start-up from the account's copy shows it too (the copy is not written anew:
// it was brought up to date from the history); history names the database's role. The session
// then deletes C001, and a restore brings back the name the database held, not the one before.
TEST(DatabaseSqlChange, SeenByARunningSessionAStartUpFromTheCopyHistoryAndRestore) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, smallRegister());
    Session session(store.dir);
    session.readUntil("账号：");
    session.answer("admin", "密码：");
    session.answer("adminpw", kChoice);
    session.answer("1", kChoice);
    const std::string copy = copies(store.dir.cacheHome);
    ASSERT_FALSE(copy.empty()) << "the session's start-up writes the account's copy";
    ASSERT_EQ(
        store.database->query(
            "UPDATE brevinor.crew SET name = '张三丰', phone = '555' WHERE staff_no = 'C001'"),
        "");

    session.answer("2", "工号或姓名");
    EXPECT_TRUE(says(session.answer("C001", kPause), "张三丰"));
    session.answer("", kChoice);

    const std::string list = listedCrews(store.dir);
    EXPECT_TRUE(says(list, "张三丰")) << list;
    EXPECT_TRUE(copies(store.dir.cacheHome) == copy);
    const RunResult history = runCommand(store.dir, {"history", "C001"});
    EXPECT_EQ(history.status, 0);
    EXPECT_TRUE(says(history.out, role() + "  数据库中修改船员  C001\n"
                                           "  姓名：张三 → 张三丰\n"
                                           "  电话：139 → 555\n"))
        << history.out;

    session.answer("5", "工号");
    session.answer("C001", "(y/n)");
    EXPECT_TRUE(says(session.answer("y", kPause), "删除成功"));
    session.answer("", kChoice);
    RunOptions restoring;
    restoring.args = {"restore", "C001"};
    const RunResult restored = store.run(kAdminLogin, restoring);
    EXPECT_EQ(restored.status, 0) << restored.out;
    EXPECT_EQ(store.database->query("SELECT name || ' ' || phone FROM brevinor.crew WHERE "
                                    "staff_no = 'C001'"),
              "张三丰 555");
    EXPECT_EQ(journal(store), role() +
                                  " 数据库中修改船员 C001,admin 删除船员 C001,admin 删除证书 Z1,"
                                  "admin 新增船员 C001,admin 新增证书 Z1");
}

// Each change is journalled once: the program's own (a crew member deleted with a certificate),
// an older version's (its rows and its journal rows in one transaction, without the column the
// trigger reads: the column's default fills it), and one made in SQL, where a key changed in
// place is a deletion and an addition and a certificate deleted with its crew member is a
// deletion of its own. db import's rows are no change at all.
TEST(DatabaseSqlChange, EveryChangeIsJournalledOnce) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, smallRegister());
    EXPECT_EQ(journal(store), "");

    const RunResult deleted = store.run(crewInput("5\nC002\ny\n"));
    EXPECT_TRUE(says(deleted.out, "删除成功")) << deleted.out;
    EXPECT_EQ(journal(store), "admin 删除船员 C002,admin 删除证书 Z2");

    ASSERT_EQ(store.database->query(
                  "WITH changed AS (UPDATE brevinor.crew SET rank = '大副' WHERE staff_no = "
                  "'C001' RETURNING staff_no) INSERT INTO brevinor.journal (changed_at, account, "
                  "action, key, before, after) SELECT LOCALTIMESTAMP(0), 'older', '修改船员', "
                  "staff_no, 'x', 'y' FROM changed"),
              "");
    EXPECT_EQ(journal(store), "admin 删除船员 C002,admin 删除证书 Z2,older 修改船员 C001");

    ASSERT_EQ(store.database->query("UPDATE brevinor.certificate SET cert_no = 'Z9' WHERE "
                                    "cert_no = 'Z1'"),
              "");
    ASSERT_EQ(store.database->query("DELETE FROM brevinor.crew WHERE staff_no = 'C001'"), "");
    const std::string sql = "," + role() + " 数据库中";
    EXPECT_EQ(journal(store), "admin 删除船员 C002,admin 删除证书 Z2,older 修改船员 C001" + sql +
                                  "删除证书 Z1" + sql + "新增证书 Z9" + sql + "删除船员 C001" +
                                  sql + "删除证书 Z9");

    // A deletion made in SQL is restored as the program's own: the crew member and the
    // certificate deleted with them.
    RunOptions restoring;
    restoring.args = {"restore", "C001"};
    const RunResult restored = store.run(kAdminLogin, restoring);
    EXPECT_EQ(restored.status, 0) << restored.out;
    EXPECT_EQ(store.database->query("SELECT string_agg(c.staff_no || ' ' || c.rank || ' ' || "
                                    "t.cert_no, ',') FROM brevinor.crew c JOIN "
                                    "brevinor.certificate t ON t.staff_no = c.staff_no"),
              "C001 大副 Z9");
}

// A database made by an earlier version has the tables but not the journal's trigger: db init
// adds what is missing and says what it added (the new column's comment too), then changes
// nothing.
TEST(DatabaseSqlChange, InitAddsTheTriggerToTablesOfAnEarlierVersion) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, smallRegister());
    for (const char* statement : {"DROP TRIGGER journal_sql_change ON brevinor.crew",
                                  "DROP TRIGGER journal_sql_change ON brevinor.certificate",
                                  "DROP FUNCTION brevinor.journal_sql_change()",
                                  "ALTER TABLE brevinor.journal DROP COLUMN xact"}) {
        ASSERT_EQ(store.database->query(statement), "");
    }
    RunResult r = runCommand(store.dir, {"db", "init"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "  已在数据库中添加：journal 表的 xact 列、函数 brevinor.journal_sql_change、"
              "crew 表的触发器、certificate 表的触发器、表和列的说明。\n");
    r = runCommand(store.dir, {"db", "init"});
    EXPECT_EQ(r.out, "  数据库中已有 brevinor 的表，未作改动。\n");
    // The old history rows keep no transaction; changes from now on are journalled.
    EXPECT_EQ(store.database->query("SELECT count(*) FROM brevinor.journal WHERE xact IS NULL"),
              "1");
    ASSERT_EQ(store.database->query("UPDATE brevinor.crew SET phone = '1' WHERE staff_no = 'C002'"),
              "");
    EXPECT_EQ(journal(store), role() + " 数据库中修改船员 C002");
}
