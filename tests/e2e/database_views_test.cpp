// The views an office queries the database with: each kind's fields by name, every certificate's
// status from today, comments on everything, a read-only role as the documentation grants it,
// and db init adding them to a database made before them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database_store.h"
#include "harness.h"
#include "storage/pg_connection.h"

namespace {

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// One crew member with a certificate of each kind, the training ones due at the edges of the
// status words' bands.
std::map<std::string, std::string> viewRegister() {
    std::string certs = certLine("A1", "C001", 1, "适任证书", "2020-01-01", dayFromToday(-1),
                                 "某海事局", "大副", "远洋") +
                        certLine("H1", "C001", 2, "健康证", "2021-02-03", dayFromToday(0),
                                 "某海事局", "某医院", "合格");
    for (int days : {30, 31, 90, 91}) {
        certs += certLine("T" + std::to_string(days), "C002", 3, "培训合格证", "2022-03-04",
                          dayFromToday(days), "培训中心", "消防", "");
    }
    return {{"user.txt", standardUsers()},
            {"crew.txt", crewLine("C001", "张伟", "男", "1985-04-12", "船长", "139") +
                             crewLine("C002", "李明", "男", "1990-06-01", "水手", "138")},
            {"cert.txt", certs}};
}

// Every table, view and column of the schema that has no comment, as relation.column.
const char* const kUncommented =
    "SELECT coalesce(string_agg(c.relname || '.' || coalesce(a.attname, ''), ','), '') "
    "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
    "LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
    "WHERE n.nspname = 'brevinor' AND c.relkind IN ('r', 'v') "
    "AND (obj_description(c.oid, 'pg_class') IS NULL "
    "OR (a.attnum IS NOT NULL AND col_description(c.oid, a.attnum) IS NULL))";

// The GRANT statements docs/database.md gives its read-only role office_reader, for the role
// named.
std::vector<std::string> documentedGrants(const std::string& role) {
    std::ifstream doc(std::string(BREVINOR_SOURCE_DIR) + "/docs/database.md");
    // The indented block that names the role: its statements, joined.
    std::string text;
    std::string block;
    for (std::string line; std::getline(doc, line);) {
        if (line.rfind("    ", 0) == 0) {
            block += line + " ";
            continue;
        }
        if (block.find("office_reader") != std::string::npos) text += block;
        block.clear();
    }
    std::vector<std::string> grants;
    std::istringstream statements(text);
    for (std::string statement; std::getline(statements, statement, ';');) {
        const size_t start = statement.find("GRANT");
        if (start == std::string::npos) continue;
        statement = statement.substr(start);
        for (size_t at; (at = statement.find("office_reader")) != std::string::npos;) {
            statement.replace(at, std::string("office_reader").size(), role);
        }
        grants.push_back(statement);
    }
    return grants;
}

// psql of the test server's version, run on the connection string with the statement; its
// rows unaligned, in UTF-8.
RunResult psql(const Workdir& dir, const std::string& connection, const std::string& sql) {
    RunOptions options;
    options.program = "/bin/sh";
    options.args = {
        "-c",
        "exec \"$(printf '%s\\n' /usr/lib/postgresql/*/bin | sort -V | tail -n 1)/psql\""
        " -X -q -A -t -v ON_ERROR_STOP=1 -c \"$0\" \"$1\"",
        sql, connection + " client_encoding=UTF8"};
    options.separateErr = true;
    return dir.run("", options);
}

std::string serverAdmin() {
    return std::string("host=") + testServer() + " port=" + std::to_string(testServerPort()) +
           " user=" + std::getenv("BREVINOR_TEST_PGUSER") + " dbname=postgres";
}

// A login role of the test's own (roles belong to the whole server: the name carries the
// process), dropped at the end, after the database it was given anything in.
struct ReadOnlyRole {
    ReadOnlyRole() : name("reader_" + std::to_string(getpid())) {
        run("CREATE ROLE " + name + " LOGIN");
    }
    ~ReadOnlyRole() { run("DROP ROLE IF EXISTS " + name); }
    static void run(const std::string& sql) {
        PgConnection admin;
        std::string error;
        ASSERT_TRUE(admin.open(serverAdmin(), error)) << error;
        const PgResult result = admin.run(sql.c_str());
        EXPECT_TRUE(result.ok()) << result.message();
    }
    std::string name;
};

}  // namespace

TEST(DatabaseViews, NameEachKindsFieldsAndGiveEveryCertificatesStatusFromToday) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, viewRegister());
    const TestDatabase& db = *store.database;
    const struct {
        const char* view;
        const char* columns;
        std::string rows;
    } cases[] = {
        {"competency_certificate", "duty || '|' || ship_type",
         "A1|C001|适任证书|2020-01-01|" + dayFromToday(-1) + "|某海事局|大副|远洋"},
        {"health_certificate", "clinic || '|' || conclusion",
         "H1|C001|健康证|2021-02-03|" + dayFromToday(0) + "|某海事局|某医院|合格"},
        {"training_certificate", "course",
         "T30|C002|培训合格证|2022-03-04|" + dayFromToday(30) + "|培训中心|消防\n" +
             "T31|C002|培训合格证|2022-03-04|" + dayFromToday(31) + "|培训中心|消防\n" +
             "T90|C002|培训合格证|2022-03-04|" + dayFromToday(90) + "|培训中心|消防\n" +
             "T91|C002|培训合格证|2022-03-04|" + dayFromToday(91) + "|培训中心|消防"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        EXPECT_EQ(db.query(std::string("SELECT number || '|' || staff_number || '|' || name || '|' "
                                       "|| issued || '|' || expires || '|' || issuer || '|' || ") +
                           c.columns + " FROM brevinor." + c.view + " ORDER BY number"),
                  c.rows);
    }
    EXPECT_EQ(db.query("SELECT number || '|' || staff_number || '|' || crew_name || '|' || "
                       "kind_name || '|' || expires || '|' || remaining_days || '|' || status "
                       "FROM brevinor.certificate_status ORDER BY remaining_days"),
              "A1|C001|张伟|适任证书|" + dayFromToday(-1) + "|-1|已过期\n" +
                  "H1|C001|张伟|健康证|" + dayFromToday(0) + "|0|紧急(30天内)\n" +
                  "T30|C002|李明|培训合格证|" + dayFromToday(30) + "|30|紧急(30天内)\n" +
                  "T31|C002|李明|培训合格证|" + dayFromToday(31) + "|31|提醒(90天内)\n" +
                  "T90|C002|李明|培训合格证|" + dayFromToday(90) + "|90|提醒(90天内)\n" +
                  "T91|C002|李明|培训合格证|" + dayFromToday(91) + "|91|正常");
    // A change the program makes is in the views at once: they keep no rows of their own.
    const RunResult added = store.run(std::string(kAdminLogin) + "2\n2\nC002\n3\nT5\n培训\n" +
                                      "2024-01-01\n" + dayFromToday(5) + "\n局\n救生\n");
    EXPECT_NE(added.out.find("证书添加成功"), std::string::npos) << added.out;
    EXPECT_EQ(db.query("SELECT remaining_days || '|' || status || '|' || kind_name FROM "
                       "brevinor.certificate_status WHERE number = 'T5'"),
              "5|紧急(30天内)|培训合格证");
    EXPECT_EQ(db.query("SELECT course FROM brevinor.training_certificate WHERE number = 'T5'"),
              "救生");
    EXPECT_EQ(db.query(kUncommented), "");
    EXPECT_EQ(db.query("SELECT obj_description('brevinor.certificate_status'::regclass, "
                       "'pg_class') IS NOT NULL AND col_description('brevinor.certificate'::"
                       "regclass, 5) IS NOT NULL"),
              "t");
}

// The role the documentation's GRANTs make reads every view from psql, in UTF-8, and neither
// reads the accounts' tokens nor changes anything.
TEST(DatabaseViews, AReadOnlyRoleWithTheDocumentedGrantsQueriesThemInPsql) {
    SKIP_WITHOUT_TEST_SERVER();
    const ReadOnlyRole role;
    StoreDir store(StoreKind::database, viewRegister());
    const std::vector<std::string> grants = documentedGrants(role.name);
    ASSERT_EQ(grants.size(), 2u);
    for (const std::string& grant : grants) EXPECT_EQ(store.database->query(grant), "") << grant;
    const std::string asReader = store.database->connection() + " user=" + role.name;

    RunResult r = psql(store.dir, asReader,
                       "SELECT number || ' ' || status FROM brevinor.certificate_status "
                       "WHERE remaining_days < 31 ORDER BY remaining_days");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, utf8(u8"A1 已过期\nH1 紧急(30天内)\nT30 紧急(30天内)\n"));
    for (const char* view :
         {"competency_certificate", "health_certificate", "training_certificate"}) {
        r = psql(store.dir, asReader, std::string("SELECT count(*) FROM brevinor.") + view);
        EXPECT_EQ(r.status, 0) << view << r.err;
    }
    r = psql(store.dir, asReader, "SELECT duty FROM brevinor.competency_certificate");
    EXPECT_EQ(r.out, utf8(u8"大副\n"));
    for (const char* refused :
         {"SELECT token FROM brevinor.account", "SELECT count(*) FROM brevinor.crew",
          "DELETE FROM brevinor.certificate", "UPDATE brevinor.crew SET name = 'x'"}) {
        r = psql(store.dir, asReader, refused);
        EXPECT_NE(r.status, 0) << refused;
        EXPECT_NE(r.err.find("permission denied"), std::string::npos) << refused << r.err;
    }
    EXPECT_EQ(store.database->query("SELECT count(*) FROM brevinor.certificate"), "6");
}

// A database made before the views: db init adds them and the comments, says so, and then
// changes nothing.
TEST(DatabaseViews, InitAddsThemToADatabaseMadeBeforeThem) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, viewRegister());
    for (const char* statement :
         {"DROP VIEW brevinor.competency_certificate", "DROP VIEW brevinor.health_certificate",
          "DROP VIEW brevinor.training_certificate", "DROP VIEW brevinor.certificate_status",
          "DELETE FROM pg_description WHERE objoid IN (SELECT oid FROM pg_class WHERE "
          "relnamespace = 'brevinor'::regnamespace)"}) {
        ASSERT_EQ(store.database->query(statement), "") << statement;
    }
    ASSERT_NE(store.database->query(kUncommented), "");
    RunResult r = runCommand(store.dir, {"db", "init"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "  已在数据库中添加：视图 brevinor.competency_certificate、"
              "视图 brevinor.health_certificate、视图 brevinor.training_certificate、"
              "视图 brevinor.certificate_status、表和列的说明。\n");
    EXPECT_EQ(store.database->query(kUncommented), "");
    EXPECT_EQ(store.database->query("SELECT string_agg(number || ' ' || status, ',' ORDER BY "
                                    "number) FROM brevinor.certificate_status WHERE "
                                    "remaining_days < 0"),
              "A1 已过期");
    r = runCommand(store.dir, {"db", "init"});
    EXPECT_EQ(r.out, "  数据库中已有 brevinor 的表，未作改动。\n");
    // One comment gone is put back, with the others as they were.
    ASSERT_EQ(store.database->query("COMMENT ON COLUMN brevinor.crew.rank IS NULL"), "");
    r = runCommand(store.dir, {"db", "init"});
    EXPECT_EQ(r.out, "  已在数据库中添加：表和列的说明。\n");
    EXPECT_EQ(store.database->query(kUncommented), "");
}
