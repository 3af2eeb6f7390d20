/*
 * Drives the program's export menu with scripted input and compares the screen and the written
 * report with exact expected text. A test fills a fresh working folder with register files, runs
 * the program there, then finds the report by its name prefix and masks its export time, since
 * name and time change from run to run. Expiry dates are counted from today, so the remaining days
 * in the expected lines stay the same whenever the tests run.
 */
#include <gtest/gtest.h>

#include "harness.h"
#include "report_support.h"

namespace {

// Ends at the prompt without a line end: scripted input is not echoed, so the program's answer
// follows directly on it.
const std::string kExportMenu =
    "========================================================================\n"
    "  报表导出\n"
    "========================================================================\n"
    "  1. 导出船员台账\n"
    "  2. 导出证书清单\n"
    "  3. 导出到期预警名单\n"
    "  4. 导出统计汇总\n"
    "  0. 返回主菜单\n"
    "------------------------------------------------------------------------\n"
    "请选择：";

}  // namespace

// The first 5 opens the export menu; 5, -1, abc and an empty line are four wrong choices, so the
// menu appears five times with four error lines between. The two zeros leave the export menu and
// then the program.
TEST(ExportMenu, WrongChoicesAreAnsweredAndZeroReturns) {
    Workdir dir;
    writeSmallRegister(dir);
    const RunResult r = dir.run(std::string(kAdminLogin) + "5\n5\n-1\nabc\n\n0\n0\n");
    EXPECT_EQ(r.status, 0);
    const std::string wrong = "  输入有误，请输入 0-4。\n";
    const std::string expected = kExportMenu + wrong + kExportMenu + wrong + kExportMenu + wrong +
                                 kExportMenu + wrong + kExportMenu;
    // The main menu uses the same prompt, so the text after its first occurrence starts with the
    // export menu.
    const std::string shown = after(r.out, "请选择：");
    EXPECT_EQ(shown.substr(0, expected.size()), expected);
    // Choice 0 goes straight back to the main menu.
    const std::string mainTitle = std::string(72, '=') + "\n  Brevinor  V1.0\n";
    EXPECT_EQ(shown.substr(expected.size(), mainTitle.size()), mainTitle);
    // An empty prefix matches every file name: user.txt, crew.txt and cert.txt make three, and a
    // report written by mistake would make four.
    EXPECT_EQ(reportFileCount(dir, ""), 3);  // the data files only
}

// The second prompt in the output is the export menu's own, so what follows it is the report's
// message and then the menu again.
TEST(ExportMenu, MenuComesBackAfterAReport) {
    Workdir dir;
    writeSmallRegister(dir);
    const RunResult r = dir.run(std::string(kAdminLogin) + "5\n1\n0\n0\n");
    const WrittenReport report = writtenReport(dir, "船员台账");
    const std::string expected = "  导出成功：" + report.name + "\n" + kExportMenu;
    EXPECT_EQ(after(r.out, "请选择：", 2).substr(0, expected.size()), expected);
}

// The last column counts certificates by owner: four each for C001 and C002, none for C003, whose
// empty telephone leaves two tabs side by side.
TEST(CrewReport, SmallRegister) {
    Workdir dir;
    writeSmallRegister(dir);
    const std::string crewBefore = dir.read("crew.txt");
    const RunResult r = exportOnce(dir, 1);
    EXPECT_EQ(r.status, 0);
    const WrittenReport report = writtenReport(dir, "船员台账");
    EXPECT_EQ(exportMessage(r), "  导出成功：" + report.name + "\n");
    EXPECT_EQ(maskExportTime(report.content),
              crlfLines({"================ 船员台账 ================", "导出时间：<time>",
                         "工号\t姓名\t性别\t出生日期\t职务\t电话\t证书数",
                         "C001\t船员甲\t男\t1985-04-12\t船长\t139-01\t4",
                         "C002\t船员乙\t女\t1990-06-30\t大副\t139-02\t4",
                         "C003\t船员丙\t男\t1979-01-05\t船长\t\t0", "合计：3 人"}));
    EXPECT_EQ(dir.read("crew.txt"), crewBefore);
}

// There is no cert.txt here at all and crew.txt has no bytes; the report still gets its headings
// and a total of 0.
TEST(CrewReport, EmptyRegister) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    const RunResult r = exportOnce(dir, 1);
    const WrittenReport report = writtenReport(dir, "船员台账");
    EXPECT_EQ(exportMessage(r), "  导出成功：" + report.name + "\n");
    EXPECT_EQ(maskExportTime(report.content),
              crlfLines({"================ 船员台账 ================", "导出时间：<time>",
                         "工号\t姓名\t性别\t出生日期\t职务\t电话\t证书数", "合计：0 人"}));
}

// Rows keep the order of cert.txt, which is why H2 stands before A2. The days cover both sides of
// the status limits: 91 is normal and 90 a reminder, while 0 still counts as urgent and -15 as
// expired. The category column shows the kind's name, not the certificate's own.
TEST(CertReport, SmallRegister) {
    Workdir dir;
    writeSmallRegister(dir);
    const RunResult r = exportOnce(dir, 2);
    EXPECT_EQ(r.status, 0);
    const WrittenReport report = writtenReport(dir, "证书清单");
    EXPECT_EQ(exportMessage(r), "  导出成功：" + report.name + "\n");
    // X1 is stored with 2023-02-30, which is no day, so the report shows 1900-01-01 and a large
    // negative count that grows daily; it has to be computed.
    const std::string unread = std::to_string(unreadableExpiryDays());
    const std::string a2 =
        "A2\tC002\t船员乙\t适任证书\t2020-01-01\t" + dayFromToday(90) + "\t90\t提醒(90天内)\t";
    EXPECT_EQ(
        maskExportTime(report.content),
        crlfLines({
            "================ 证书清单 ================",
            "导出时间：<time>",
            "证书编号\t工号\t姓名\t类别\t发证日期\t到期日期\t剩余天数\t状态\t签发机关",
            "A1\tC001\t船员甲\t适任证书\t2020-01-01\t" + dayFromToday(400) + "\t400\t正常\t海事局",
            "H1\tC001\t船员甲\t健康证\t" + dayFromToday(-300) + "\t" + dayFromToday(5) +
                "\t5\t紧急(30天内)\t海事局",
            "T1\tC001\t船员甲\t培训合格证\t2020-01-01\t" + dayFromToday(-15) +
                "\t-15\t已过期\t培训中心",
            "X1\tC001\t船员甲\t健康证\t2020-01-01\t1900-01-01\t" + unread + "\t已过期\t海事局",
            "H2\tC002\t船员乙\t健康证\t" + dayFromToday(-300) + "\t" + dayFromToday(91) +
                "\t91\t正常\t海事局",
            a2,
            "T2\tC002\t船员乙\t培训合格证\t2020-01-01\t" + dayFromToday(5) +
                "\t5\t紧急(30天内)\t培训中心",
            "T3\tC002\t船员乙\t培训合格证\t2020-01-01\t" + dayFromToday(0) +
                "\t0\t紧急(30天内)\t培训中心",
        }));
    // The empty issuer is the last column: its line ends in a tab.
    EXPECT_NE(report.content.find(a2 + "\r\n"), std::string::npos);
    EXPECT_EQ(a2.back(), '\t');
}

// Without certificates the report ends after its column headings; unlike the crew report it has no
// total line.
TEST(CertReport, EmptyRegister) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01"));
    const RunResult r = exportOnce(dir, 2);
    const WrittenReport report = writtenReport(dir, "证书清单");
    EXPECT_EQ(exportMessage(r), "  导出成功：" + report.name + "\n");
    EXPECT_EQ(
        maskExportTime(report.content),
        crlfLines({"================ 证书清单 ================", "导出时间：<time>",
                   "证书编号\t工号\t姓名\t类别\t发证日期\t到期日期\t剩余天数\t状态\t签发机关"}));
}
