/*
 * Drives the statistics menu of the console program from end to end and compares what it prints
 * byte for byte. Each test fills a Workdir with register files, runs the program on a script that
 * logs in and enters 4 at the main menu, and then cuts single screens out of the captured output.
 * The cutting relies on the menu text being reproduced exactly here, so a change to the program's
 * menu has to be made in kStatMenu too. Expiry dates are mostly offsets from today, which keeps
 * the expected counts the same on whatever day the tests run.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace {

std::string titleBlock(const std::string& title) {
    const std::string rule(72, '=');
    return rule + "\n  " + title + "\n" + rule + "\n";
}

// Runs up to and including the prompt, so that the text after it begins with the first byte the
// chosen screen writes.
const std::string kStatMenu =
    titleBlock("查询与统计") +
    "  1. 系统总览\n"
    "  2. 按职务统计人数\n"
    "  3. 按证书类别统计\n"
    "  4. 查看某船员证书明细\n"
    "  0. 返回主菜单\n"
    "------------------------------------------------------------------------\n"
    "请选择：";

// What one choice of the statistics menu wrote: from after the typed choice to the next menu.
std::string screenOfChoice(const std::string& out, int n) {
    // n counts the choices typed in this menu, not the menu's own numbers: after the input 1, 3
    // the kinds table is n = 2. The end mark is the menu's title block alone, so no screen cut
    // this way may carry that same title.
    return before(after(out, kStatMenu, n), titleBlock("查询与统计"));
}

// Crew lines that differ only in number, name and rank, for tests where nothing else matters.
std::string crew(const std::string& id, const std::string& rank) {
    return crewLine(id, "船员" + id, "男", "1985-04-12", rank, "139");
}

// Remaining days -5, 0 (competency), 30, 31 (health), 90, 91 (training).
void writeRiskRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01") +
                              crewLine("C002", "船员乙", "女", "1990-06-01", "大副", "139-02"));
    // The dates sit on both sides of each limit, so an off-by-one in a comparison moves a count.
    // C001 holds A001 and H001, and C002 the other four, which lets the details test see that
    // another member's certificates are left out.
    dir.write("cert.txt", certLine("A001", "C001", 1, "适任证书", "2020-01-01", dayFromToday(-5),
                                   "局", "船长", "远洋") +
                              certLine("H001", "C001", 2, "健康证", "2020-01-01", dayFromToday(30),
                                       "医局", "医院", "合格") +
                              certLine("T001", "C002", 3, "培训", "2020-01-01", dayFromToday(90),
                                       "训局", "消防", "") +
                              certLine("A002", "C002", 1, "适任证书", "2020-01-01", dayFromToday(0),
                                       "局", "大副", "沿海") +
                              certLine("H002", "C002", 2, "健康证", "2020-01-01", dayFromToday(31),
                                       "局", "医院", "合格") +
                              certLine("T002", "C002", 3, "培训", "2020-01-01", dayFromToday(91),
                                       "局", "救生", ""));
}

}  // namespace

TEST(StatScreen, OverviewAndKindsCountTheRiskBrackets) {
    Workdir dir;
    writeRiskRegister(dir);
    const RunResult r = dir.run(std::string(kAdminLogin) + "4\n1\n3\n0\n0\n");
    ASSERT_EQ(r.status, 0);
    // Worked through: -5 is expired; 0 and 30 fall within 30 days, making 3 with the expired one;
    // 31 and 90 join them for 4 within 90 days; only 91 is without risk. A certificate that
    // expires today is thus not yet expired, and 1 + 4 + 1 gives the total of 6.
    EXPECT_EQ(screenOfChoice(r.out, 1), titleBlock("系统总览") +
                                            "  船员总数：2 人\n"
                                            "  证书总数：6 本\n"
                                            "  已过期    ：1 本\n"
                                            "  30 天内到期：2 本（含已过期则 3 本）\n"
                                            "  90 天内到期：4 本（含 30 天内到期）\n"
                                            "  无风险    ：1 本\n");
    // The 90-day column leaves out expired certificates, so the competency row shows 1 and 1 for
    // days -5 and 0. Training shows 1 because day 90 counts and day 91 does not.
    EXPECT_EQ(screenOfChoice(r.out, 2), titleBlock("按证书类别统计") +
                                            "类别              总数    已过期    90天内到期\n"
                                            "------------------------------------------------\n"
                                            "适任证书          2       1         1\n"
                                            "健康证            2       0         2\n"
                                            "培训合格证        2       0         1\n");
    // The 0 typed at the third menu must lead back to the main menu, still logged in, rather than
    // end the program.
    EXPECT_NE(after(r.out, kStatMenu, 3).find("  当前用户：admin"), std::string::npos);
}

TEST(StatScreen, OverviewBracketIncludesTheUnreadableDate) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crew("C001", "船长"));
    // Month 13 makes the first expiry date unreadable, and it must count as expired instead of
    // dropping out of the totals. The second certificate is issued in 1970 so that its issue still
    // precedes an expiry some 27 years back.
    dir.write("cert.txt", certLine("A001", "C001", 1, "适任证书", "2020-01-01", "2024-13-45", "局",
                                   "船长", "远洋") +
                              certLine("A002", "C001", 1, "适任证书", "1970-01-01",
                                       dayFromToday(-10000), "局", "船长", "远洋") +
                              certLine("A003", "C001", 1, "适任证书", "2020-01-01",
                                       dayFromToday(-1), "局", "船长", "远洋"));
    const RunResult r = dir.run(std::string(kAdminLogin) + "4\n1\n");
    EXPECT_EQ(screenOfChoice(r.out, 1), titleBlock("系统总览") +
                                            "  船员总数：1 人\n"
                                            "  证书总数：3 本\n"
                                            "  已过期    ：3 本\n"
                                            "  30 天内到期：0 本（含已过期则 3 本）\n"
                                            "  90 天内到期：0 本（含 30 天内到期）\n"
                                            "  无风险    ：0 本\n");
}

TEST(StatScreen, EmptyRegisterShowsZerosAndBareTables) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    // The input stops inside the menu without a 0, and the program must still end with status 0.
    const RunResult r = dir.run(std::string(kOperatorLogin) + "4\n1\n2\n3\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(screenOfChoice(r.out, 1), titleBlock("系统总览") +
                                            "  船员总数：0 人\n"
                                            "  证书总数：0 本\n"
                                            "  已过期    ：0 本\n"
                                            "  30 天内到期：0 本（含已过期则 0 本）\n"
                                            "  90 天内到期：0 本（含 30 天内到期）\n"
                                            "  无风险    ：0 本\n");
    // Rank rows come from the crew on file, so an empty register leaves only the heading, while
    // the three certificate kinds below are fixed rows that show zeros.
    EXPECT_EQ(screenOfChoice(r.out, 2), titleBlock("按职务统计") +
                                            "职务                人数\n"
                                            "------------------------------\n");
    EXPECT_EQ(screenOfChoice(r.out, 3), titleBlock("按证书类别统计") +
                                            "类别              总数    已过期    90天内到期\n"
                                            "------------------------------------------------\n"
                                            "适任证书          0       0         0\n"
                                            "健康证            0       0         0\n"
                                            "培训合格证        0       0         0\n");
}

TEST(StatScreen, HeadCountByRank) {
    // Eleven characters of two bytes each, against a rank column of 20 bytes.
    const std::string longRank = "远洋船舶高级值班机工长";  // 22 bytes
    struct Case {
        std::string crewFile;
        std::string rows;
    };
    // Rows go by falling head count. In the second case, swapping the leading 水手 (1) with the long
    // rank (2) puts 水手 last, behind 厨师, and equal counts are not swapped back.
    const Case cases[] = {
        {crew("C1", "船长") + crew("C2", "大副") + crew("C3", "船长") + crew("C4", "轮机长") +
             crew("C5", "大副") + crew("C6", "船长"),
         "船长                3\n"
         "大副                2\n"
         "轮机长              1\n"},
        // First seen 水手 (1), 厨师 (1), the long rank (2): the exchange reverses the tie, and
        // a rank wider than its column runs straight into its count.
        {crew("C1", "水手") + crew("C2", "厨师") + crew("C3", longRank) + crew("C4", longRank),
         longRank + "2\n"
                    "厨师                1\n"
                    "水手                1\n"},
    };
    for (const Case& c : cases) {
        Workdir dir;
        dir.write("user.txt", standardUsers());
        dir.write("crew.txt", c.crewFile);
        const RunResult r = dir.run(std::string(kAdminLogin) + "4\n2\n");
        EXPECT_EQ(screenOfChoice(r.out, 1), titleBlock("按职务统计") +
                                                "职务                人数\n"
                                                "------------------------------\n" +
                                                c.rows);
    }
}

TEST(StatScreen, CrewCertificateDetailsAndWrongChoices) {
    Workdir dir;
    writeRiskRegister(dir);
    // C001 answers the staff number prompt of choice 4; 9 and abc are then read as menu choices,
    // one out of range and one not a number.
    const RunResult r = dir.run(std::string(kAdminLogin) + "4\n4\nC001\n9\nabc\n0\n0\n");
    ASSERT_EQ(r.status, 0);
    // Piped input is not echoed, so the newline that opens the result follows the prompt directly.
    EXPECT_EQ(screenOfChoice(r.out, 1),
              titleBlock("查看船员证书") + "请输入工号：" +
                  "\n  姓名：船员甲   职务：船长   证书 2 本\n\n"
                  "证书编号      工号    类别          发证日期    到期日期    剩余  状态\n"
                  "------------------------------------------------------------------------------\n"
                  "A001          C001    适任证书      2020-01-01  " +
                  dayFromToday(-5) +
                  "  -5    已过期\n"
                  "      职务:船长  适用船型:远洋   签发机关：局\n"
                  "H001          C001    健康证        2020-01-01  " +
                  dayFromToday(30) +
                  "  30    紧急(30天内)\n"
                  "      体检机构:医院  结论:合格   签发机关：医局\n");
    EXPECT_EQ(screenOfChoice(r.out, 2), "  输入有误，请输入 0-4。\n");
    EXPECT_EQ(screenOfChoice(r.out, 3), "  输入有误，请输入 0-4。\n");
    // One menu for each of 4, 9, abc and 0: a wrong choice shows the menu again instead of leaving
    // it.
    EXPECT_EQ(countOf(r.out, kStatMenu), 4);
    EXPECT_NE(after(r.out, kStatMenu, 4).find("  当前用户：admin"), std::string::npos);
}
