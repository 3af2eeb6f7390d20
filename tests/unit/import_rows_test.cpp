// The rows of a spreadsheet checked by the add dialogues' rules, against a small register.

#include "transfer/import_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/crew_manager.h"
#include "model/date.h"
#include "model/records.h"
#include "platform/encoding.h"
#include "report/csv_export.h"

namespace {

// YYYY-MM-DD, or as a spreadsheet writes it (YYYY/M/D), of today plus the offset in days.
std::string day(int offset) { return Date::fromDays(Date::today().toDays() + offset).toString(); }
std::string sheetDay(int offset) {
    const Date date = Date::fromDays(Date::today().toDays() + offset);
    return std::to_string(date.year) + "/" + std::to_string(date.month) + "/" +
           std::to_string(date.day);
}

// C001 with the health certificate H001.
struct Register {
    Register() : manager("crew.txt", "cert.txt") {
        manager.loadText(
            "C001\t张三\t男\t1985-04-12\t船长\t139\n",
            "H001\tC001\t2\t健康证\t" + day(-100) + "\t" + day(200) + "\t局\t医院\t合格\n");
    }
    ImportPlan plan(Sheet sheet, const std::string& csv, bool keepRecords = true) const {
        return planImport(sheet, sheetTextOf(csv), manager, keepRecords);
    }
    CrewManager manager;
};

std::vector<std::string> keysOf(const ImportPlan& plan) {
    std::vector<std::string> keys;
    for (const auto& crew : plan.additions.crews) keys.push_back(crew->id);
    for (const auto& cert : plan.additions.certs) keys.push_back(cert->certNo);
    return keys;
}

const std::string kCrewHeader = "工号,姓名,性别,出生日期,职务,联系电话\n";
const std::string kCertHeader =
    "证书编号,工号,类别,证书名称,发证日期,到期日期,签发机关,职务,适用船型,体检机构,体检结论,"
    "培训项目\n";

}  // namespace

TEST(ImportRows, CrewRowsRefusedWithTheDialoguesWords) {
    const std::string csv = kCrewHeader +
                            "C002,李四,女,1990-1-2,大副,138\n"        // 2: accepted, date padded
                            ",王五,男,1990-01-02,水手,1\n"            // 3
                            "C001,王五,男,1990-01-02,水手,1\n"        // 4: in the register
                            "C002,王五,男,1990-01-02,水手,1\n"        // 5: row 2 has it
                            "C003,\"王\t五\",男,1990-01-02,水手,1\n"  // 6
                            "C004,\"王\n五\",男,1990-01-02,水手,1\n"  // 7-8: a quoted line break
                            "C005,王五,男,1990-02-30,水手,1\n"        // 9
                            "C006,王五,男,1990.01.02,水手,1\n"        // 10
                            "C007,王\x01五,男,1990-01-02,水手,1\n"    // 11
                            "\n"                                      // 12: an empty line
                            ",,,,,\n"                                 // 13: an empty row
                            "  C008  , 赵六 ,男,1990/12/31,水手,\n"   // 14: blanks trimmed
                            "C005,王五,男,1990-01-02,水手,1\n"        // 15: row 9, refused
                            "C009,王五,男,1990-01-02,水手,1\n"        // 16
                            "C009,王\x01五,男,1990-01-02,水手,1\n";   // 17: row 16 has it
    const Register reg;
    const ImportPlan plan = reg.plan(Sheet::crew, csv);
    EXPECT_EQ(plan.refusals, (std::vector<std::string>{
                                 "  第 3 行：工号不能为空。",
                                 "  第 4 行：该工号已存在！",
                                 "  第 5 行：工号 C002 与第 2 行重复。",
                                 "  第 6 行：输入内容不能包含制表符。",
                                 "  第 7 行：输入内容不能包含控制字符。",
                                 "  第 9 行：没有这一天：1990-02-30。",
                                 "  第 10 行：出生日期格式错误！",
                                 "  第 11 行：输入内容不能包含控制字符。",
                                 "  第 15 行：工号 C005 与第 9 行重复。",
                                 "  第 17 行：工号 C009 与第 16 行重复。",
                             }));
    EXPECT_EQ(keysOf(plan), (std::vector<std::string>{"C002", "C008", "C009"}));
    ASSERT_EQ(plan.additions.size(), 3u);
    EXPECT_EQ(plan.additions.crews[0]->birthDate.toString(), "1990-01-02");
    EXPECT_EQ(crewLineOf(*plan.additions.crews[1]), "C008\t赵六\t男\t1990-12-31\t水手\t");
    EXPECT_EQ(plan.lines, (std::vector<size_t>{2, 14, 16}));
    const ImportPlan checked = reg.plan(Sheet::crew, csv, false);
    EXPECT_EQ(checked.refusals, plan.refusals);
    EXPECT_EQ(checked.accepted, 3u);
}

TEST(ImportRows, CertificateRowsRefusedWithTheDialoguesWords) {
    const std::string issue = sheetDay(-10);
    const std::string expiry = sheetDay(300);
    const std::string dates = "," + issue + "," + expiry + ",局,";
    const std::string csv =
        kCertHeader + "A1,C001,1,船长证" + dates + "船长,远洋,,,,\n" +  // 2: accepted
        "H2,C001,健康证," + dates + ",,医院,合格,\n" +  // 3: kind by name, name empty
        "T3,C001,3," + dates + ",,,,基本安全\n" +       // 4: accepted
        "X1,C999,1,证" + dates + "船长,远洋,,,,\n" +    // 5: no such crew member
        "X2,,1,证" + dates + "船长,远洋,,,,\n" +        // 6: no staff number
        "X3,C001,4,证" + dates + "船长,远洋,,,,\n" +    // 7
        "X4,C001,x,证" + dates + "船长,远洋,,,,\n" +    // 8
        "H001,C001,1,证" + dates + "船长,远洋,,,,\n" +  // 9: in the register
        "A1,C001,1,证" + dates + "船长,远洋,,,,\n" +    // 10: row 2 has it
        ",C001,1,证" + dates + "船长,远洋,,,,\n" +      // 11
        "X5,C001,1,证,2024-13-01," + expiry + ",局,船长,远洋,,,,\n" +                 // 12
        "X6,C001,1,证," + issue + ",," + "局,船长,远洋,,,,\n" +                       // 13
        "X7,C001,1,证," + expiry + "," + issue + ",局,船长,远洋,,,,\n" +              // 14
        "X8,C001,1,证" + dates + ",远洋,,,,\n" +                                      // 15
        "X9,C001,1,证" + dates + "船长,,,,,\n" +                                      // 16
        "Y1,C001,2,证" + dates + ",,,合格,\n" +                                       // 17
        "Y2,C001,2,证" + dates + ",,医院,不合格,\n" +                                 // 18
        "Y3,C001,2,证," + issue + "," + sheetDay(-10 + 731) + ",局,,,医院,合格,\n" +  // 19
        "Y4,C001,2,证," + issue + "," + sheetDay(-10 + 730) +
        ",局,,,医院,合格,\n" +                                // 20: accepted
        "Y5,C001,3,证" + dates + "船长,远洋,医院,合格,\n" +   // 21: the course is empty
        "Y6,C001,1,\"证\t书\"" + dates + "船长,远洋,,,,\n" +  // 22
        "Y7,C001,1,证" + dates + "\"船\r\n长\",远洋,,,,\n" +  // 23-24
        "Y8,C001,3,证" + dates + "\x7f,,,,基本安全\n" +       // 25: a control byte in the duty,
                                                              // which a course has no use for
        "A1,C001,1,\"证\t书\"" + dates + "船长,远洋,,,,\n" +  // 26: a number taken comes first
        "X5,C001,1,证" + dates + "船长,远洋,,,,\n";           // 27: row 12, refused, has it
    const Register reg;
    const ImportPlan plan = reg.plan(Sheet::certs, csv);
    EXPECT_EQ(plan.refusals, (std::vector<std::string>{
                                 "  第 5 行：未找到该船员。",
                                 "  第 6 行：未找到该船员。",
                                 "  第 7 行：类别输入有误。",
                                 "  第 8 行：类别输入有误。",
                                 "  第 9 行：该证书编号已存在！",
                                 "  第 10 行：证书编号 A1 与第 2 行重复。",
                                 "  第 11 行：证书编号不能为空",
                                 "  第 12 行：没有这一天：2024-13-01。",
                                 "  第 13 行：日期格式错误，应为 YYYY-MM-DD。",
                                 "  第 14 行：到期日期必须晚于发证日期",
                                 "  第 15 行：职务不能为空",
                                 "  第 16 行：适用船型不能为空",
                                 "  第 17 行：体检机构不能为空",
                                 "  第 18 行：健康证体检结论必须为“合格”",
                                 "  第 19 行：健康证有效期不能超过 2 年",
                                 "  第 21 行：培训项目不能为空",
                                 "  第 22 行：输入内容不能包含制表符。",
                                 "  第 23 行：输入内容不能包含控制字符。",
                                 "  第 26 行：证书编号 A1 与第 2 行重复。",
                                 "  第 27 行：证书编号 X5 与第 12 行重复。",
                             }));
    EXPECT_EQ(keysOf(plan), (std::vector<std::string>{"A1", "H2", "T3", "Y4", "Y8"}));
    ASSERT_EQ(plan.additions.size(), 5u);
    EXPECT_EQ(plan.lines, (std::vector<size_t>{2, 3, 4, 20, 25}));
    // A check alone, which keeps no record, refuses the same rows.
    const ImportPlan checked = reg.plan(Sheet::certs, csv, false);
    EXPECT_EQ(checked.refusals, plan.refusals);
    EXPECT_EQ(checked.accepted, 5u);
    // The kind's name for an empty certificate name; each kind takes only its own columns.
    EXPECT_EQ(certLineOf(*plan.additions.certs[1]),
              "H2\tC001\t2\t健康证\t" + day(-10) + "\t" + day(300) + "\t局\t医院\t合格");
    EXPECT_EQ(certLineOf(*plan.additions.certs[2]),
              "T3\tC001\t3\t培训合格证\t" + day(-10) + "\t" + day(300) + "\t局\t基本安全\t");
}

// A row whose key a row above has names the key and the first row with it, whether that row
// passed or not; a key the register has keeps the dialogue's words. A date of the right shape
// that no calendar has is named.
TEST(ImportRows, RepeatsAndImpossibleDatesNamed) {
    const std::string dates = "," + sheetDay(-10) + "," + sheetDay(300) + ",局,";
    const struct {
        const char* name;
        Sheet sheet;
        std::string csv;
        std::vector<std::string> refusals;
    } cases[] = {
        {"a staff number three times",
         Sheet::crew,
         kCrewHeader + "C002,乙,女,1990-01-02,大副,1\nC003,丙,男,1990-01-02,水手,1\n" +
             "C002,丁,男,1990-01-02,水手,1\nC002,戊,男,1990-01-02,水手,1\n",
         {"  第 4 行：工号 C002 与第 2 行重复。", "  第 5 行：工号 C002 与第 2 行重复。"}},
        {"the first row refused, the key shown as the screen shows it",
         Sheet::crew,
         kCrewHeader + "C\x1B[2J,乙,女,1990-01-02,大副,1\nC\x1B[2J,丙,男,1990-01-02,水手,1\n",
         {"  第 2 行：输入内容不能包含控制字符。", "  第 3 行：工号 C?[2J 与第 2 行重复。"}},
        {"a staff number the register has, twice",
         Sheet::crew,
         kCrewHeader + "C001,乙,女,1990-01-02,大副,1\nC001,丙,男,1990-01-02,水手,1\n",
         {"  第 2 行：该工号已存在！", "  第 3 行：该工号已存在！"}},
        {"dates of birth",
         Sheet::crew,
         kCrewHeader + "C002,乙,女,2029-02-30,大副,1\nC003,丙,男,1990/2/29,水手,1\n" +
             "C004,丁,男,1899-12-31,水手,1\nC005,戊,男,1990-2-30 ,水手,1\n" +
             "C006,己,男,1992/2/29,水手,1\n",
         {"  第 2 行：没有这一天：2029-02-30。", "  第 3 行：没有这一天：1990/2/29。",
          "  第 4 行：出生日期格式错误！", "  第 5 行：没有这一天：1990-2-30。"}},
        {"a certificate number repeated",
         Sheet::certs,
         kCertHeader + "B1,C001,3,证" + dates + ",,,,消防\nB2,C001,3,证" + dates +
             ",,,,消防\nB1,C001,3,证" + dates + ",,,,\nB1,C001,3,证" + dates + ",,,,消防\n",
         {"  第 4 行：证书编号 B1 与第 2 行重复。", "  第 5 行：证书编号 B1 与第 2 行重复。"}},
        {"issue and expiry dates",
         Sheet::certs,
         kCertHeader + "B1,C001,3,证,2024-02-30," + sheetDay(300) + ",局,,,,,消防\n" +
             "B2,C001,3,证," + sheetDay(-10) + ",2031/4/31,局,,,,,消防\n" +
             "B3,C001,3,证,2024.1.1,2031/4/31,局,,,,,消防\n",
         {"  第 2 行：没有这一天：2024-02-30。", "  第 3 行：没有这一天：2031/4/31。",
          "  第 4 行：日期格式错误，应为 YYYY-MM-DD。"}},
    };
    const Register reg;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reg.plan(c.sheet, c.csv).refusals, c.refusals);
        EXPECT_EQ(reg.plan(c.sheet, c.csv, false).refusals, c.refusals);
    }
}

// The owner each certificate is handed to the save with: the register's first crew member of
// the staff number, in whatever order the rows name them.
TEST(ImportRows, CertificatesFindTheirOwnersInTheRegister) {
    const std::string crew =
        "C001\t张三\t男\t1985-04-12\t船长\t1\n"
        "C002\t李四\t男\t1985-04-12\t大副\t2\n"
        "C003\t王五\t男\t1985-04-12\t水手\t3\n";
    const std::string row = "," + sheetDay(-1) + "," + sheetDay(100) + ",局,,,,,消防\n";
    const std::string csv = kCertHeader + "T1,C001,3," + row + "T2,C002,3," + row + "T3,C002,3," +
                            row + "T4,C003,3," + row + "T5,C001,3," + row;
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "C001 twice" : "every number once");
        CrewManager manager("crew.txt", "cert.txt");
        // The second C001 follows the crew member whose certificates come before C001's last.
        manager.loadText(twice ? crew + "C001\t钱七\t男\t1985-04-12\t水手\t4\n" : crew, "");
        const ImportPlan plan = planImport(Sheet::certs, sheetTextOf(csv), manager);
        ASSERT_TRUE(plan.refusals.empty());
        const std::vector<Crew*>& crews = manager.crews;
        EXPECT_EQ(plan.additions.owners,
                  (std::vector<Crew*>{crews[0], crews[1], crews[1], crews[2], crews[0]}));
    }
}

TEST(ImportRows, ColumnsFoundByName) {
    const Register reg;
    // Any order, unknown columns named, export's own extra columns passed over without a word.
    const ImportPlan reordered =
        reg.plan(Sheet::certs,
                 "备注,到期日期,工号,证书编号,类别,发证日期,签发机关,培训项目,状态,剩余天数\n"
                 "x," +
                     sheetDay(100) + ",C001,T9,3," + sheetDay(-1) + ",局,消防,正常,100\n");
    EXPECT_EQ(reordered.columns.unknown, (std::vector<std::string>{"备注"}));
    EXPECT_TRUE(reordered.columns.missing.empty());
    EXPECT_TRUE(reordered.refusals.empty());
    ASSERT_EQ(keysOf(reordered), (std::vector<std::string>{"T9"}));
    EXPECT_EQ(reordered.additions.certs[0]->name, "培训合格证");

    // Missing and repeated columns: no row is checked.
    const ImportPlan missing = reg.plan(Sheet::crew, "工号,姓名,出生日期,姓名\n,,,\nC001,a,b,c\n");
    EXPECT_EQ(missing.columns.missing, (std::vector<std::string>{"性别", "职务", "联系电话"}));
    EXPECT_EQ(missing.columns.repeated, (std::vector<std::string>{"姓名"}));
    EXPECT_TRUE(missing.refusals.empty());
    EXPECT_EQ(missing.additions.size(), 0u);

    // The certificate name and the kinds' own columns may be left out; the rest may not.
    const ImportPlan bare =
        reg.plan(Sheet::certs, "证书编号,工号,类别,发证日期,到期日期,签发机关\n");
    EXPECT_TRUE(bare.columns.missing.empty());
    const ImportPlan empty = reg.plan(Sheet::certs, "");
    EXPECT_EQ(empty.columns.missing.size(), 6u);
}

TEST(ImportRows, Utf8RowsGbkCannotHold) {
    const Register reg;
    const std::string csv = reinterpret_cast<const char*>(
        u8"\uFEFF工号,姓名,性别,出生日期,职务,联系电话\r\n"
        u8"C002,李四,女,1990-01-02,大副,138\r\n"
        u8"C003,\uD55C\uAD6D,女,1990-01-02,大副,138\r\n"
        u8"C004,王五,男,1990-01-02,\"水手\U0001F600\r\n长\",1\r\n"
        u8"C005,赵六,男,1990-01-02,水手,1\r\n");
    const ImportPlan plan = reg.plan(Sheet::crew, csv);
    EXPECT_EQ(plan.refusals, (std::vector<std::string>{"  第 3 行：含有 GBK 无法表示的字符。",
                                                       "  第 4 行：含有 GBK 无法表示的字符。"}));
    EXPECT_EQ(keysOf(plan), (std::vector<std::string>{"C002", "C005"}));
    EXPECT_EQ(plan.lines, (std::vector<size_t>{2, 6}));
    EXPECT_EQ(plan.additions.crews[0]->name, "李四");
}

TEST(ImportRows, FormulaGuardUndone) {
    const struct {
        const char* value;
        const char* cell;
    } cases[] = {
        {"+86 139", "'+86 139"},
        {"=1+1", "'=1+1"},
        {"-", "'-"},
        {"@a", "'@a"},
        {"'x", "''x"},
        {"''", "'''"},
        {"a'b", "a'b"},
        {"", ""},
        {"139", "139"},
        // The full-width forms, and blanks before any form: the "'" goes before the blanks.
        {"＝1+1", "'＝1+1"},
        {"＋86", "'＋86"},
        {"－", "'－"},
        {"＠中心", "'＠中心"},
        {" =1", "' =1"},
        {"\t+1", "'\t+1"},
        {"　@a", "'　@a"},
        {" 　 ＝x", "' 　 ＝x"},
        // Blanks before anything else, and characters sharing the forms' first byte.
        {" a", " a"},
        {"　", "　"},
        {"　中", "　中"},
        {"！", "！"},
        {"＃", "＃"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cellOf(c.value), c.cell);
        EXPECT_EQ(valueOfCell(cellOf(c.value)), c.value);
    }
    // A quote of the user's own before other text stays.
    EXPECT_EQ(valueOfCell("'abc"), "'abc");
    EXPECT_EQ(valueOfCell("' abc"), "' abc");
    EXPECT_EQ(valueOfCell("'　中"), "'　中");
}

// Every form the guard knows, in each text column: exported, then imported into an empty
// register, in the UTF-8 a spreadsheet file holds, it comes back as it was.
TEST(ImportRows, FormulaGuardRoundTrip) {
    const std::string values[] = {
        "=1+1", "+86 139", "-5",   "@中心", "'x",     "＝SUM(A1)", "＋86", "－",  "＠中心",
        " =1",  "  @a",    "　+1", "　＝x", " 　＝x", "'＝x",      "' =x", "a=b", "　中",
    };
    CrewManager from("crew.txt", "cert.txt");
    std::string crew;
    int number = 0;
    for (const std::string& value : values) {
        crew += 'C';
        crew += std::to_string(++number);
        crew += "\t" + value + "\t男\t1985-04-12\t" + value + "\t" + value + "\n";
    }
    from.loadText(crew, "");
    ASSERT_EQ(from.crews.size(), std::size(values));
    std::string sheet;
    writeSheet(Sheet::crew, from, Date::today().toDays(), [&](std::string& block) {
        sheet += block;
        block.clear();
    });
    CrewManager to("crew.txt", "cert.txt");
    const ImportPlan plan =
        planImport(Sheet::crew, sheetTextOf("\xEF\xBB\xBF" + utf8FromGbk(sheet)), to);
    EXPECT_EQ(plan.refusals, std::vector<std::string>());
    ASSERT_EQ(plan.additions.crews.size(), std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(values[i]);
        EXPECT_EQ(crewLineOf(*plan.additions.crews[i]), crewLineOf(*from.crews[i]));
    }
    // The data files keep no ASCII blanks at a field's ends; the full-width one stays, and the
    // guard goes before it.
    EXPECT_EQ(from.crews[12]->name, "　＝x");
    EXPECT_NE(sheet.find(",'　＝x,"), std::string::npos) << sheet;
}
