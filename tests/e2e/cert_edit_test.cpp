/*
 * Drives the certificate menu's add, edit and delete choices through the real program and checks
 * three things after each: the screen, the bytes of the files, and what the program still holds in
 * memory. Each case gets a new directory filled by writeRegister, so no case sees another's
 * changes. The line helpers give certificates as stored, the row helpers the same ones as
 * displayed, and the prompt strings the questions in the order asked. An unchanged inode of
 * cert.txt is taken as proof that no save was made, because a save puts a new file in its place.
 */
#include <gtest/gtest.h>

#include "crew_cert_screens.h"
#include "harness.h"

namespace {

// Two crew members, so that a certificate number can be tried against one held by somebody else.
const std::string kCrewFile = crewLine("C001", "张伟", "男", "1985-04-12", "船长", "13800000001") +
                              crewLine("C002", "李四", "男", "1990-06-01", "大副", "13800000002");

// Valid for 362 days in all, 12 of them left: inside the two-year limit for health certificates
// and inside the 30-day urgent range.
std::string lineH001() {
    return certLine("H001", "C001", 2, "健康证", dayFromToday(-350), dayFromToday(12), "某海事局",
                    "某医院", "合格");
}
std::string lineC1() {
    // The name differs from the label of kind 1. It shows up in the file and in the edit prompt,
    // while the listing prints the label.
    return certLine("C-1", "C001", 1, "船长证", "2020-01-01", dayFromToday(-3), "海事局", "船长",
                    "远洋");
}
std::string lineT1() {
    return certLine("T-1", "C002", 3, "培训", "2020-01-01", dayFromToday(91), "培训中心",
                    "基本安全", "");
}
// The order is part of what is tested: a new certificate goes behind these three, and a deletion
// leaves the rest in this order.
std::string certFile() { return lineH001() + lineC1() + lineT1(); }

void writeRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", kCrewFile);
    dir.write("cert.txt", certFile());
}

// The certificate screen of a crew member: its crew line, then rows and detail lines.
std::string certScreen(const std::string& crewLineShown, const std::string& rows) {
    // crewLineShown carries the number of certificates as well, so it has to agree with the rows
    // passed.
    return titleBlock("查看船员证书") + "请输入工号：\n  " + crewLineShown + "\n\n" + kCertHeader +
           rows;
}
std::string rowH001() {
    // Must be kept in step with lineH001: both spell out the same dates and the same 12 remaining
    // days.
    return "H001          C001    健康证        " + dayFromToday(-350) + "  " + dayFromToday(12) +
           "  12    紧急(30天内)\n      体检机构:某医院  结论:合格   签发机关：某海事局\n";
}
std::string rowC1() {
    return "C-1           C001    适任证书      2020-01-01  " + dayFromToday(-3) +
           "  -3    已过期\n      职务:船长  适用船型:远洋   签发机关：海事局\n";
}
std::string screenC001() {
    // T-1 is missing here because it belongs to C002.
    return certScreen("姓名：张伟   职务：船长   证书 2 本", rowH001() + rowC1());
}

// Prompts follow one another without line breaks, since the typed answers come from the test's
// input and are not echoed in the output.
const std::string kAddHead = titleBlock("新增证书") + "船员工号：" +
                             "  证书类别：1-适任证书  2-健康证  3-培训合格证\n请输入类别：";
const std::string kDates = "发证日期（YYYY-MM-DD）：到期日期（YYYY-MM-DD）：签发机关：";
// The bracketed name is the kind's default, taken when the name is left empty. The prompts run to
// the last field even when an earlier answer is bad, which is why many refusals below begin with
// this whole string.
const std::string kAddHealth =
    kAddHead + "证书编号：证书名称[健康证]: " + kDates + "体检机构：体检结论（合格/不合格）：";
const std::string kAddCompetency =
    kAddHead + "证书编号：证书名称[适任证书]: " + kDates + "职务：适用船型（远洋/沿海/内河）：";
const std::string kAddTraining =
    kAddHead + "证书编号：证书名称[培训合格证]: " + kDates + "培训项目：";

const std::string kEditHead = titleBlock("修改证书") + "证书编号：";
// The values in brackets are the ones the program holds at that moment. Printed a second time
// after a refused edit, this same text shows that nothing was taken over. Here the issuer is asked
// before the dates, unlike when adding.
std::string editPromptsH001() {
    return kEditHead +
           "  （直接回车表示保持原值）\n证书名称[健康证]: 签发机关[某海事局]: 发证日期[" +
           dayFromToday(-350) + "]: 到期日期[" + dayFromToday(12) +
           "]: 体检机构[某医院]: 体检结论[合格]: ";
}

}  // namespace

TEST(CertAdd, EachKindIsAddedLastSavedAndShownAgainInANewRun) {
    const std::string issue = dayFromToday(-10);
    const std::string expiry = dayFromToday(700);
    const struct {
        // Answers from the kind onward; the crew number is typed ahead of them. Between them the
        // cases leave the name empty to get the default, leave the issuer empty, and put blanks
        // inside a name and an issuer, which must be kept whole.
        std::string typed;
        std::string prompts;
        std::string line;
        std::string row;
    } cases[] = {
        {"2\nN-2\n\n" + issue + "\n" + expiry + "\n某局\n某医院\n合格\n", kAddHealth,
         certLine("N-2", "C002", 2, "健康证", issue, expiry, "某局", "某医院", "合格"),
         "N-2           C002    健康证        " + issue + "  " + expiry +
             "  700   正常\n      体检机构:某医院  结论:合格   签发机关：某局\n"},
        {"1\nN-1\n三副证\n" + issue + "\n" + expiry + "\n\n三副\n沿海\n", kAddCompetency,
         certLine("N-1", "C002", 1, "三副证", issue, expiry, "", "三副", "沿海"),
         "N-1           C002    适任证书      " + issue + "  " + expiry +
             "  700   正常\n      职务:三副  适用船型:沿海   签发机关：\n"},
        {"3\nN-3\n高级 消防\n" + issue + "\n" + expiry + "\n某 中心\n高级消防\n", kAddTraining,
         certLine("N-3", "C002", 3, "高级 消防", issue, expiry, "某 中心", "高级消防", ""),
         "N-3           C002    培训合格证    " + issue + "  " + expiry +
             "  700   正常\n      培训项目:高级消防   签发机关：某 中心\n"},
    };
    // C002 already holds T-1, so the new certificate is listed second and the count becomes 2.
    const std::string rowT1 = "T-1           C002    培训合格证    2020-01-01  " +
                              dayFromToday(91) +
                              "  91    正常\n      培训项目:基本安全   签发机关：培训中心\n";
    for (const auto& c : cases) {
        Workdir dir;
        writeRegister(dir);
        // The listing is asked for in the same run, so it shows the certificate as held in memory.
        const RunResult r = dir.run(certInput("2\nC002\n" + c.typed + "1\nC002\n"));
        EXPECT_EQ(choiceOutput(r.out, kCertMenu), c.prompts + "  证书添加成功。\n") << c.typed;
        const std::string shown = certScreen("姓名：李四   职务：大副   证书 2 本", rowT1 + c.row);
        EXPECT_EQ(choiceOutput(r.out, kCertMenu, 2), shown);
        // The old content must come back byte for byte with the new line at its end.
        EXPECT_EQ(dir.read("cert.txt"), certFile() + c.line);
        EXPECT_EQ(dir.read("crew.txt"), kCrewFile);
        // Only the directory is handed over here, so the same screen has to come from the saved
        // files.
        EXPECT_EQ(listedCerts(dir, "C002"), shown);
    }
}

TEST(CertAdd, HealthCertificatesOfAtMost730DaysAreAccepted) {
    // Both spans are exactly 730 days. From 2024-01-01 to 2025-12-31 there are 366 + 364, and from
    // 2024-03-01 to 2026-03-01 there are 365 + 365, as the leap day lies before the start. The
    // limit counts days, not calendar years: 2024-01-01 to 2026-01-01 is 731 and is refused in the
    // next test.
    for (const char* span : {"2024-01-01\n2025-12-31\n", "2024-03-01\n2026-03-01\n"}) {
        Workdir dir;
        writeRegister(dir);
        const RunResult r =
            dir.run(certInput("2\nC001\n2\nN\n\n" + std::string(span) + "局\n院\n合格\n"));
        EXPECT_EQ(after(choiceOutput(r.out, kCertMenu), "体检结论（合格/不合格）："),
                  "  证书添加成功。\n")
            << span;
    }
}

// An unknown crew member, a bad kind and a number already in use stop the dialogue at once. The
// other refusals come after the last prompt, and where two answers are bad the case fixes which
// one is reported: a bad date before an empty number, an empty institution before a failed
// conclusion.
TEST(CertAdd, RefusalsInTheirOrderChangeNothing) {
    const std::string kindRefused = kAddHead + "  类别输入有误。\n";
    const struct {
        std::string typed;
        std::string shown;
    } cases[] = {
        {"X9\n", titleBlock("新增证书") + "船员工号：  未找到该船员。\n"},
        {"c001\n", titleBlock("新增证书") + "船员工号：  未找到该船员。\n"},
        {"C001\n4\n", kindRefused},
        {"C001\n0\n", kindRefused},
        {"C001\nx\n", kindRefused},
        // Held by a certificate of another crew member.
        {"C002\n2\nH001\n", kAddHead + "证书编号：  该证书编号已存在！\n"},
        {"C001\n2\n\n\n2024-01-01\n2024-06-01\n局\n院\n合格\n",
         kAddHealth + "  证书编号不能为空\n"},
        // The date texts are read before the certificate is checked.
        {"C001\n2\n\n\n2024/01/01\n2024-06-01\n局\n院\n合格\n",
         kAddHealth + "  日期格式错误，应为 YYYY-MM-DD。\n"},
        {"C001\n2\nN\n\n2024/01/01\n2024-06-01\n局\n院\n合格\n",
         kAddHealth + "  日期格式错误，应为 YYYY-MM-DD。\n"},
        {"C001\n2\nN\n\n2024-01-01\n2024-01-01\n局\n院\n合格\n",
         kAddHealth + "  到期日期必须晚于发证日期\n"},
        {"C001\n2\nN\n\n2024-01-01\n2024-06-01\n局\n\n不合格\n",
         kAddHealth + "  体检机构不能为空\n"},
        {"C001\n2\nN\n\n2024-01-01\n2024-06-01\n局\n院\n不合格\n",
         kAddHealth + "  健康证体检结论必须为“合格”\n"},
        {"C001\n2\nN\n\n2024-01-01\n2026-01-01\n局\n院\n合格\n",
         kAddHealth + "  健康证有效期不能超过 2 年\n"},
        {"C001\n1\nN\n\n2024-01-01\n2029-01-01\n局\n三副\n\n",
         kAddCompetency + "  适用船型不能为空\n"},
        {"C001\n3\nN\n\n2024-01-01\n2029-01-01\n局\n\n", kAddTraining + "  培训项目不能为空\n"},
        {"C001\n3\nN\n\n2024-01-01\n2029-01-01\n某\t局\n消防\n",
         kAddTraining + "  输入内容不能包含制表符。\n"},
    };
    for (const auto& c : cases) {
        Workdir dir;
        writeRegister(dir);
        const ino_t before = inodeOf(dir, "cert.txt");
        const RunResult r = dir.run(certInput("2\n" + c.typed + "0\n0\n"));
        EXPECT_EQ(choiceOutput(r.out, kCertMenu), c.shown) << c.typed;
        // The same inode means the refusal did not even rewrite the file with equal content.
        EXPECT_EQ(inodeOf(dir, "cert.txt"), before) << c.typed;
        EXPECT_EQ(dir.read("cert.txt"), certFile());
    }
    // Nothing was added in memory either.
    Workdir dir;
    writeRegister(dir);
    // One refusal is followed by a listing in the same run, because the file alone would not show
    // a certificate left behind in memory.
    const RunResult r =
        dir.run(certInput("2\nC001\n3\nN\n\n2024-01-01\n2029-01-01\n某\t局\n消防\n1\nC001\n"));
    EXPECT_EQ(choiceOutput(r.out, kCertMenu, 2), screenC001());
}

TEST(CertAdd, FailedSaveIsReportedAndTheCertificateStaysInMemory) {
    Workdir dir;
    writeRegister(dir);
    dir.remove("cert.txt");  // no certificates
    dir.makeDir(kLockFile);  // no lock can be had, so no save can be made
    // 40 days falls between 31 and 90, hence the reminder state in the row below.
    const std::string expiry = dayFromToday(40);
    const RunResult r = dir.run(
        certInput("2\nC001\n1\nN-1\n\n2020-01-01\n" + expiry + "\n局\n船长\n远洋\n1\nC001\n"));
    // The failure is reported after the certificate has joined the list in memory, so the listing
    // that follows counts 1 although nothing was saved.
    EXPECT_EQ(choiceOutput(r.out, kCertMenu), kAddCompetency + "  保存失败。\n");
    EXPECT_EQ(
        choiceOutput(r.out, kCertMenu, 2),
        certScreen("姓名：张伟   职务：船长   证书 1 本",
                   "N-1           C001    适任证书      2020-01-01  " + expiry +
                       "  40    提醒(90天内)\n      职务:船长  适用船型:远洋   签发机关：局\n"));
    EXPECT_EQ(dir.read("crew.txt"), kCrewFile);
}

TEST(CertEdit, EnterAloneAsksTheKindsOwnFieldsAndKeepsEverything) {
    const struct {
        std::string certNo;
        std::string prompts;
    } cases[] = {
        {"H001", editPromptsH001()},
        {"C-1", kEditHead + "  （直接回车表示保持原值）\n证书名称[船长证]: 签发机关[海事局]: " +
                    "发证日期[2020-01-01]: 到期日期[" + dayFromToday(-3) +
                    "]: 职务[船长]: 适用船型[远洋]: "},
        {"T-1", kEditHead + "  （直接回车表示保持原值）\n证书名称[培训]: 签发机关[培训中心]: " +
                    "发证日期[2020-01-01]: 到期日期[" + dayFromToday(91) +
                    "]: 培训项目[基本安全]: "},
    };
    for (const auto& c : cases) {
        Workdir dir;
        writeRegister(dir);
        const ino_t before = inodeOf(dir, "cert.txt");
        // The first line break ends the number and six empty answers follow. T-1 has five prompts,
        // so its sixth empty line goes to the menu as a choice; the check looks at the first
        // choice alone and is not affected.
        const RunResult r = dir.run(certInput("3\n" + c.certNo + "\n\n\n\n\n\n\n"));
        EXPECT_EQ(choiceOutput(r.out, kCertMenu), c.prompts + "  修改已保存。\n") << c.certNo;
        // An edit that changes nothing is saved all the same: the file is replaced by one with
        // equal content.
        EXPECT_NE(inodeOf(dir, "cert.txt"), before) << c.certNo;
        EXPECT_EQ(dir.read("cert.txt"), certFile());
    }
}

TEST(CertEdit, NewValuesAndNewDatesAreSaved) {
    Workdir dir;
    writeRegister(dir);
    const std::string issue = dayFromToday(-300);
    const std::string expiry = dayFromToday(30);
    const RunResult r = dir.run(
        certInput("3\nH001\n健康证明\n新局\n" + issue + "\n" + expiry + "\n新医院\n\n1\nC001\n"));
    EXPECT_EQ(choiceOutput(r.out, kCertMenu), editPromptsH001() + "  修改已保存。\n");
    // The new name does not appear here, as the listing shows the kind's label; the check of the
    // file below covers it. With 30 days left the certificate is still urgent.
    const std::string shown = certScreen(
        "姓名：张伟   职务：船长   证书 2 本",
        "H001          C001    健康证        " + issue + "  " + expiry +
            "  30    紧急(30天内)\n      体检机构:新医院  结论:合格   签发机关：新局\n" + rowC1());
    EXPECT_EQ(choiceOutput(r.out, kCertMenu, 2), shown);
    EXPECT_EQ(dir.read("cert.txt"),
              certLine("H001", "C001", 2, "健康证明", issue, expiry, "新局", "新医院", "合格") +
                  lineC1() + lineT1());
    EXPECT_EQ(listedCerts(dir, "C001"), shown);
    // A save that succeeds leaves a journal, which the refused edits in the next test must not do.
    EXPECT_TRUE(dir.exists("journal.txt"));
}

// Typed dates are held to a stricter form than those read from spreadsheets, where one-digit
// months and slashes are accepted. An empty date keeps the old one, so in the cases with one empty
// answer the other date alone causes the refusal.
TEST(CertEdit, ADateThatDoesNotParseIsRefusedAndNothingChanges) {
    const std::string goodIssue = dayFromToday(-300);
    const std::string goodExpiry = dayFromToday(30);
    const struct {
        std::string issue;
        std::string expiry;
    } cases[] = {
        {"", "2027-1-4"},  // not zero-padded
        {"", "2024-02-30"},   {"", "2024/01/01"},         {"2024-13-01", ""},
        {"昨天", goodExpiry}, {goodIssue, "2024-02-30x"}, {"1899-12-31", goodExpiry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.issue + " " + c.expiry);
        Workdir dir;
        writeRegister(dir);
        const ino_t before = inodeOf(dir, "cert.txt");
        // The other answers are new too: none of them may be taken.
        const RunResult r = dir.run(certInput("3\nH001\n健康证明\n新局\n" + c.issue + "\n" +
                                              c.expiry + "\n新医院\n\n1\nC001\n"));
        // The message comes after the last prompt, not straight after the bad date.
        EXPECT_EQ(choiceOutput(r.out, kCertMenu),
                  editPromptsH001() + "  日期格式错误，应为 YYYY-MM-DD。\n");
        // The name, issuer and institution typed along with the bad date must not show up in
        // memory either.
        EXPECT_EQ(choiceOutput(r.out, kCertMenu, 2), screenC001());
        EXPECT_EQ(inodeOf(dir, "cert.txt"), before);
        EXPECT_EQ(dir.read("cert.txt"), certFile());
        EXPECT_EQ(dir.read("crew.txt"), kCrewFile);
        EXPECT_FALSE(dir.exists("journal.txt"));
    }
}

TEST(CertEdit, FailedValidationLeavesEveryFieldAsItWas) {
    const struct {
        // Each case breaks one rule. The first expires a day before its issue; the second keeps
        // the old issue date and so spans 450 days, within the limit, leaving the conclusion at
        // fault; the third spans 1096 days.
        std::string typed;  // name, issuer, issue, expiry, institution, conclusion
        std::string reason;
    } cases[] = {
        {"新名\n新局\n2020-01-01\n2019-12-31\n新院\n\n", "到期日期必须晚于发证日期"},
        {"新名\n新局\n\n" + dayFromToday(100) + "\n新院\n不合格\n", "健康证体检结论必须为“合格”"},
        {"新名\n\n2020-01-01\n2023-01-01\n\n\n", "健康证有效期不能超过 2 年"},
    };
    for (const auto& c : cases) {
        Workdir dir;
        writeRegister(dir);
        const ino_t before = inodeOf(dir, "cert.txt");
        // The failed edit, the listing, then the same certificate edited again with Enter alone:
        // its prompts show the values it still holds.
        const RunResult r = dir.run(certInput("3\nH001\n" + c.typed + "1\nC001\n"));
        EXPECT_EQ(choiceOutput(r.out, kCertMenu),
                  editPromptsH001() + "  修改未生效：" + c.reason + "\n")
            << c.typed;
        // The listing does not show the certificate's name, so the second run below checks that
        // through the prompts.
        EXPECT_EQ(choiceOutput(r.out, kCertMenu, 2), screenC001()) << c.typed;
        EXPECT_EQ(inodeOf(dir, "cert.txt"), before) << c.typed;
        EXPECT_EQ(dir.read("cert.txt"), certFile());

        // Six empty answers keep what is held, so the save that follows would write out a value
        // wrongly left over from the refused edit.
        const RunResult again = dir.run(certInput("3\nH001\n" + c.typed + "3\nH001\n\n\n\n\n\n\n"));
        EXPECT_EQ(choiceOutput(again.out, kCertMenu, 2), editPromptsH001() + "  修改已保存。\n")
            << c.typed;
        // The second edit really saves, and the file must still equal the original content.
        EXPECT_EQ(dir.read("cert.txt"), certFile());
    }
}

TEST(CertEdit, UnknownNumberAndTabsChangeNothing) {
    const struct {
        // Numbers are matched with their case, so h001 is not H001, and an empty number is looked
        // up like another and not found. The tab sits in the fifth answer and is reported after
        // the sixth prompt.
        std::string typed;
        std::string shown;
    } cases[] = {
        {"h001\n", kEditHead + "  未找到该证书。\n"},
        {"\n", kEditHead + "  未找到该证书。\n"},
        {"H001\n\n\n\n\n某\t医院\n\n", editPromptsH001() + "  输入内容不能包含制表符。\n"},
    };
    for (const auto& c : cases) {
        Workdir dir;
        writeRegister(dir);
        const ino_t before = inodeOf(dir, "cert.txt");
        const RunResult r = dir.run(certInput("3\n" + c.typed + "1\nC001\n"));
        EXPECT_EQ(choiceOutput(r.out, kCertMenu), c.shown) << c.typed;
        EXPECT_EQ(choiceOutput(r.out, kCertMenu, 2), screenC001()) << c.typed;
        EXPECT_EQ(inodeOf(dir, "cert.txt"), before) << c.typed;
    }
}

TEST(CertEdit, FailedSaveIsReportedAndTheChangeStaysInMemory) {
    Workdir dir;
    writeRegister(dir);
    dir.makeDir(kLockFile);  // no lock can be had, so no save can be made
    // Five empty answers lead to the last prompt. The value typed there is not among those the add
    // prompt suggests, and it is taken as it stands.
    const RunResult r = dir.run(certInput("3\nC-1\n\n\n\n\n\n近海\n1\nC001\n"));
    EXPECT_EQ(after(choiceOutput(r.out, kCertMenu), "适用船型[远洋]: "), "  保存失败。\n");
    EXPECT_NE(
        choiceOutput(r.out, kCertMenu, 2).find("职务:船长  适用船型:近海   签发机关：海事局\n"),
        std::string::npos);
    // Memory and disk differ from here on: the listing shows the new value, the file the old one.
    EXPECT_EQ(dir.read("cert.txt"), certFile());
}

TEST(CertDelete, ConfirmedDeletionKeepsTheOthersInOrder) {
    Workdir dir;
    writeRegister(dir);
    // The prompt offers y/n, but the Chinese word for yes confirms too. H001 is the first line of
    // the file, so both remaining lines have to move up unchanged.
    const RunResult r = dir.run(certInput("4\nH001\n是\n1\nC001\n"));
    EXPECT_EQ(choiceOutput(r.out, kCertMenu),
              titleBlock("删除证书") + "证书编号：确定删除该证书吗？(y/n)：  删除成功。\n");
    const std::string shown = certScreen("姓名：张伟   职务：船长   证书 1 本", rowC1());
    EXPECT_EQ(choiceOutput(r.out, kCertMenu, 2), shown);
    EXPECT_EQ(dir.read("cert.txt"), lineC1() + lineT1());
    EXPECT_EQ(listedCerts(dir, "C001"), shown);
}

TEST(CertDelete, UnconfirmedOrUnknownChangesNothing) {
    const struct {
        std::string typed;
        std::string shown;
    } cases[] = {
        {"H001\nn\n", "确定删除该证书吗？(y/n)：  已取消。\n"},
        {"H001\n\n", "确定删除该证书吗？(y/n)：  已取消。\n"},
        {"H002\n", "  未找到该证书。\n"},
    };
    for (const auto& c : cases) {
        Workdir dir;
        writeRegister(dir);
        const ino_t before = inodeOf(dir, "cert.txt");
        const RunResult r = dir.run(certInput("4\n" + c.typed));
        EXPECT_EQ(choiceOutput(r.out, kCertMenu), titleBlock("删除证书") + "证书编号：" + c.shown)
            << c.typed;
        // A cancelled deletion must not touch the file at all; the listing afterwards confirms
        // both certificates of C001 are there.
        EXPECT_EQ(inodeOf(dir, "cert.txt"), before) << c.typed;
        EXPECT_EQ(listedCerts(dir, "C001"), screenC001());
    }
}

TEST(CertDelete, FailedSaveIsReportedAndTheRemovalStands) {
    Workdir dir;
    writeRegister(dir);
    dir.makeDir(kLockFile);  // no lock can be had, so no save can be made
    const RunResult r = dir.run(certInput("4\nC-1\ny\n1\nC001\n"));
    // The certificate leaves the list in memory before the save is tried and is not put back when
    // that fails.
    EXPECT_EQ(after(choiceOutput(r.out, kCertMenu), "(y/n)："), "  保存失败。\n");
    EXPECT_EQ(choiceOutput(r.out, kCertMenu, 2),
              certScreen("姓名：张伟   职务：船长   证书 1 本", rowH001()));
    // C-1 is gone from the listing above but still in the file, so a later run would read it
    // again.
    EXPECT_EQ(dir.read("cert.txt"), certFile());
}
