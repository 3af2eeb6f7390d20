/*
 * Checks the screen that lists one crew member's certificates, by running the program on a small
 * register and comparing its output byte for byte. writeRegister lays down the files, listedCerts
 * drives a run, and screen builds the title and prompt that stand before each expected answer.
 * Expiry dates are set relative to today, so the remaining days come out the same whenever the
 * tests run.
 */
#include <gtest/gtest.h>

#include "crew_cert_screens.h"
#include "harness.h"

namespace {

// C001 holds one certificate of each kind, C002 none, C003 six training certificates at the
// boundaries of the status words.
const int kBoundaries[] = {-3, 0, 30, 31, 90, 91};

void writeRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "张伟", "男", "1985-04-12", "船长", "13800000001") +
                              crewLine("C002", "李四", "男", "1990-06-01", "大副", "13800000002") +
                              crewLine("C003", "王芳", "女", "1992-11-05", "二副", "13800000003"));
    std::string certs = certLine("H001", "C001", 2, "健康证", dayFromToday(-350), dayFromToday(12),
                                 "某海事局", "某医院", "合格") +
                        certLine("C-1", "C001", 1, "船长证", "2020-01-01", dayFromToday(-3),
                                 "海事局", "船长", "远洋") +
                        certLine("T-1", "C001", 3, "培训", "2020-01-01", dayFromToday(91),
                                 "培训中心", "基本安全", "");
    int n = 0;
    // R1 to R6 follow kBoundaries in order, so R1 has -3 days left and R6 has 91; the boundary
    // test relies on this numbering.
    for (int days : kBoundaries) {
        certs += certLine("R" + std::to_string(++n), "C003", 3, "培训", "2020-01-01",
                          dayFromToday(days), "局", "消防", "");
    }
    dir.write("cert.txt", certs);
}

// The typed number is not in the expected text, because piped input is not echoed.
std::string screen(const std::string& shown) {
    return titleBlock("查看船员证书") + "请输入工号：" + shown;
}

}  // namespace

TEST(CertList, RowsAndDetailLinesOfTheThreeKinds) {
    Workdir dir;
    writeRegister(dir);
    // Rows keep the order of cert.txt (12, -3, 91 days), not that of the days. The kind shown
    // comes from the type number: C-1 is stored as 船长证 but listed as 适任证书.
    const std::string expected = screen(
        "\n  姓名：张伟   职务：船长   证书 3 本\n\n" + kCertHeader +
        "H001          C001    健康证        " + dayFromToday(-350) + "  " + dayFromToday(12) +
        "  12    紧急(30天内)\n" + "      体检机构:某医院  结论:合格   签发机关：某海事局\n" +
        "C-1           C001    适任证书      2020-01-01  " + dayFromToday(-3) + "  -3    已过期\n" +
        "      职务:船长  适用船型:远洋   签发机关：海事局\n" +
        "T-1           C001    培训合格证    2020-01-01  " + dayFromToday(91) + "  91    正常\n" +
        "      培训项目:基本安全   签发机关：培训中心\n");
    EXPECT_EQ(listedCerts(dir, "C001"), expected);
}

TEST(CertList, RemainingDaysAndStatusWordsAtTheBoundaries) {
    // Each cell is padded by hand to six columns, so the width is checked too.
    const char* cells[] = {"-3    ", "0     ", "30    ", "31    ", "90    ", "91    "};
    // Both limits are inclusive: 0 and 30 are still urgent, 90 still a reminder.
    const char* words[] = {"已过期",       "紧急(30天内)", "紧急(30天内)",
                           "提醒(90天内)", "提醒(90天内)", "正常"};
    std::string rows;
    for (int i = 0; i < 6; ++i) {
        rows += "R" + std::to_string(i + 1) + std::string(12, ' ') +
                "C003    培训合格证    2020-01-01  " + dayFromToday(kBoundaries[i]) + "  " +
                cells[i] + words[i] + "\n" + "      培训项目:消防   签发机关：局\n";
    }
    Workdir dir;
    writeRegister(dir);
    EXPECT_EQ(listedCerts(dir, "C003"),
              screen("\n  姓名：王芳   职务：二副   证书 6 本\n\n" + kCertHeader + rows));
}

TEST(CertList, CrewMemberWithoutCertificatesAndUnknownStaffNumbers) {
    // Staff numbers must match whole and in case: neither c001 nor the prefix C00 finds anyone.
    const struct {
        std::string typed;
        std::string shown;
    } cases[] = {
        {"C002", "\n  姓名：李四   职务：大副   证书 0 本\n\n  该船员暂无证书记录。\n"},
        {"c001", "  未找到该船员。\n"},
        {"C00", "  未找到该船员。\n"},
        {"", "  未找到该船员。\n"},
    };
    Workdir dir;
    writeRegister(dir);
    for (const auto& c : cases) {
        EXPECT_EQ(listedCerts(dir, c.typed), screen(c.shown)) << c.typed;
    }
}

TEST(CertList, WrongChoicesAreNamedAndZeroReturnsToMainMenu) {
    Workdir dir;
    writeRegister(dir);
    // Four wrong choices, one of them an empty line, then 0 to leave this menu and 0 at the main
    // menu.
    const RunResult r = dir.run(certInput("5\n-1\n\nx\n0\n0\n"));
    EXPECT_EQ(r.status, 0);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(choiceOutput(r.out, kCertMenu, n), "  输入有误，请输入 0-4。\n") << n;
    }
    // Shown once on entry and once after each of the four wrong choices.
    EXPECT_EQ(countOf(r.out, kCertMenu), 5);
    EXPECT_EQ(after(r.out, kCertMenu, 5).rfind(titleBlock("Brevinor  V1.0"), 0), 0u);
}
