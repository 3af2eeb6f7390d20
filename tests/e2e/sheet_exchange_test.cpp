// brevinor import and export: the register to a spreadsheet's CSV file and back, every row
// checked as the add dialogues check typed values, all or nothing.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"
#include "platform/encoding.h"
#include "report_support.h"

// The tests are built as the program is: with the address sanitizer or without.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitized = true;
#else
constexpr bool kAddressSanitized = false;
#endif
#else
constexpr bool kAddressSanitized = false;
#endif

namespace {

RunResult command(const Workdir& dir, const std::vector<std::string>& args,
                  const std::string& input = "", const std::string& locale = "C") {
    RunOptions options;
    options.args = args;
    options.separateErr = true;
    options.locale = locale;
    return dir.run(input, options);
}

// UTF-8 bytes written in the source as UTF-8 (narrow literals here become GBK).
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// GBK text as a spreadsheet saves it in "CSV UTF-8": the byte order mark, UTF-8, CR LF.
std::string excelUtf8(const std::string& gbk) {
    std::string crlf;
    for (char c : gbk) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return "\xEF\xBB\xBF" + utf8FromGbk(crlf);
}

const std::string kLogin = "账号：密码：";
const std::string kCrewHeader = "工号,姓名,性别,出生日期,职务,联系电话\n";
const std::string kCertHeader =
    "证书编号,工号,类别,证书名称,发证日期,到期日期,签发机关,职务,适用船型,体检机构,体检结论,"
    "培训项目\n";

// One crew member, C001, with one certificate; accounts; no history yet.
void writeOneCrewMember(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01"));
    dir.write("cert.txt", certLine("A1", "C001", 1, "船长适任证书", dayFromToday(-30),
                                   dayFromToday(400), "海事局", "船长", "远洋"));
}

// YYYY/M/D of today plus the offset, as a spreadsheet on a Chinese system writes a date.
std::string sheetDay(int offset) {
    const std::string iso = dayFromToday(offset);
    return iso.substr(0, 4) + "/" + std::to_string(std::stoi(iso.substr(5, 2))) + "/" +
           std::to_string(std::stoi(iso.substr(8, 2)));
}

}  // namespace

TEST(SheetImport, FilesOfEveryFormCheckedAsTheDialoguesCheck) {
    const std::string twoCrew = kCrewHeader +
                                "C002,船员乙,女,1990-6-30,大副,139-02\n"
                                "C003,船员丙,男,1979/1/5,船长,\n";
    const std::string certRows = kCertHeader + "H9,C001,2,," + sheetDay(-10) + "," + sheetDay(300) +
                                 ",海事局,,,某医院,合格,\n";
    const struct {
        const char* name;
        const char* sheet;
        std::string file;
        std::string out;
        int status;
    } cases[] = {
        {"UTF-8 with its mark", "crew", excelUtf8(twoCrew), "  检查通过，可导入船员 2 人。\n", 0},
        {"UTF-8 without a mark", "crew", utf8FromGbk(twoCrew), "  检查通过，可导入船员 2 人。\n",
         0},
        {"GBK", "crew", twoCrew, "  检查通过，可导入船员 2 人。\n", 0},
        {"certificates, UTF-8", "certs", excelUtf8(certRows), "  检查通过，可导入证书 1 本。\n", 0},
        {"quoted commas and quotes, columns in any order, an unknown one", "crew",
         "联系电话,备注,工号,姓名,性别,职务,出生日期\n"
         "\"139,01\",x,C002,\"船员\"\"乙\"\"\",女,大副,1990-06-30\n",
         "  忽略未知列：备注\n  检查通过，可导入船员 1 人。\n", 0},
        {"a line break inside quotes", "crew",
         excelUtf8(kCrewHeader +
                   "C002,\"船员\n乙\",女,1990-06-30,大副,1\nC003,丙,男,1990-06-30,,\n"),
         "  第 2 行：输入内容不能包含控制字符。\n  共 1 行有误，未导入任何记录。\n", 1},
        {"a character GBK has not", "crew",
         utf8(u8"工号,姓名,性别,出生日期,职务,联系电话\nC002,\uD55C,女,1990-06-30,大副,1\n"),
         "  第 2 行：含有 GBK 无法表示的字符。\n  共 1 行有误，未导入任何记录。\n", 1},
        {"a quote never closed, on the line it opened", "crew",
         kCrewHeader + "C002,乙,女,1990-06-30,大副,1\nC003,\"丙,男,1990-06-30,,\nC004,丁\n",
         "  第 3 行：引号没有闭合。\n  共 1 行有误，未导入任何记录。\n", 1},
        {"a missing column", "crew", "工号,姓名,性别,职务,联系电话\nC002,乙,女,大副,1\n",
         "  缺少列：出生日期\n", 1},
        {"keys taken, repeated, empty; an owner missing", "certs",
         kCertHeader + "A1,C001,1,证," + sheetDay(-1) + "," + sheetDay(9) + ",局,船长,远洋,,,\n" +
             "B1,C001,1,证," + sheetDay(-1) + "," + sheetDay(9) + ",局,船长,远洋,,,\n" +
             "B1,C001,3,证," + sheetDay(-1) + "," + sheetDay(9) + ",局,,,,,消防\n" +
             "B2,C404,3,证," + sheetDay(-1) + "," + sheetDay(9) + ",局,,,,,消防\n" + ",C001,3,证," +
             sheetDay(-1) + "," + sheetDay(9) + ",局,,,,,消防\n",
         "  第 2 行：该证书编号已存在！\n  第 4 行：证书编号 B1 与第 3 行重复。\n"
         "  第 5 行：未找到该船员。\n  第 6 行：证书编号不能为空\n"
         "  共 4 行有误，未导入任何记录。\n",
         1},
        {"a staff number repeated, days no calendar has", "crew",
         excelUtf8(kCrewHeader + "C002,乙,女,1990/6/31,大副,1\nC003,丙,男,1990-06-30,,\n" +
                   "C002,丁,男,1990-06-30,,\nC004,戊,男,2029-02-30,,\n"),
         "  第 2 行：没有这一天：1990/6/31。\n  第 4 行：工号 C002 与第 2 行重复。\n"
         "  第 5 行：没有这一天：2029-02-30。\n  共 3 行有误，未导入任何记录。\n",
         1},
        {"only a header", "crew", kCrewHeader, "  检查通过，可导入船员 0 人。\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workdir dir;
        writeOneCrewMember(dir);
        dir.remove("user.txt");  // a check asks nobody to log in
        dir.write("in.csv", c.file);
        const auto before = dir.files();
        const RunResult r = command(dir, {"import", "--check", c.sheet, "in.csv"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(dir.files(), before);
    }
}

TEST(SheetImport, OneRefusedRowAndNothingIsSaved) {
    Workdir dir;
    writeOneCrewMember(dir);
    // An earlier import leaves a history, which must stay as it is.
    dir.write("a.csv", kCrewHeader + "C002,乙,女,1990-06-30,大副,1\n");
    ASSERT_EQ(command(dir, {"import", "crew", "a.csv"}, kAdminLogin).status, 0);
    ASSERT_TRUE(dir.exists("journal.txt"));

    dir.write("b.csv", kCrewHeader +
                           "C003,丙,男,1990-06-30,水手,1\n"
                           "C004,丁,男,1990-02-30,水手,1\n"
                           "C005,戊,男,1990-06-30,水手,1\n");
    const auto before = dir.files();
    const RunResult r = command(dir, {"import", "crew", "b.csv"}, kAdminLogin);
    EXPECT_EQ(r.out,
              kLogin + "  第 3 行：没有这一天：1990-02-30。\n  共 1 行有误，未导入任何记录。\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.files(), before);

    // Refused rows of certificates leave the files and the history as they were too.
    dir.write("c.csv", kCertHeader + "B1,C001,2,," + sheetDay(-1) + "," + sheetDay(800) +
                           ",局,,,医院,合格,\n");
    const RunResult certs = command(dir, {"import", "certs", "c.csv"}, kAdminLogin);
    EXPECT_EQ(certs.out,
              kLogin + "  第 2 行：健康证有效期不能超过 2 年\n  共 1 行有误，未导入任何记录。\n");
    EXPECT_EQ(certs.status, 1);
    auto withC = before;
    withC["c.csv"] = dir.read("c.csv");
    EXPECT_EQ(dir.files(), withC);
}

TEST(SheetImport, OnlyAnAdministratorImports) {
    const std::string failed = "账号或密码错误，剩余 ";
    const struct {
        const char* name;
        std::string input;
        std::string out;
    } cases[] = {
        {"an operator", kOperatorLogin, kLogin + "  权限不足。\n"},
        {"a wrong password three times", "admin\nx\nadmin\ny\nadmin\nz\nadmin\nadminpw\n",
         kLogin + failed + "2 次机会。\n\n" + kLogin + failed + "1 次机会。\n\n" + kLogin + failed +
             "0 次机会。\n\n  登录失败，未作任何更改。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workdir dir;
        writeOneCrewMember(dir);
        dir.write("a.csv", kCrewHeader + "C002,乙,女,1990-06-30,大副,1\n");
        const auto before = dir.files();
        const RunResult r = command(dir, {"import", "crew", "a.csv"}, c.input);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(dir.files(), before);
    }
}

TEST(SheetExchange, ExportThenImportIntoAnEmptyRegisterGivesTheSameRegister) {
    Workdir from;
    from.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "+86 139-01") +
                               crewLine("C002", "船员\"乙\"", "女", "1990-06-30", "大副", "") +
                               crewLine("c001", "Smith, John", "M", "1979-01-05", "=1+1", "'x"));
    // Grouped by crew member, as a save writes them.
    from.write("cert.txt", certLine("A1", "C001", 1, "船长适任证书", dayFromToday(-30),
                                    dayFromToday(400), "海事局, 上海", "船长", "远洋") +
                               certLine("T1", "C001", 3, "基本安全培训", dayFromToday(-100),
                                        dayFromToday(-15), "培训中心", "基本安全", "") +
                               certLine("H1", "C002", 2, "健康证", dayFromToday(-300),
                                        dayFromToday(5), "", "某医院", "合格") +
                               certLine("T2", "c001", 3, "-", dayFromToday(-1), dayFromToday(0),
                                        "@中心", "救生\"艇\"筏", ""));
    EXPECT_EQ(command(from, {"export", "crew", "crew.csv"}).out, "  已导出船员 3 人。\n");
    EXPECT_EQ(command(from, {"export", "certs", "certs.csv"}).out, "  已导出证书 4 本。\n");

    // What a spreadsheet opens: UTF-8 with its mark, CR LF, quotes where needed, and a "'"
    // before a text a spreadsheet would take for a formula.
    EXPECT_EQ(from.read("crew.csv"),
              excelUtf8(kCrewHeader + "C001,船员甲,男,1985-04-12,船长,'+86 139-01\n"
                                      "C002,\"船员\"\"乙\"\"\",女,1990-06-30,大副,\n"
                                      "c001,\"Smith, John\",M,1979-01-05,'=1+1,''x\n"));
    const std::string certs = from.read("certs.csv");
    EXPECT_TRUE(certs.starts_with(excelUtf8(
        "证书编号,工号,类别,证书名称,发证日期,到期日期,签发机关,职务,适用船型,体检机构,体检结论,"
        "培训项目,类别名称,剩余天数,状态\n" +
        std::string("A1,C001,1,船长适任证书,") + dayFromToday(-30) + "," + dayFromToday(400) +
        ",\"海事局, 上海\",船长,远洋,,,,适任证书,400,正常\n")))
        << certs;
    EXPECT_NE(certs.find(excelUtf8("H1,C002,2,健康证," + dayFromToday(-300) + "," +
                                   dayFromToday(5) + ",,,,某医院,合格,,健康证,5,紧急(30天内)\n")
                             .substr(3)),
              std::string::npos);
    EXPECT_TRUE(
        certs.ends_with(excelUtf8("T2,c001,3,'-," + dayFromToday(-1) + "," + dayFromToday(0) +
                                  ",'@中心,,,,,\"救生\"\"艇\"\"筏\",培训合格证,0,紧急(30天内)\n")
                            .substr(3)));

    Workdir to;
    to.write("user.txt", standardUsers());
    to.write("crew.txt", "");
    to.write("crew.csv", from.read("crew.csv"));
    to.write("certs.csv", from.read("certs.csv"));
    EXPECT_EQ(command(to, {"import", "--check", "certs", "certs.csv"}).status, 1);  // no owners yet
    RunResult r = command(to, {"import", "crew", "crew.csv"}, kAdminLogin);
    EXPECT_EQ(r.out, kLogin + "  已导入船员 3 人。\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(command(to, {"import", "--check", "certs", "certs.csv"}).out,
              "  检查通过，可导入证书 4 本。\n");
    r = command(to, {"import", "certs", "certs.csv"}, kAdminLogin);
    EXPECT_EQ(r.out, kLogin + "  已导入证书 4 本。\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(to.read("crew.txt"), from.read("crew.txt"));
    EXPECT_EQ(to.read("cert.txt"), from.read("cert.txt"));

    // One line of history per record, under the administrator who imported.
    const std::string journal = to.read("journal.txt");
    EXPECT_EQ(countOf(journal, "\tadmin\t新增船员\t"), 3);
    EXPECT_EQ(countOf(journal, "\tadmin\t新增证书\t"), 4);
    EXPECT_NE(journal.find("\tadmin\t新增证书\tT2\t" +
                           before(certLine("T2", "c001", 3, "-", dayFromToday(-1), dayFromToday(0),
                                           "@中心", "救生\"艇\"筏", ""),
                                  dataLineEnd())),
              std::string::npos);

    // The same file again: every key is taken now.
    const auto imported = to.files();
    r = command(to, {"import", "crew", "crew.csv"}, kAdminLogin);
    EXPECT_EQ(r.out, kLogin +
                         "  第 2 行：该工号已存在！\n  第 3 行：该工号已存在！\n"
                         "  第 4 行：该工号已存在！\n  共 3 行有误，未导入任何记录。\n");
    EXPECT_EQ(to.files(), imported);
}

TEST(SheetExchange, FilesThatCannotBeReadOrWritten) {
    Workdir dir;
    writeOneCrewMember(dir);
    dir.makeDir("folder");
    const auto before = dir.files();
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } cases[] = {
        {{"import", "--check", "crew", "none.csv"}, "", "  无法读取文件 none.csv。\n"},
        {{"import", "crew", "folder"}, kAdminLogin, kLogin + "  无法读取文件 folder。\n"},
        {{"export", "crew", "folder"}, "", "  无法写入文件 folder。\n"},
        {{"export", "certs", "none/certs.csv"}, "", "  无法写入文件 none/certs.csv。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const RunResult r = command(dir, c.args, c.input);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(dir.files(), before);
    }
}

// A workbook or a UTF-16 text file is named for what it is, before any row and without a byte
// of it on the screen, whether it is checked or imported.
TEST(SheetImport, WorkbooksAndUtf16TextRefusedBeforeAnyRow) {
    using namespace std::string_literals;
    const auto utf16 = [](const std::u16string& text, bool bigEnd) {
        std::string bytes;
        for (const char16_t unit : text) {
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            bytes += bigEnd ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    const std::u16string rows =
        u"工号,姓名,性别,出生日期,职务,联系电话\r\nC002,乙,女,1990-06-30,大副,1\r\n";
    const std::string workbook =
        "  名单 不是 CSV 文件（看来是 Excel 工作簿）：请在 Excel 中另存为“CSV "
        "UTF-8（逗号分隔）”。\n";
    const std::string text16 =
        "  名单 不是 CSV 文件（看来是 UTF-16 文本）：请另存为“CSV UTF-8（逗号分隔）”。\n";
    const struct {
        const char* name;
        std::string bytes;
        std::string out;
    } cases[] = {
        {"xlsx",
         "PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00"s + "[Content_Types].xml,\n\x1B[2J",
         workbook},
        {"xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s + std::string(600, '\0') + kCrewHeader,
         workbook},
        {"UTF-16LE with its mark", "\xFF\xFE" + utf16(rows, false), text16},
        {"UTF-16BE with its mark", "\xFE\xFF" + utf16(rows, true), text16},
        {"UTF-16LE without a mark", utf16(rows, false), text16},
    };
    for (const auto& c : cases) {
        for (const bool check : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (check ? ", checked" : ", imported"));
            Workdir dir;
            writeOneCrewMember(dir);
            dir.write("名单", c.bytes);
            const auto before = dir.files();
            const RunResult r = check ? command(dir, {"import", "--check", "crew", "名单"})
                                      : command(dir, {"import", "crew", "名单"}, kAdminLogin);
            EXPECT_EQ(r.out, (check ? "" : kLogin) + c.out);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(dir.files(), before);
        }
    }
}

// A sheet never takes the place of one of the register's own files, whatever the name it is
// given: each file of the folder, one not made yet, other spellings of its path, a save's
// temporary file, a hard link elsewhere.
TEST(SheetExport, NeverOverTheRegistersOwnFiles) {
    Workdir dir;
    writeOneCrewMember(dir);
    dir.write("journal.txt", "");
    dir.write("brevinor.conf", "# the text files\n");
    dir.write("crew.txt.rejected", "# 2026-01-01 08:00:00\nbad line\n");
    dir.makeDir("sub");
    ASSERT_EQ(link((dir.path + "/user.txt").c_str(), (dir.path + "/sub/accounts.csv").c_str()), 0);
    ASSERT_EQ(link((dir.path + "/cert.txt").c_str(), (dir.path + "/certs-twin.csv").c_str()), 0);
    const auto before = dir.files();
    const std::string names[] = {
        "user.txt", "crew.txt", "cert.txt", "journal.txt", "brevinor.lock", "brevinor.conf",
        // Not there yet.
        "brevinor.commit", "cert.txt.rejected", "journal.txt.pending", "crew.txt.tmp-12-1-0a1b2c3d",
        // Other spellings of the folder.
        "./crew.txt", "sub/../journal.txt", dir.path + "/user.txt", dir.path + "//cert.txt",
        // Other names of the same files.
        "sub/accounts.csv", "certs-twin.csv", dir.path + "/sub/accounts.csv"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (const char* sheet : {"crew", "certs"}) {
            const RunResult r = command(dir, {"export", sheet, name});
            EXPECT_EQ(r.out, "  不能导出到 " + name + "：它是登记册自己的文件。\n");
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(dir.files(), before);
            EXPECT_FALSE(dir.exists("brevinor.commit"));
            EXPECT_FALSE(dir.exists("cert.txt.rejected"));
            EXPECT_EQ(dir.read(kLockFile), "");
        }
    }
    // A name beside them is an ordinary file.
    EXPECT_EQ(command(dir, {"export", "crew", "crew.txt.csv"}).status, 0);
    EXPECT_EQ(command(dir, {"export", "crew", "sub/crew.txt"}).status, 0);
}

// A sheet is staged and renamed over its name: a link there is replaced, never written
// through, and the sheet of an earlier export gives way to the new one.
TEST(SheetExport, ReplacesWhateverHasTheName) {
    if (testingWindowsProgram()) GTEST_SKIP() << "POSIX links";
    Workdir dir;
    writeOneCrewMember(dir);
    Workdir outside;
    outside.write("authorized_keys", "ssh-ed25519 AAAA mine\n");
    // Made by the folder's owner, so a data file's save would follow it.
    ASSERT_EQ(
        symlink((outside.path + "/authorized_keys").c_str(), (dir.path + "/for-boss.csv").c_str()),
        0);
    RunResult r = command(dir, {"export", "crew", "for-boss.csv"});
    EXPECT_EQ(r.out, "  已导出船员 1 人。\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(outside.read("authorized_keys"), "ssh-ed25519 AAAA mine\n");
    struct stat st;
    ASSERT_EQ(lstat((dir.path + "/for-boss.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(dir.read("for-boss.csv"),
              excelUtf8(kCrewHeader + "C001,船员甲,男,1985-04-12,船长,139-01\n"));

    // An earlier export, longer than the new one, is replaced whole.
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01") +
                              crewLine("C002", "船员乙", "女", "1990-06-30", "大副", "139-02"));
    ASSERT_EQ(command(dir, {"export", "crew", "for-boss.csv"}).status, 0);
    dir.write("crew.txt", crewLine("C003", "船员丙", "男", "1979-01-05", "水手", ""));
    r = command(dir, {"export", "crew", "for-boss.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("for-boss.csv"),
              excelUtf8(kCrewHeader + "C003,船员丙,男,1979-01-05,水手,\n"));
}

namespace {

struct Measured {
    RunResult result;
    long peakKilobytes = -1;
};

// The program's peak memory as /usr/bin/time reports it: a process of its own that starts the
// program and waits for it, so that nothing of the test's own memory is counted.
Measured measured(const Workdir& dir, const std::vector<std::string>& args,
                  const std::string& input) {
    const Workdir scratch;
    RunOptions options;
    options.program = "/usr/bin/time";
    options.args = {"-f", "%M", "-o", scratch.path + "/peak", programPath()};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.separateErr = true;
    Measured m;
    m.result = dir.run(input, options);
    const std::string peak = scratch.read("peak");
    if (!peak.empty())
        m.peakKilobytes = std::stol(peak.substr(peak.rfind('\n', peak.size() - 2) + 1));
    return m;
}

}  // namespace

// A line of 64 MiB is refused at its line, and reading stops there: the program's memory
// stays that of a small file, with and without --check.
TEST(SheetImport, ALongLineIsRefusedWithinBoundedMemory) {
    if (testingWindowsProgram()) GTEST_SKIP() << "the memory of a POSIX process";
    Workdir dir;
    writeOneCrewMember(dir);
    dir.write("small.csv", kCrewHeader + "C002,乙,女,1990-06-30,大副,1\n");
    const std::string line(size_t(64) << 20, 'x');
    dir.write("field.csv", kCrewHeader + "C002," + line + ",女,1990-06-30,大副,1\n");
    dir.write("quote.csv", kCrewHeader + "C002,\"" + line);
    const Measured small = measured(dir, {"import", "--check", "crew", "small.csv"}, "");
    ASSERT_EQ(small.result.status, 0) << small.result.out;
    ASSERT_GT(small.peakKilobytes, 0);

    const std::string refused = "  共 1 行有误，未导入任何记录。\n";
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } cases[] = {
        {{"import", "--check", "crew", "field.csv"},
         "",
         "  第 2 行：有一格超过 64 KiB。\n" + refused},
        {{"import", "crew", "field.csv"},
         kAdminLogin,
         kLogin + "  第 2 行：有一格超过 64 KiB。\n" + refused},
        {{"import", "--check", "crew", "quote.csv"}, "", "  第 2 行：引号没有闭合。\n" + refused},
    };
    const auto before = dir.files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        const Measured m = measured(dir, c.args, c.input);
        EXPECT_EQ(m.result.out, c.out);
        EXPECT_EQ(m.result.status, 1);
        // Far below the file's 64 MiB: a bound on memory, whatever the time taken. The address
        // sanitizer's build keeps freed memory in quarantine, so its peak says nothing of this.
        if (!kAddressSanitized) {
            EXPECT_LT(m.peakKilobytes - small.peakKilobytes, 32 * 1024)
                << m.peakKilobytes << " KiB against " << small.peakKilobytes << " KiB";
        }
    }
    EXPECT_TRUE(dir.files() == before);
}

TEST(SheetExchange, FileNamesAndMessagesInAUtf8Locale) {
    if (testingWindowsProgram()) GTEST_SKIP() << "the console of code page 936 is GBK";
    Workdir dir;
    writeOneCrewMember(dir);
    const std::string name = utf8(u8"船员名单.csv");
    RunResult r = command(dir, {"export", "crew", name}, "", "C.UTF-8");
    EXPECT_EQ(r.out, utf8(u8"  已导出船员 1 人。\n"));
    EXPECT_TRUE(dir.exists(name));
    r = command(dir, {"import", "--check", "crew", name}, "", "C.UTF-8");
    EXPECT_EQ(r.out, utf8(u8"  第 2 行：该工号已存在！\n  共 1 行有误，未导入任何记录。\n"));
    r = command(dir, {"import", "--check", "crew", utf8(u8"无此文件.csv")}, "", "C.UTF-8");
    EXPECT_EQ(r.out, utf8(u8"  无法读取文件 无此文件.csv。\n"));
}

// On a terminal a long file shows how far the check has come, on a line the end overwrites;
// elsewhere nothing of it is written.
TEST(SheetImport, ProgressOnATerminalForLongFiles) {
    if (testingWindowsProgram()) GTEST_SKIP() << "a POSIX pseudo-terminal";
    Workdir dir;
    writeOneCrewMember(dir);
    std::string file = kCrewHeader;
    for (int i = 0; i < 12000; ++i) file += "N" + std::to_string(i) + ",某,男,1990-01-02,水手,1\n";
    dir.write("long.csv", file);

    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        setenv("LC_ALL", "C", 1);
        const std::string program = programPath();
        execl(program.c_str(), program.c_str(), "import", "--check", "crew", "long.csv",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    std::string shown;
    for (int i = 0; i < 3000; ++i) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // the program has ended
        shown.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(shown.starts_with("\r  正在检查：第 10000 行，共 12001 行")) << shown;
    EXPECT_TRUE(shown.ends_with("\r" + std::string(48, ' ') + "\r" +
                                "  检查通过，可导入船员 12000 人。\r\n"))
        << shown;

    const RunResult piped = command(dir, {"import", "--check", "crew", "long.csv"});
    EXPECT_EQ(piped.out, "  检查通过，可导入船员 12000 人。\n");
}

TEST(SheetImport, AFailedSaveChangesNothing) {
    Workdir dir;
    writeOneCrewMember(dir);
    std::string file = kCrewHeader;
    for (int i = 0; i < 20; ++i) file += "N" + std::to_string(i) + ",某人,男,1990-01-02,水手,1\n";
    dir.write("many.csv", file);
    const auto before = dir.files();
    RunOptions options;
    options.args = {"import", "crew", "many.csv"};
    options.inChild = fileSizeLimit(300);  // crew.txt grows past it
    const RunResult r = dir.run(kAdminLogin, options);
    EXPECT_EQ(r.out, kLogin + "  保存失败，未导入任何记录。\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.files(), before);
}
