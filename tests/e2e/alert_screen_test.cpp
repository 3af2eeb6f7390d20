/*
 * Runs the whole program on typed input and compares what each alert menu choice prints, byte for
 * byte. The output is cut into screens at the menu text, so the nth screen belongs to the nth
 * choice typed. The tests cover the full shared register, one certificate outside the three
 * ranges, and no certificates.
 */
#include <gtest/gtest.h>

#include "alert_register.h"
#include "harness.h"

namespace {

// What one choice of the alert menu wrote: from after the typed choice to the next menu.
std::string screenOfChoice(const std::string& out, int n) {
    // n counts from 1. The next menu is recognised by its title block alone.
    return before(after(out, kAlertMenu, n), titleBlock("证书到期预警"));
}

}  // namespace

TEST(AlertScreen, EachChoiceListsItsRangeInSelectionSortOrder) {
    Workdir dir;
    writeAlertRegister(dir);
    const RunResult r = dir.run(std::string(kAdminLogin) + "3\n1\n2\n3\n4\n0\n0\n");
    ASSERT_EQ(r.status, 0);
    // Four listings and the 0 that leaves: the menu is printed once before each of the five
    // choices.
    ASSERT_EQ(countOf(r.out, kAlertMenu), 5);

    EXPECT_EQ(screenOfChoice(r.out, 1), titleBlock("已过期证书") + kHeader + A002 + T002 + H001 +
                                            A004 + kRule + "  共 4 条记录。\n");
    // The range is picked out before the sort, so equal days can fall otherwise than in the full
    // list. Here A001 (30), H002 (0), T003 (30) needs one exchange, A001 with H002, and A001 stays
    // ahead of T003.
    EXPECT_EQ(screenOfChoice(r.out, 2), titleBlock("30 天内到期的证书") + kHeader + H002 + A001 +
                                            T003 + kRule + "  共 3 条记录。\n");
    EXPECT_EQ(screenOfChoice(r.out, 3), titleBlock("90 天内到期的证书") + kHeader + H002 + A001 +
                                            T003 + H003 + A003 + kRule + "  共 5 条记录。\n");
    // Equal days: the exchanges carry A001 (30) behind T003 (30), as the selection sort does.
    EXPECT_EQ(screenOfChoice(r.out, 4), titleBlock("全部证书（按剩余天数升序）") + kHeader + A002 +
                                            T002 + H001 + A004 + H002 + T003 + A001 + H003 + A003 +
                                            T001 + kRule + "  共 10 条记录。\n");
    // Choice 0 goes straight back to the main menu.
    EXPECT_NE(after(r.out, kAlertMenu, 5).find("  当前用户：admin"), std::string::npos);
    EXPECT_NE(r.out.find("\n  感谢使用，再见！\n"), std::string::npos);
}

TEST(AlertScreen, EmptyResultsAndWrongChoices) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01"));
    dir.write("cert.txt", certLine("T001", "C001", 3, "培训", "2020-01-01", dayFromToday(91), "局",
                                   "消防", ""));
    // With 91 days left, T001 is just past the widest range. Choices 4 to 7 are 5, -1, x and an
    // empty line; the eighth is the 0 that leaves.
    const RunResult r = dir.run(std::string(kOperatorLogin) + "3\n1\n2\n3\n5\n-1\nx\n\n0\n0\n");
    ASSERT_EQ(r.status, 0);
    const std::string none = "  没有符合条件的证书。\n";
    EXPECT_EQ(screenOfChoice(r.out, 1), titleBlock("已过期证书") + none);
    EXPECT_EQ(screenOfChoice(r.out, 2), titleBlock("30 天内到期的证书") + none);
    EXPECT_EQ(screenOfChoice(r.out, 3), titleBlock("90 天内到期的证书") + none);
    for (int n = 4; n <= 7; ++n) {
        EXPECT_EQ(screenOfChoice(r.out, n), "  输入有误，请输入 0-4。\n") << n;
    }
    EXPECT_EQ(countOf(r.out, kAlertMenu), 8);
}

TEST(AlertScreen, NoCertificatesAtAll) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    // The input stops inside the alert menu, and the program must still end with status 0.
    const RunResult r = dir.run(std::string(kAdminLogin) + "3\n4\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(screenOfChoice(r.out, 1),
              titleBlock("全部证书（按剩余天数升序）") + "  没有符合条件的证书。\n");
}
