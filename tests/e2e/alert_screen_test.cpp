#include <gtest/gtest.h>

#include "harness.h"
#include "model/date.h"

namespace {

std::string titleBlock(const std::string& title) {
    const std::string rule(72, '=');
    return rule + "\n  " + title + "\n" + rule + "\n";
}

const std::string kAlertMenu =
    titleBlock("证书到期预警") +
    "  1. 已过期证书\n"
    "  2. 30 天内到期（紧急）\n"
    "  3. 90 天内到期（含紧急）\n"
    "  4. 全部证书按剩余天数排序\n"
    "  0. 返回主菜单\n"
    "------------------------------------------------------------------------\n"
    "请选择：";

const std::string kHeader =
    "工号    姓名      证书编号      类别          到期日期    剩余    状态\n"
    "------------------------------------------------------------------------------\n";
const std::string kRule =
    "------------------------------------------------------------------------------\n";

// The remaining-days cell: the number and blanks to 8 bytes.
std::string days(int value) {
    const std::string text = std::to_string(value);
    return text + std::string(8 - text.size(), ' ');
}

// Collected in this order; the remaining days are in the certificate numbers' comments.
void writeRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01") +
                              crewLine("C002", "船员乙", "女", "1990-06-01", "大副", "139-02"));
    dir.write(
        "cert.txt",
        certLine("A001", "C001", 1, "适任证书", "2020-01-01", dayFromToday(30), "局", "船长",
                 "远洋") +
            certLine("H001", "C001", 2, "健康证", "2020-01-01", dayFromToday(-1), "局", "医院",
                     "合格") +
            certLine("T001", "C001", 3, "培训", "2020-01-01", dayFromToday(91), "局", "消防", "") +
            // An unreadable expiry date: 1900-01-01, the most overdue of all.
            certLine("A002", "C001", 1, "适任证书", "2020-01-01", "2024-13-45", "局", "船长",
                     "远洋") +
            certLine("H002", "C002", 2, "健康证", "2020-01-01", dayFromToday(0), "局", "医院",
                     "合格") +
            certLine("T002", "C002", 3, "培训", "1970-01-01", dayFromToday(-10000), "局", "消防",
                     "") +
            certLine("A003", "C002", 1, "适任证书", "2020-01-01", dayFromToday(90), "局", "大副",
                     "沿海") +
            certLine("H003", "C002", 2, "健康证", "2020-01-01", dayFromToday(31), "局", "医院",
                     "合格") +
            certLine("T003", "C002", 3, "培训", "2020-01-01", dayFromToday(30), "局", "消防", "") +
            certLine("A004", "C002", 1, "适任证书", "2020-01-01", dayFromToday(-1), "局", "大副",
                     "沿海"));
}

const int kUnreadable = Date().toDays() - Date::today().toDays();

const std::string A001 = "C001    船员甲    A001          适任证书      " + dayFromToday(30) +
                         "  " + days(30) + "紧急(30天内)\n";
const std::string H001 = "C001    船员甲    H001          健康证        " + dayFromToday(-1) +
                         "  " + days(-1) + "已过期\n";
const std::string T001 = "C001    船员甲    T001          培训合格证    " + dayFromToday(91) +
                         "  " + days(91) + "正常\n";
const std::string A002 =
    "C001    船员甲    A002          适任证书      1900-01-01  " + days(kUnreadable) + "已过期\n";
const std::string H002 = "C002    船员乙    H002          健康证        " + dayFromToday(0) + "  " +
                         days(0) + "紧急(30天内)\n";
const std::string T002 = "C002    船员乙    T002          培训合格证    " + dayFromToday(-10000) +
                         "  " + days(-10000) + "已过期\n";
const std::string A003 = "C002    船员乙    A003          适任证书      " + dayFromToday(90) +
                         "  " + days(90) + "提醒(90天内)\n";
const std::string H003 = "C002    船员乙    H003          健康证        " + dayFromToday(31) +
                         "  " + days(31) + "提醒(90天内)\n";
const std::string T003 = "C002    船员乙    T003          培训合格证    " + dayFromToday(30) +
                         "  " + days(30) + "紧急(30天内)\n";
const std::string A004 = "C002    船员乙    A004          适任证书      " + dayFromToday(-1) +
                         "  " + days(-1) + "已过期\n";

// What one choice of the alert menu wrote: from after the typed choice to the next menu.
std::string screenOfChoice(const std::string& out, int n) {
    return before(after(out, kAlertMenu, n), titleBlock("证书到期预警"));
}

}  // namespace

TEST(AlertScreen, EachChoiceListsItsRangeInSelectionSortOrder) {
    Workdir dir;
    writeRegister(dir);
    const RunResult r = dir.run(std::string(kAdminLogin) + "3\n1\n2\n3\n4\n0\n0\n");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(countOf(r.out, kAlertMenu), 5);

    EXPECT_EQ(screenOfChoice(r.out, 1), titleBlock("已过期证书") + kHeader + A002 + T002 + H001 +
                                            A004 + kRule + "  共 4 条记录。\n");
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
    const RunResult r = dir.run(std::string(kAdminLogin) + "3\n4\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(screenOfChoice(r.out, 1),
              titleBlock("全部证书（按剩余天数升序）") + "  没有符合条件的证书。\n");
}
