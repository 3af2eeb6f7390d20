#include <gtest/gtest.h>

#include "crew_cert_screens.h"
#include "harness.h"

namespace {

// Four crew members: C001 with two valid certificates, C002 with five of which one expired
// yesterday and one expires today, C003 without any, and D004 whose name holds "C001".
void writeRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt",
              crewLine("C001", "张伟", "男", "1985-04-12", "船长", "13800000001") +
                  crewLine("C002", "李张明", "男", "1990-06-01", "大副", "13800000002") +
                  crewLine("C003", "王芳", "女", "1992-11-05", "二副", "13800000003") +
                  crewLine("D004", "C001替班", "男", "1988-01-01", "水手", "13800000004"));
    std::string certs;
    for (int days : {100, 10}) {
        certs += certLine("A" + std::to_string(days), "C001", 3, "培训", "2020-01-01",
                          dayFromToday(days), "局", "消防", "");
    }
    for (int days : {-1, 0, 5, 100, 400}) {
        certs += certLine("B" + std::to_string(days), "C002", 1, "适任", "2020-01-01",
                          dayFromToday(days), "局", "大副", "远洋");
    }
    dir.write("cert.txt", certs);
}

const std::string kRowC001 =
    "C001    张伟      男    1985-04-12    船长            13800000001   2       0\n";
const std::string kRowC002 =
    "C002    李张明    男    1990-06-01    大副            13800000002   5       1\n";
const std::string kRowC003 =
    "C003    王芳      女    1992-11-05    二副            13800000003   0       0\n";
const std::string kRowD004 =
    "D004    C001替班  男    1988-01-01    水手            13800000004   0       0\n";

}  // namespace

TEST(CrewList, ShowsEveryCrewMemberWithCertificateCountsAndTotal) {
    Workdir dir;
    writeRegister(dir);
    const RunResult r = dir.run(crewInput("1\n"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu), titleBlock("船员档案列表") + kCrewHeader + kRowC001 +
                                                  kRowC002 + kRowC003 + kRowD004 + kTableRule +
                                                  "  共 4 名船员。\n");
}

TEST(CrewList, EmptyRegisterSaysSoWithoutTable) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    EXPECT_EQ(listedCrews(dir), titleBlock("船员档案列表") + "  暂无船员记录。\n");
}

TEST(CrewList, SearchByExactStaffNumberThenByPartOfName) {
    const std::string notFound = kCrewHeader + "  未找到匹配的船员。\n";
    const struct {
        std::string key;
        std::string shown;
    } cases[] = {
        {"C001", kCrewHeader + kRowC001},           // the staff number wins over D004's name
        {"张", kCrewHeader + kRowC001 + kRowC002},  // every name holding the character
        {"c001", notFound},                         // letter case matters, no name holds it
        {"C00", kCrewHeader + kRowD004},            // part of a staff number: names only
        {"  王芳  ", kCrewHeader + kRowC003},       // searched without the blanks
        {"赵", notFound},
        {"", ""},  // Enter alone cancels
    };
    Workdir dir;
    writeRegister(dir);
    for (const auto& c : cases) {
        const RunResult r = dir.run(crewInput("2\n" + c.key + "\n"));
        EXPECT_EQ(choiceOutput(r.out, kCrewMenu),
                  titleBlock("查找船员") + "请输入工号或姓名（直接回车取消）：" + c.shown)
            << "key: " << c.key;
    }
}

TEST(CrewList, WrongChoicesAreNamedAndZeroReturnsToMainMenu) {
    Workdir dir;
    writeRegister(dir);
    const RunResult r = dir.run(crewInput("6\n-1\n\nabc\n0\n0\n"));
    EXPECT_EQ(r.status, 0);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(choiceOutput(r.out, kCrewMenu, n), "  输入有误，请输入 0-5。\n") << n;
    }
    EXPECT_EQ(countOf(r.out, kCrewMenu), 5);
    EXPECT_EQ(after(r.out, kCrewMenu, 5).rfind(titleBlock("Brevinor  V1.0"), 0), 0u);
}

TEST(CrewList, NameSearchMatchesWholeCharactersOnly) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("W1", "王五", "男", "1980-01-01", "水手", "1") +
                              crewLine("W2", "欧阳明月", "女", "1980-01-01", "水手", "2") +
                              crewLine("W3", "李小王", "男", "1980-01-01", "水手", "3"));
    const std::string w1 =
        "W1      王五      男    1980-01-01    水手            1             0       0\n";
    const std::string w2 =
        "W2      欧阳明月  女    1980-01-01    水手            2             0       0\n";
    const std::string w3 =
        "W3      李小王    男    1980-01-01    水手            3             0       0\n";
    const std::string notFound = "  未找到匹配的船员。\n";
    const struct {
        std::string key, rows;
    } cases[] = {
        {"跷", notFound},    // its bytes F5 CE lie across 王 and 五
        {"王", w1 + w3},     // at the start of one name, at the end of another
        {"阳明", w2},        // in the middle
        {"\xcd", notFound},  // half a character typed alone
    };
    for (const auto& c : cases) {
        const RunResult r = dir.run(crewInput("2\n" + c.key + "\n"));
        EXPECT_EQ(
            choiceOutput(r.out, kCrewMenu),
            titleBlock("查找船员") + "请输入工号或姓名（直接回车取消）：" + kCrewHeader + c.rows)
            << c.key;
    }
}
