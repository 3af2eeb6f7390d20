/*
 * Drives whole runs of the program through the add, edit and delete choices of the crew menu. Each
 * test fills a fresh Workdir with the same register, feeds scripted answers to a run, and compares
 * what one menu choice printed with the exact expected text. It then looks at the files on disk,
 * at the inode of crew.txt, or at the list a later run prints. Choosing 1 again in the same run
 * shows what is in memory, while a fresh run shows what was really stored, so the failed-save
 * tests can tell the two apart.
 */
#include <gtest/gtest.h>

#include "crew_cert_screens.h"
#include "harness.h"

namespace {

// Doubles as input and expectation: tests compare crew.txt with it byte for byte after a run, and
// the row constants below repeat its values, so change them together.
const std::string kCrewFile = crewLine("C001", "张伟", "男", "1985-04-12", "船长", "13800000001") +
                              crewLine("C002", "李四", "男", "1990-06-01", "大副", "13800000002") +
                              crewLine("C003", "王芳", "女", "1992-11-05", "二副", "13800000003");

// C001 holds three certificates, one of them expired; C002 one; C003 none.
std::string certFile() {
    // The expiry dates are counted from today so that the totals hold on whatever day the test
    // runs: -3 days is expired, 200 and 400 days are not.
    return certLine("A1", "C001", 1, "适任", "2020-01-01", dayFromToday(-3), "局", "船长", "远洋") +
           certLine("A2", "C001", 2, "健康证", dayFromToday(-100), dayFromToday(200), "局", "医院",
                    "合格") +
           certLine("A3", "C001", 3, "培训", "2020-01-01", dayFromToday(400), "局", "消防", "") +
           certLine("B1", "C002", 3, "培训", "2020-01-01", dayFromToday(400), "局", "救生", "");
}

// The accounts are needed too, because crewInput starts with the administrator's login.
void writeRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", kCrewFile);
    dir.write("cert.txt", certFile());
}

// The last two columns come from certFile(): A1, A2 and A3 make 3, and only A1 is expired, which
// makes 1. Padding goes by display width, with a Chinese character taking two columns: 张伟 fills
// four of the ten name columns, so six blanks follow.
const std::string kRowC001 =
    "C001    张伟      男    1985-04-12    船长            13800000001   3       1\n";
const std::string kRowC002 =
    "C002    李四      男    1990-06-01    大副            13800000002   1       0\n";
const std::string kRowC003 =
    "C003    王芳      女    1992-11-05    二副            13800000003   0       0\n";

// The count is not worked out from the rows, so the caller must pass the number that matches them.
std::string crewList(const std::string& rows, int count) {
    return titleBlock("船员档案列表") + kCrewHeader + rows + kTableRule + "  共 " +
           std::to_string(count) + " 名船员。\n";
}

// The prompts stand on one line because the scripted answers do not appear in the output, nor do
// their line ends.
const std::string kAddPrompts =
    "工号：姓名：性别（男/女）：出生日期（YYYY-MM-DD）：职务：联系电话：";

}  // namespace

TEST(CrewAdd, StaffNumberInBlanksIsStoredTrimmedListedLastAndKept) {
    Workdir dir;
    writeRegister(dir);
    // After the six answers, the final 1 lists the crew within the same run, which makes it the
    // second choice in the output.
    const RunResult r =
        dir.run(crewInput("3\n  C009  \n赵六\n男\n1990-01-02\n水手\n13900000009\n1\n"));
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu, 1),
              titleBlock("新增船员") + kAddPrompts + "  新增成功，已保存到 crew.txt。\n");
    const std::string rowC009 =
        "C009    赵六      男    1990-01-02    水手            13900000009   0       0\n";
    const std::string list = crewList(kRowC001 + kRowC002 + kRowC003 + rowC009, 4);
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu, 2), list);
    EXPECT_EQ(dir.read("crew.txt"),
              kCrewFile + crewLine("C009", "赵六", "男", "1990-01-02", "水手", "13900000009"));
    EXPECT_EQ(dir.read("cert.txt"), certFile());
    // A second run has only the files to go by, so an equal list proves that the newcomer was
    // stored and not just remembered.
    EXPECT_EQ(listedCrews(dir), list);
}

// c001 is accepted beside C001, so staff numbers that differ only in letter case count as
// different.
TEST(CrewAdd, OtherLetterCaseFreeGenderAndEmptyOrBlankValuesAreStoredAsTyped) {
    Workdir dir;
    writeRegister(dir);
    const RunResult r = dir.run(crewInput("3\nc001\n张 三\nM\n1990-01-02\n\n\n"));
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu),
              titleBlock("新增船员") + kAddPrompts + "  新增成功，已保存到 crew.txt。\n");
    EXPECT_EQ(dir.read("crew.txt"),
              kCrewFile + crewLine("c001", "张 三", "M", "1990-01-02", "", ""));
    // 张 三 is five columns wide, so five blanks fill the name column. The empty post and phone
    // still take up their full widths, which keeps the two counts in place.
    const std::string row =
        "c001    张 三     M     1990-01-02                                  0       0\n";
    EXPECT_EQ(listedCrews(dir), crewList(kRowC001 + kRowC002 + kRowC003 + row, 4));
}

// An empty or taken staff number is refused at the first prompt; a bad date or a tab is refused
// only after the six answers are in, hence kAddPrompts in those cases.
TEST(CrewAdd, RefusalsChangeNothing) {
    const struct {
        std::string typed;
        std::string shown;
    } cases[] = {
        {"\n", "工号：  工号不能为空。\n"},
        {"C001\n", "工号：  该工号已存在！\n"},
        {"C004\n甲\n男\n1985-2-3\n水手\n1\n", kAddPrompts + "  出生日期格式错误！\n"},
        {"C004\n甲\t乙\n男\n1985-02-03\n水手\n1\n", kAddPrompts + "  输入内容不能包含制表符。\n"},
        {"C004\n甲\n男\n1985-02-03\n水手\n1\t2\n", kAddPrompts + "  输入内容不能包含制表符。\n"},
    };
    for (const auto& c : cases) {
        Workdir dir;
        writeRegister(dir);
        // Comparing contents alone would miss a needless save of the same data; an unchanged inode
        // shows that the file was not replaced.
        const ino_t before = inodeOf(dir, "crew.txt");
        const RunResult r = dir.run(crewInput("3\n" + c.typed + "0\n0\n"));
        EXPECT_EQ(choiceOutput(r.out, kCrewMenu), titleBlock("新增船员") + c.shown) << c.typed;
        EXPECT_EQ(inodeOf(dir, "crew.txt"), before) << c.typed;
        EXPECT_EQ(dir.read("crew.txt"), kCrewFile);
        EXPECT_EQ(listedCrews(dir), crewList(kRowC001 + kRowC002 + kRowC003, 3));
    }
}

TEST(CrewAdd, FailedSaveIsReportedAndTheNewcomerStaysInMemory) {
    Workdir dir;
    writeRegister(dir);
    dir.makeDir(kLockFile);  // no lock can be had, so no save can be made
    const RunResult r = dir.run(crewInput("3\nC009\n赵六\n男\n1990-01-02\n水手\n139\n1\n"));
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu, 1),
              titleBlock("新增船员") + kAddPrompts + "  保存失败，请检查文件是否被占用。\n");
    const std::string rowC009 =
        "C009    赵六      男    1990-01-02    水手            139           0       0\n";
    // The list of the same run already counts four, while crew.txt below still holds three: a
    // failed save does not take the addition back.
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu, 2),
              crewList(kRowC001 + kRowC002 + kRowC003 + rowC009, 4));
    EXPECT_EQ(dir.read("crew.txt"), kCrewFile);
    EXPECT_EQ(dir.read("cert.txt"), certFile());
}

TEST(CrewEdit, EnterAloneEverywhereKeepsEveryFieldAndSaves) {
    Workdir dir;
    writeRegister(dir);
    const ino_t before = inodeOf(dir, "crew.txt");
    // Five empty lines answer the five prompts. The staff number has no prompt of its own, so an
    // edit cannot change it.
    const RunResult r = dir.run(crewInput("4\nC001\n\n\n\n\n\n"));
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu),
              titleBlock("修改船员信息") + "请输入要修改的工号：  （直接回车表示保持原值）\n" +
                  "姓名[张伟]: 性别[男]: 出生日期[1985-04-12]: 职务[船长]: 电话[13800000001]: " +
                  "  修改已保存。\n");
    // The inode must differ although the contents are equal, as an edit that changes nothing is
    // saved all the same.
    EXPECT_NE(inodeOf(dir, "crew.txt"), before);  // rewritten
    EXPECT_EQ(dir.read("crew.txt"), kCrewFile);
    EXPECT_EQ(dir.read("cert.txt"), certFile());
}

TEST(CrewEdit, NewValuesAndANewDateOfBirthAreSaved) {
    Workdir dir;
    writeRegister(dir);
    const RunResult r = dir.run(crewInput("4\nC001\n张大伟\n女\n1986-05-06\n大副\n139 01\n1\n"));
    EXPECT_EQ(after(choiceOutput(r.out, kCrewMenu), "电话[13800000001]: "), "  修改已保存。\n");
    // The counts stay 3 and 1, since the edit leaves the staff number alone and the certificates
    // are still found by it.
    const std::string row =
        "C001    张大伟    女    1986-05-06    大副            139 01        3       1\n";
    const std::string list = crewList(row + kRowC002 + kRowC003, 3);
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu, 2), list);
    EXPECT_EQ(listedCrews(dir), list);
    // A saved edit leaves a journal behind; the refused edits in the next test must leave none.
    EXPECT_TRUE(dir.exists("journal.txt"));
}

TEST(CrewEdit, ADateOfBirthThatDoesNotParseIsRefusedAndNothingChanges) {
    // Covers a day and a month that do not exist, wrong or absent separators, a trailing
    // character, text without digits, and zeros in the right shape.
    const char* const badDates[] = {"1995-02-30",  "2023-13-01", "1995/02/03", "19950203",
                                    "1995-02-03x", "一九九五年", "0000-00-00"};
    for (const char* date : badDates) {
        SCOPED_TRACE(date);
        Workdir dir;
        writeRegister(dir);
        const ino_t before = inodeOf(dir, "crew.txt");
        // The other answers are new too: none of them may be taken.
        const RunResult r =
            dir.run(crewInput("4\nC001\n张大伟\n女\n" + std::string(date) + "\n大副\n139 01\n1\n"));
        // The refusal follows the phone prompt, so the date is judged only once the whole dialogue
        // has been answered.
        EXPECT_EQ(choiceOutput(r.out, kCrewMenu),
                  titleBlock("修改船员信息") + "请输入要修改的工号：  （直接回车表示保持原值）\n" +
                      "姓名[张伟]: 性别[男]: 出生日期[1985-04-12]: 职务[船长]: " +
                      "电话[13800000001]: " + "  出生日期格式错误！\n");
        EXPECT_EQ(choiceOutput(r.out, kCrewMenu, 2), crewList(kRowC001 + kRowC002 + kRowC003, 3));
        EXPECT_EQ(inodeOf(dir, "crew.txt"), before);
        EXPECT_EQ(dir.read("crew.txt"), kCrewFile);
        EXPECT_EQ(dir.read("cert.txt"), certFile());
        EXPECT_FALSE(dir.exists("journal.txt"));
    }
}

// An empty staff number is looked up like the others and not found; it does not cancel. The tab
// case gets through the whole dialogue before it is refused.
TEST(CrewEdit, UnknownStaffNumberAndTabsChangeNothing) {
    const struct {
        std::string typed;
        std::string shown;
    } cases[] = {
        {"X9\n", "请输入要修改的工号：  未找到该船员。\n"},
        {"c001\n", "请输入要修改的工号：  未找到该船员。\n"},
        {"\n", "请输入要修改的工号：  未找到该船员。\n"},
        {"C002\n李\t四\n\n\n\n\n",
         "请输入要修改的工号：  （直接回车表示保持原值）\n"
         "姓名[李四]: 性别[男]: 出生日期[1990-06-01]: 职务[大副]: 电话[13800000002]: "
         "  输入内容不能包含制表符。\n"},
    };
    for (const auto& c : cases) {
        Workdir dir;
        writeRegister(dir);
        const ino_t before = inodeOf(dir, "crew.txt");
        const RunResult r = dir.run(crewInput("4\n" + c.typed + "1\n"));
        EXPECT_EQ(choiceOutput(r.out, kCrewMenu), titleBlock("修改船员信息") + c.shown) << c.typed;
        EXPECT_EQ(choiceOutput(r.out, kCrewMenu, 2), crewList(kRowC001 + kRowC002 + kRowC003, 3));
        EXPECT_EQ(inodeOf(dir, "crew.txt"), before) << c.typed;
    }
}

TEST(CrewEdit, FailedSaveIsReportedAndTheChangeStaysInMemory) {
    Workdir dir;
    writeRegister(dir);
    dir.makeDir(kLockFile);  // no lock can be had, so no save can be made
    const RunResult r = dir.run(crewInput("4\nC002\n李小四\n\n\n\n\n1\n"));
    EXPECT_EQ(after(choiceOutput(r.out, kCrewMenu), "电话[13800000002]: "), "  保存失败。\n");
    const std::string row =
        "C002    李小四    男    1990-06-01    大副            13800000002   1       0\n";
    // The new name shows in this run's list although crew.txt keeps the old one, just as with a
    // failed addition.
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu, 2), crewList(kRowC001 + row + kRowC003, 3));
    EXPECT_EQ(dir.read("crew.txt"), kCrewFile);
}

TEST(CrewDelete, CrewMemberGoesWithAllCertificates) {
    Workdir dir;
    writeRegister(dir);
    const RunResult r = dir.run(crewInput("5\nC001\ny\n1\n"));
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu),
              titleBlock("删除船员") +
                  "请输入要删除的工号：  该船员名下有 3 本证书，删除后一并移除。\n" +
                  "确定删除吗？(y/n)：  删除成功。\n");
    const std::string list = crewList(kRowC002 + kRowC003, 2);
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu, 2), list);
    EXPECT_EQ(dir.read("crew.txt"),
              crewLine("C002", "李四", "男", "1990-06-01", "大副", "13800000002") +
                  crewLine("C003", "王芳", "女", "1992-11-05", "二副", "13800000003"));
    // Only B1 is left, because A1, A2 and A3 belonged to C001.
    EXPECT_EQ(dir.read("cert.txt"),
              certLine("B1", "C002", 3, "培训", "2020-01-01", dayFromToday(400), "局", "救生", ""));
    EXPECT_EQ(listedCrews(dir), list);
    // A fresh run's main menu must agree: two crew members, one certificate, and none expired,
    // since the only expired one was A1.
    EXPECT_NE(
        dir.run(std::string(kAdminLogin) + "0\n").out.find("  船员 2 人 | 证书 1 本 | 已过期 0 本"),
        std::string::npos);
}

// Blanks around the answer are dropped, as " 是 " shows, but letter case counts for the long word:
// yes deletes and YES cancels. C003 holds no certificates, so the notice lacks the part about
// removing them.
TEST(CrewDelete, OnlyTheConfirmationWordsDelete) {
    const struct {
        std::string answer;
        bool confirmed;
    } cases[] = {{"y", true},  {"Y", true},   {"yes", true}, {" 是 ", true}, {"n", false},
                 {"N", false}, {"no", false}, {"", false},   {"否", false},  {"YES", false}};
    for (const auto& c : cases) {
        Workdir dir;
        writeRegister(dir);
        const RunResult r = dir.run(crewInput("5\nC003\n" + c.answer + "\n"));
        EXPECT_EQ(choiceOutput(r.out, kCrewMenu),
                  titleBlock("删除船员") + "请输入要删除的工号：  该船员名下有 0 本证书。\n" +
                      "确定删除吗？(y/n)：" + (c.confirmed ? "  删除成功。\n" : "  已取消。\n"))
            << c.answer;
        EXPECT_EQ(listedCrews(dir), c.confirmed ? crewList(kRowC001 + kRowC002, 2)
                                                : crewList(kRowC001 + kRowC002 + kRowC003, 3))
            << c.answer;
    }
}

TEST(CrewDelete, UnknownStaffNumberIsRefused) {
    Workdir dir;
    writeRegister(dir);
    // C0001 must not be taken for C001. The refusal comes before the confirmation question, so no
    // answer to it is scripted.
    const RunResult r = dir.run(crewInput("5\nC0001\n"));
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu),
              titleBlock("删除船员") + "请输入要删除的工号：  未找到该船员。\n");
    EXPECT_EQ(dir.read("crew.txt"), kCrewFile);
}

TEST(CrewDelete, FailedSaveIsReportedAndTheRemovalStands) {
    Workdir dir;
    writeRegister(dir);
    dir.makeDir(kLockFile);  // no lock can be had, so no save can be made
    const RunResult r = dir.run(crewInput("5\nC001\nyes\n1\n"));
    EXPECT_EQ(after(choiceOutput(r.out, kCrewMenu), "确定删除吗？(y/n)："), "  删除失败。\n");
    // C001 is gone from this run's list, yet both files below still hold the crew member and the
    // certificates.
    EXPECT_EQ(choiceOutput(r.out, kCrewMenu, 2), crewList(kRowC002 + kRowC003, 2));
    EXPECT_EQ(dir.read("crew.txt"), kCrewFile);
    EXPECT_EQ(dir.read("cert.txt"), certFile());
}
