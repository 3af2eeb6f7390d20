#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/auth_manager.h"
#include "crew_cert_screens.h"
#include "database_store.h"
#include "harness.h"
#include "model/crew_manager.h"
#include "platform/files.h"
#include "storage/line_reader.h"

namespace {

std::string lf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// GBK at its edges: the first and last two-byte codes of the extension areas, a full-width
// blank, punctuation the conversion tables disagree on elsewhere, and trail bytes that are a
// backslash (0x5C) or a tilde.
const std::string kEdges =
    "\x81\x40\x81\x7e\x81\x80\x81\xfe\xfe\x40\xfe\x4f\xfd\x9b"
    "\xa1\xa1\xa1\xa4\xa1\xaa\xa8\x44\xa9\x5c\x81\x5c\x95\x5c";

// A register with what hand-edited files hold: CR LF and LF lines, blank lines, empty fields,
// blanks inside a field, a line without tabs, a line with a field too many, a certificate of
// seven fields, a training certificate with a ninth field, certificates out of their crew
// members' order, a backslash, GBK edge characters and no line end at the end.
std::map<std::string, std::string> oddFiles() {
    return {
        {"user.txt", userLine("admin", "adminpw", 1) + userLine("op", "oppw", 2) +
                         "clerk\t$pbkdf2-sha256$99$damaged$token\t3\r\n"},
        {"crew.txt",
         "C001\t张伟\t男\t1985-04-12\t船长\t13800000001\r\n"
         "C002\t" +
             kEdges +
             "\t\t1990-06-01\t\t\n"
             "\n   \r\n"
             "C003 王芳 女 1992-11-05 二副 139\n"
             "C\\4\ta\\b\x81\x5c\t \t1900-01-01\tr\tp  x\tseventh"},
        {"cert.txt", "A1\tC001\t1\t适任\t2020-01-01\t" + dayFromToday(400) +
                         "\t局\t船长\t远洋\n"
                         "T1\tC002\t3\t培训" +
                         kEdges + "\t2020-01-01\t" + dayFromToday(20) +
                         "\t\t消防\t\n"
                         "H1\tC001\t2\t健康证\t2020-01-01\t" +
                         dayFromToday(-3) +
                         "\t局\t医院\t合格\r\n"
                         "\n"
                         "S1\tC\\4\t3\t培训\t2020-01-01\t" +
                         dayFromToday(60) +
                         "\t局\t消防\t多余\n"
                         "A2\tC003\t1\t适任\t2021-01-01\t" +
                         dayFromToday(0) + "\t局"},
        {"journal.txt",
         "2026-01-02 08:00:00\tadmin\t新增船员\tC009\tC009\t甲\t男\t1985-04-12\t船长\t1\n"
         "2026-01-02 08:01:00\tadmin\t修改船员\tC009\tC009\t甲\t男\t1985-04-12\t船长\t1\t"
         "C009\t乙\t男\t1985-04-12\t船长\t1\r\n"
         "2026-01-02 08:02:00\tadmin\t删除证书\tT9\tT9\tC009\t3\t培训\t2020-01-01\t2029-01-01\t局"
         "\t消防\t\n"
         "2026-01-02 08:03:00\top\t修改密码\top\n"
         // Lines no run of the program writes, kept as they are: a key and a tab with nothing
         // after it, an edit whose fields do not halve.
         "2026-01-02 08:03:01\top\t修改密码\top\t\n"
         "2026-01-02 08:03:02\tadmin\t修改船员\tC009\ta\tb\tc\n"
         "2026-01-02 08:04:00\tadmin\t新增账号\t" +
             kEdges + "\t" + kEdges + "\t2\n"},
    };
}

// What a save of the file store writes for these files, and the journal with this system's
// line ends.
std::map<std::string, std::string> savedForm(const std::map<std::string, std::string>& files) {
    CrewManager manager("crew.txt", "cert.txt");
    manager.loadText(files.at("crew.txt"), files.at("cert.txt"));
    AuthManager auth("user.txt");
    auth.loadText(files.at("user.txt"));
    const std::string journal = lf(files.at("journal.txt"));  // the e2e tests run on POSIX
    return {{"user.txt", auth.text()},
            {"crew.txt", manager.crewText()},
            {"cert.txt", manager.certText()},
            {"journal.txt", journal}};
}

std::map<std::string, std::string> exported(const StoreDir& store) {
    // Into an empty folder, the only kind an export writes into: an earlier export's files go.
    store.dir.makeDir("out");
    for (const char* name : {"user.txt", "crew.txt", "cert.txt", "journal.txt"}) {
        store.dir.remove(std::string("out/") + name);
    }
    const RunResult r = runCommand(store.dir, {"db", "export", "out"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "  已导出到 out：user.txt、crew.txt、cert.txt、journal.txt。\n");
    std::map<std::string, std::string> files;
    for (const char* name : {"user.txt", "crew.txt", "cert.txt", "journal.txt"}) {
        files[name] = store.dir.read(std::string("out/") + name);
    }
    return files;
}

}  // namespace

TEST(Database, InitCreatesTheTablesOnceAndThenChangesNothing) {
    SKIP_WITHOUT_TEST_SERVER();
    TestDatabase database;
    Workdir dir;
    dir.write("brevinor.conf", "database = " + database.connection() + "\n");
    // Before init the program says what to do.
    RunResult r = runCommand(dir, {"due"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "数据库中还没有 brevinor 的表，请先运行 brevinor db init。\n");

    r = runCommand(dir, {"db", "init"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "  已在数据库中建立 brevinor 的表。\n");
    const std::string catalog =
        "SELECT string_agg(c.relname || ':' || c.relkind::text || ':' || c.oid::text, ',' "
        "ORDER BY c.relname) "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = 'brevinor'";
    const std::string tables = database.query(catalog);
    EXPECT_NE(tables.find("crew:r:"), std::string::npos) << tables;
    EXPECT_NE(tables.find("certificate:r:"), std::string::npos);
    EXPECT_NE(tables.find("account:r:"), std::string::npos);
    EXPECT_NE(tables.find("journal:r:"), std::string::npos);
    EXPECT_EQ(database.query("SELECT version FROM brevinor.schema_version"), "1");

    r = runCommand(dir, {"db", "init"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "  数据库中已有 brevinor 的表，未作改动。\n");
    EXPECT_EQ(database.query(catalog), tables);  // the same objects, not new ones
    EXPECT_EQ(database.query("SELECT count(*) FROM brevinor.schema_version"), "1");

    // An empty register in the database: no one, nothing due.
    r = runCommand(dir, {"due"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, titleBlock("已过期及 30 天内到期的证书") + "  没有符合条件的证书。\n");
}

TEST(Database, ImportThenExportGivesWhatAFileSaveWrites) {
    SKIP_WITHOUT_TEST_SERVER();
    const auto files = oddFiles();
    StoreDir store(StoreKind::database, files);
    // The columns hold the values, typed: readable with SQL as the screens show them.
    EXPECT_EQ(store.database->query("SELECT staff_no || '|' || birth_date || '|' || phone "
                                    "FROM brevinor.crew ORDER BY list_position"),
              "C001|1985-04-12|13800000001\nC002|1990-06-01|\nC003|1992-11-05|139\n"
              "C\\4|1900-01-01|p  x");
    EXPECT_EQ(store.database->query("SELECT convert_to(name, 'GBK') = '\\x"
                                    "8140817e818081fefe40fe4ffd9ba1a1a1a4a1aaa844a95c815c955c'"
                                    "::bytea FROM brevinor.crew WHERE staff_no = 'C002'"),
              "t");
    EXPECT_EQ(store.database->query("SELECT kind || ':' || expiry_date - current_date "
                                    "FROM brevinor.certificate ORDER BY list_position"),
              "1:400\n3:20\n2:-3\n3:60\n1:0");
    const auto expected = savedForm(files);
    const auto got = exported(store);
    for (const auto& [name, content] : expected) EXPECT_EQ(got.at(name), content) << name;
    // A second export over the first writes the same again, also when the database asks for
    // another client encoding (brevinor.conf may not): the program always speaks GBK.
    const std::string name = store.database->query("SELECT current_database()");
    EXPECT_EQ(store.database->query("ALTER DATABASE \"" + name + "\" SET client_encoding = 'UTF8'"),
              "");
    EXPECT_EQ(exported(store), got);
    // Rows changed in place come back in the order of their positions, not of the table.
    store.database->query("UPDATE brevinor.crew SET list_position = -list_position");
    store.database->query("UPDATE brevinor.certificate SET list_position = -list_position");
    const auto reversedLines = [](const std::string& text) {
        std::vector<std::string> lines;
        forEachLineIn(text, [&](std::string_view line) { lines.emplace_back(line); });
        std::string reversed;
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) reversed += *line + "\n";
        return reversed;
    };
    CrewManager reversed("crew.txt", "cert.txt");
    reversed.loadText(reversedLines(got.at("crew.txt")), reversedLines(got.at("cert.txt")));
    const auto turned = exported(store);
    EXPECT_EQ(turned.at("crew.txt"), reversed.crewText());
    EXPECT_EQ(turned.at("cert.txt"), reversed.certText());
    EXPECT_NE(turned.at("cert.txt"), got.at("cert.txt"));

    // The exported files are a register the file store reads as it was.
    StoreDir back(StoreKind::files, got);
    StoreDir original(StoreKind::files, files);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"due", "3650"}, {"history"}, {"history", "C009"}}) {
        const RunResult shown = runCommand(back.dir, command);
        EXPECT_GT(shown.out.size(), 200u);
        EXPECT_EQ(shown.out, runCommand(original.dir, command).out);
    }
}

TEST(Database, ACertificateTableOfManyPagesIsReadWholeAndInListOrder) {
    // Start-up reads a certificate table of many pages, its owners' certificates spread over
    // all of them: every certificate comes back once and in list order, also after rows
    // changed in place moved to other pages.
    SKIP_WITHOUT_TEST_SERVER();
    std::string crew;
    std::string certs;
    for (int i = 0; i < 300; ++i) {
        crew += crewLine("C" + std::to_string(1000 + i), "船员", "男", "1985-04-12", "水手",
                         std::to_string(i));
    }
    for (int j = 0; j < 1200; ++j) {
        certs += certLine("Z" + std::to_string(j), "C" + std::to_string(1000 + j * 7 % 300), 3,
                          "培训", "2020-01-01", dayFromToday(j % 200 - 50), "局", "消防", "");
    }
    const std::map<std::string, std::string> files = {{"user.txt", standardUsers()},
                                                      {"crew.txt", crew},
                                                      {"cert.txt", certs},
                                                      {"journal.txt", ""}};
    StoreDir store(StoreKind::database, files);
    EXPECT_GE(std::stoi(store.database->query("SELECT pg_relation_size('brevinor.certificate') / "
                                              "current_setting('block_size')::int")),
              4);
    const auto expected = savedForm(files);
    EXPECT_EQ(exported(store).at("cert.txt"), expected.at("cert.txt"));
    store.database->query(
        "UPDATE brevinor.certificate SET issuer = issuer WHERE list_position % 3 = 0");
    EXPECT_EQ(exported(store).at("cert.txt"), expected.at("cert.txt"));
    EXPECT_EQ(runCommand(store.dir, {"due", "30"}).out,
              runCommand(StoreDir(StoreKind::files, files).dir, {"due", "30"}).out);
}

TEST(Database, ImportRefusesEveryBadLineNamingFileAndLineAndChangesNothing) {
    SKIP_WITHOUT_TEST_SERVER();
    const std::string user = userLine("admin", "adminpw", 1);
    const std::string crew = crewLine("C001", "甲", "男", "1985-04-12", "船长", "1");
    const std::string cert =
        certLine("A1", "C001", 1, "适任", "2020-01-01", "2030-01-01", "局", "船长", "远洋");
    struct Case {
        std::map<std::string, std::string> files;
        std::string refusals;
    };
    // clang-format off
    const Case cases[] = {
        {{{"user.txt", user}, {"crew.txt", crew + "\n" + crew}, {"cert.txt", cert + cert}},
         "crew.txt 第 3 行：工号 C001 与第 1 行重复\n"
         "cert.txt 第 2 行：证书编号 A1 与第 1 行重复\n"},
        {{{"user.txt", user + "admin\tx\n" + user + "lonely\n"}, {"crew.txt", crew}},
         "user.txt 第 2 行：无法读取为账号记录\n"
         "user.txt 第 3 行：账号 admin 与第 1 行重复\n"
         "user.txt 第 4 行：无法读取为账号记录\n"},
        {{{"user.txt", user}, {"crew.txt", crew + "C002\t乙\t男\t1985-04-12\t船长\n" + "\tx\ty\t1985-04-12\tr\tp\n"}},
         "crew.txt 第 2 行：无法读取为船员记录\n"
         "crew.txt 第 3 行：无法读取为船员记录\n"},
        {{{"user.txt", user}, {"crew.txt", crew},
          {"cert.txt", certLine("B1", "C404", 1, "适任", "2020-01-01", "2030-01-01", "局", "船长", "远洋") +
                       certLine("B2", "C001", 4, "适任", "2020-01-01", "2030-01-01", "局", "船长", "远洋") +
                       "B3\tC001\t1\t适任\t2020-01-01\t2030-01-01\n"}},
         "cert.txt 第 1 行：工号 C404 没有对应的船员\n"
         "cert.txt 第 2 行：无法读取为证书记录\n"
         "cert.txt 第 3 行：无法读取为证书记录\n"},
        {{{"user.txt", user}, {"crew.txt", crewLine("C001", "甲", "男", "1990-02-30", "船长", "1") +
                                           crewLine("C002", "乙", "男", "", "船长", "1")},
          {"cert.txt", certLine("A1", "C001", 1, "适任", "2020-1-1", "2030-01-01", "局", "船长", "远洋")}},
         "crew.txt 第 1 行：出生日期 1990-02-30 不是有效日期\n"
         "crew.txt 第 2 行：出生日期  不是有效日期\n"
         "cert.txt 第 1 行：发证日期 2020-1-1 不是有效日期\n"},
        {{{"user.txt", user}, {"crew.txt", crew + "C002\t甲" + std::string(1, '\0') + "\t男\t1985-04-12\t船长\t1\n" +
                                           "C003\t\xff\xfe\t男\t1985-04-12\t船长\t1\n"
                                           "C004\t\x80\t男\t1985-04-12\t船长\t1\n"
                                           "C005\t甲\x81\t男\t1985-04-12\t船长\t1\n"
                                           "C006\t甲\t男\t1985-04-12\t船长\t1\xd2"}},
         "crew.txt 第 2 行：含有 NUL 字节\n"
         "crew.txt 第 3 行：含有不是 GBK 的字节\n"
         "crew.txt 第 4 行：含有不是 GBK 的字节\n"
         "crew.txt 第 5 行：含有不是 GBK 的字节\n"
         "crew.txt 第 6 行：含有不是 GBK 的字节\n"},
        {{{"user.txt", user}, {"crew.txt", crew},
          {"journal.txt", "2026-01-02 08:00:00\tadmin\t修改密码\tadmin\n"
                          "2026-01-02 08:00:00\tadmin\n"
                          "2026-13-02 08:00:00\tadmin\t修改密码\tadmin\n"}},
         "journal.txt 第 2 行：无法读取为变更记录\n"
         "journal.txt 第 3 行：时间 2026-13-02 08:00:00 无法读取\n"},
        {{{"crew.txt", crew}}, "无法读取 user.txt。\n"},
        {{{"user.txt", user}}, "无法读取 crew.txt。\n"},
        // Well-formed GBK whose characters UTF8 lacks (user-defined areas): the server refuses
        // them and the first it meets is named.
        {{{"user.txt", user}, {"crew.txt", crew + crewLine("C002", "\xfe\x50", "男", "1985-04-12", "船长", "1")}},
         "crew.txt 第 2 行：数据库拒绝了这一行：character with byte sequence 0xfe 0x50 in encoding "
         "\"GBK\" has no equivalent in encoding \"UTF8\"\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusals);
        TestDatabase database;
        Workdir dir;
        for (const auto& [name, content] : c.files) dir.write(name, content);
        dir.write("brevinor.conf", "database = " + database.connection() + "\n");
        ASSERT_EQ(runCommand(dir, {"db", "init"}).status, 0);
        const RunResult r = runCommand(dir, {"db", "import"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(before(r.out, "  未导入"), c.refusals);
        EXPECT_NE(r.out.find("数据库未改动。\n"), std::string::npos) << r.out;
        EXPECT_EQ(database.query("SELECT (SELECT count(*) FROM brevinor.crew) + "
                                 "(SELECT count(*) FROM brevinor.certificate) + "
                                 "(SELECT count(*) FROM brevinor.account) + "
                                 "(SELECT count(*) FROM brevinor.journal)"),
                  "0");
    }
}

TEST(Database, ImportRefusesADatabaseThatIsNotEmpty) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, oddFiles());
    const std::string counts = store.database->query(
        "SELECT count(*) FROM brevinor.crew UNION ALL SELECT count(*) FROM brevinor.journal");
    EXPECT_EQ(counts, "4\n7");
    for (const auto& [name, content] : oddFiles()) store.dir.write(name, content);
    const RunResult r = runCommand(store.dir, {"db", "import"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "数据库中已有数据，只能导入到空的数据库。\n");
    EXPECT_EQ(
        store.database->query(
            "SELECT count(*) FROM brevinor.crew UNION ALL SELECT count(*) FROM brevinor.journal"),
        counts);
}

// The four files go only into a folder of their own: one made for them, or an empty one. Any
// other, the register's own folder above all, keeps what it has.
TEST(Database, ExportWritesOnlyIntoANewOrEmptyFolder) {
    SKIP_WITHOUT_TEST_SERVER();
    StoreDir store(StoreKind::database, oddFiles());
    const std::string written = "：user.txt、crew.txt、cert.txt、journal.txt。\n";
    RunResult r = runCommand(store.dir, {"db", "export", "new"});
    EXPECT_EQ(r.out, "  已导出到 new" + written);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lf(store.dir.read("new/crew.txt")), savedForm(oddFiles()).at("crew.txt"));

    store.dir.makeDir("empty");
    EXPECT_EQ(runCommand(store.dir, {"db", "export", "empty"}).out, "  已导出到 empty" + written);

    store.dir.makeDir("used");
    store.dir.write("used/crew.txt", "mine\n");
    store.dir.write("plain", "a file\n");
    const auto before = store.dir.files();
    for (const std::string folder : {"used", ".", "new", "plain"}) {
        SCOPED_TRACE(folder);
        r = runCommand(store.dir, {"db", "export", folder});
        EXPECT_EQ(r.out, "  " + folder + " 不是空文件夹，未导出。\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(store.dir.files(), before);
        EXPECT_EQ(store.dir.read("used/crew.txt"), "mine\n");
    }
}
