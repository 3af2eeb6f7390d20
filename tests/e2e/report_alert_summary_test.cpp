/*
 * Exports the expiry list and the statistics summary through the program's menu and checks both
 * the message on screen and the text of the file. Each test writes a register, runs exportOnce
 * with the report's menu number (3 or 4), and reads the result with writtenReport, whose name must
 * also appear in the message. The export time is masked before whole files are compared, and
 * expiry dates are counted from today, so the results do not depend on the day of the run.
 */
#include <gtest/gtest.h>

#include "harness.h"
#include "report_support.h"

TEST(AlertReport, MostOverdueFirstWithinNinetyDays) {
    Workdir dir;
    writeSmallRegister(dir);
    const RunResult r = exportOnce(dir, 3);
    EXPECT_EQ(r.status, 0);
    // Traced with strict comparison: X1 swaps with H1, T1 stays, T3 swaps with H1, which lands
    // behind T2, and T2 then swaps with A2. H1 comes next and A2 last, giving X1, T1, T3, T2, H1,
    // A2.
    const WrittenReport report = writtenReport(dir, "到期预警名单");
    EXPECT_EQ(exportMessage(r), "  导出成功，共 6 条：" + report.name + "\n");
    // Collected as H1 5, T1 -15, X1, A2 90, T2 5, T3 0; the selection sort carries T2 ahead of
    // H1, which has the same days. A1 (400) and H2 (91) are beyond 90 days.
    EXPECT_EQ(maskExportTime(report.content),
              crlfLines({
                  "========= 证书到期预警名单（含已过期） =========",
                  "导出时间：<time>",
                  "工号\t姓名\t证书编号\t类别\t到期日期\t剩余天数\t状态",
                  "C001\t船员甲\tX1\t健康证\t1900-01-01\t" +
                      std::to_string(unreadableExpiryDays()) + "\t已过期",
                  "C001\t船员甲\tT1\t培训合格证\t" + dayFromToday(-15) + "\t-15\t已过期",
                  "C002\t船员乙\tT3\t培训合格证\t" + dayFromToday(0) + "\t0\t紧急(30天内)",
                  "C002\t船员乙\tT2\t培训合格证\t" + dayFromToday(5) + "\t5\t紧急(30天内)",
                  "C001\t船员甲\tH1\t健康证\t" + dayFromToday(5) + "\t5\t紧急(30天内)",
                  "C002\t船员乙\tA2\t适任证书\t" + dayFromToday(90) + "\t90\t提醒(90天内)",
              }));
}

TEST(AlertReport, NothingInRange) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01"));
    // 91 days is the first value outside the range; A2 in the test above, at 90, is still listed.
    dir.write("cert.txt", certLine("A1", "C001", 1, "适任证书", "2020-01-01", dayFromToday(91),
                                   "海事局", "船长", "远洋"));
    const RunResult r = exportOnce(dir, 3);
    const WrittenReport report = writtenReport(dir, "到期预警名单");
    // With no rows the report is still written, holding its title, time and column heads.
    EXPECT_EQ(exportMessage(r), "  导出成功，共 0 条：" + report.name + "\n");
    EXPECT_EQ(maskExportTime(report.content),
              crlfLines({"========= 证书到期预警名单（含已过期） =========", "导出时间：<time>",
                         "工号\t姓名\t证书编号\t类别\t到期日期\t剩余天数\t状态"}));
}

TEST(SummaryReport, SmallRegister) {
    Workdir dir;
    writeSmallRegister(dir);
    const RunResult r = exportOnce(dir, 4);
    EXPECT_EQ(r.status, 0);
    const WrittenReport report = writtenReport(dir, "统计汇总");
    // Unlike the expiry list's message, this one gives no number of entries.
    EXPECT_EQ(exportMessage(r), "  导出成功：" + report.name + "\n");
    // Expired: T1, X1. Due from 0 to 90 days: H1, A2, T2, T3; A1 (400) and H2 (91) neither.
    EXPECT_EQ(
        maskExportTime(report.content),
        crlfLines({"============ 证书管理统计汇总 ============", "导出时间：<time>",
                   "船员总数：3 人", "证书总数：8 本", "已过期证书：2 本", "90 天内到期：4 本", "",
                   "---- 按职务统计 ----", "船长\t2 人", "大副\t1 人"}));
}

TEST(SummaryReport, RanksInUnsignedByteOrderWithTheEmptyRankFirst) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    // GBK: 船 B4AC, 大 B4F3, 二 B6FE; ASCII sorts before all of them.
    dir.write("crew.txt", crewLine("C1", "甲", "男", "1980-01-01", "二副", "1") +
                              crewLine("C2", "乙", "男", "1980-01-01", "大管轮", "2") +
                              crewLine("C3", "丙", "男", "1980-01-01", "Bosun", "3") +
                              crewLine("C4", "丁", "男", "1980-01-01", "", "4") +
                              crewLine("C5", "戊", "男", "1980-01-01", "大副", "5") +
                              crewLine("C6", "己", "男", "1980-01-01", "船长", "6") +
                              crewLine("C7", "庚", "男", "1980-01-01", "二副", "7"));
    // No cert.txt was written, and the export has to work without it. Compared as signed bytes,
    // the Chinese ranks would come before "Bosun".
    const RunResult r = exportOnce(dir, 4);
    const WrittenReport report = writtenReport(dir, "统计汇总");
    EXPECT_EQ(exportMessage(r), "  导出成功：" + report.name + "\n");
    // Two people share 二副 and form one row, so seven crew members make six rows. The empty rank is
    // a row of its own that starts with the tab.
    EXPECT_EQ(after(report.content, "---- 按职务统计 ----\r\n"),
              crlfLines({"\t1 人", "Bosun\t1 人", "船长\t1 人", "大副\t1 人", "大管轮\t1 人",
                         "二副\t2 人"}));
}

TEST(SummaryReport, EmptyRegister) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    // An empty crew file and no certificate file: the counts are 0, and the rank heading stays
    // with no rows beneath it.
    dir.write("crew.txt", "");
    const RunResult r = exportOnce(dir, 4);
    const WrittenReport report = writtenReport(dir, "统计汇总");
    EXPECT_EQ(exportMessage(r), "  导出成功：" + report.name + "\n");
    EXPECT_EQ(maskExportTime(report.content),
              crlfLines({"============ 证书管理统计汇总 ============", "导出时间：<time>",
                         "船员总数：0 人", "证书总数：0 本", "已过期证书：0 本",
                         "90 天内到期：0 本", "", "---- 按职务统计 ----"}));
}
