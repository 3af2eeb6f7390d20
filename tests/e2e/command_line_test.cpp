/*
 * Runs the program with command-line arguments and checks its exit status, standard output,
 * standard error and the files it leaves. Where a command and a menu give the same result, the
 * test runs both over the same register and compares their bytes, so the two cannot drift apart.
 * The statuses checked here are 0 for success with nothing to point out, 1 for a failure, 2 for
 * wrong arguments, and 3 when due lists certificates or meets lines it cannot read. Data problems
 * are reported on standard output, wrong arguments on standard error.
 */
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "alert_register.h"
#include "harness.h"
#include "platform/files.h"
#include "report_support.h"

namespace {

// The program run with arguments and nothing on standard input, its standard error apart.
RunResult command(const Workdir& dir, const std::vector<std::string>& args) {
    RunOptions options;
    options.args = args;
    options.separateErr = true;
    return dir.run("", options);
}

// Compared whole: it must follow the reason for every wrong call and open the --help text, so a
// change to any command's syntax has to be made here too.
const std::string kUsage =
    "用法：brevinor [init [--demo] | due [天数] | report crew|certs|alerts|summary | history "
    "[编号] | "
    "history --by 账号 | restore 编号 | import [--check] crew|certs 文件 | "
    "export crew|certs 文件 | db init | db import | db export 目录 | --help | --version]\n";
const std::string kCannotLoad = "无法打开船员档案 crew.txt，程序退出。\n";

// Each row must bring its own line end. The count in the last line comes from the number of rows,
// so a case only has to list the rows it expects.
std::string table(const std::vector<std::string>& rows) {
    std::string text = kHeader;
    for (const std::string& row : rows) text += row;
    return text + kRule + "  共 " + std::to_string(rows.size()) + " 条记录。\n";
}

// What the alert menu's choice showed below its title block.
std::string alertScreenTable(const Workdir& dir, int choice, const std::string& title) {
    // After the login, 3 opens the alert menu and the two zeros leave it and then the program.
    const RunResult r =
        dir.run(std::string(kAdminLogin) + "3\n" + std::to_string(choice) + "\n0\n0\n");
    EXPECT_EQ(r.status, 0);
    // The menu is drawn again after the choice, so the title block of that second drawing marks
    // where the table ends.
    const std::string screen = before(after(r.out, kAlertMenu), titleBlock("证书到期预警"));
    EXPECT_TRUE(screen.starts_with(titleBlock(title))) << screen;
    return after(screen, titleBlock(title));
}

}  // namespace

TEST(DueCommand, ListsExpiredAndDueInTheAlertOrder) {
    // days is the number the title must show; it is kept apart from args because a plain due has
    // to show the default, 30.
    struct Case {
        std::vector<std::string> args;
        const char* days;
        std::vector<std::string> rows;
    };
    // Ties: A004 stays behind H001 (both -1), T003 is carried ahead of A001 (both 30).
    const Case cases[] = {
        {{"due", "0"}, "0", {A002, T002, H001, A004, H002}},
        {{"due", "30"}, "30", {A002, T002, H001, A004, H002, T003, A001}},
        {{"due"}, "30", {A002, T002, H001, A004, H002, T003, A001}},
        {{"due", "90"}, "90", {A002, T002, H001, A004, H002, T003, A001, H003, A003}},
    };
    Workdir dir;
    writeAlertRegister(dir);
    // No login: the accounts are not read.
    dir.remove("user.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const RunResult r = command(dir, c.args);
        // Status 3 tells a calling script that something was listed, without its having to read
        // the table.
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, titleBlock(std::string("已过期及 ") + c.days + " 天内到期的证书") +
                             table(c.rows));
        EXPECT_EQ(r.err, "");
    }
    // Only crew.txt and cert.txt remain: due must leave no file of its own behind.
    EXPECT_EQ(dir.files().size(), 2u);
}

TEST(DueCommand, SameBytesAsTheAlertScreenOverTheSameCertificates) {
    // Every certificate lies within 3650 days, so due 3650 lists what choice 4 lists.
    Workdir all;
    writeAlertRegister(all);
    // The two titles differ, so each is cut off and only the tables are compared.
    const RunResult due = command(all, {"due", "3650"});
    EXPECT_EQ(due.status, 3);
    EXPECT_EQ(after(due.out, titleBlock("已过期及 3650 天内到期的证书")),
              alertScreenTable(all, 4, "全部证书（按剩余天数升序）"));

    // Nothing has expired, so due 30 lists what choice 2 lists; ties at 5 and at 30 days.
    Workdir unexpired;
    // The accounts are needed here because the alert screen, unlike due, asks for a login.
    unexpired.write("user.txt", standardUsers());
    unexpired.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01") +
                                    crewLine("C002", "船员乙", "女", "1990-06-01", "大副", ""));
    // Two certificates at 30 days and two at 5 test the order of ties, the one at 0 days counts as
    // due, and T1 at 31 days must be left out of both lists, which leaves five rows.
    unexpired.write(
        "cert.txt",
        certLine("A1", "C001", 1, "适任", "2020-01-01", dayFromToday(30), "局", "船长", "远洋") +
            certLine("H1", "C001", 2, "健康证", "2020-01-01", dayFromToday(5), "局", "医院",
                     "合格") +
            certLine("T1", "C002", 3, "培训", "2020-01-01", dayFromToday(31), "局", "消防", "") +
            certLine("H2", "C002", 2, "健康证", "2020-01-01", dayFromToday(0), "局", "医院",
                     "合格") +
            certLine("A2", "C002", 1, "适任", "2020-01-01", dayFromToday(30), "局", "大副",
                     "沿海") +
            certLine("T2", "C002", 3, "培训", "2020-01-01", dayFromToday(5), "局", "消防", ""));
    const RunResult due30 = command(unexpired, {"due", "30"});
    EXPECT_EQ(due30.status, 3);
    const std::string screen = alertScreenTable(unexpired, 2, "30 天内到期的证书");
    // Fixes the size of the table, so that the comparison below cannot pass on two outputs that
    // are both empty or cut short.
    EXPECT_EQ(countOf(screen, "\n"), 9);  // header, rule, five rows, rule, count
    EXPECT_EQ(after(due30.out, titleBlock("已过期及 30 天内到期的证书")), screen);
}

TEST(DueCommand, NothingToListAndRegisterThatCannotBeRead) {
    // The only certificate has 31 days left: the default of 30 passes over it and ends with status
    // 0, while due 31 lists it and ends with status 3.
    Workdir dir;
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01"));
    dir.write("cert.txt",
              certLine("T1", "C001", 3, "培训", "2020-01-01", dayFromToday(31), "局", "消防", ""));
    RunResult r = command(dir, {"due"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, titleBlock("已过期及 30 天内到期的证书") + "  没有符合条件的证书。\n");
    r = command(dir, {"due", "31"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("  共 1 条记录。\n"), std::string::npos);

    // A certificate file that is there but cannot be read, then no crew file at all.
    dir.remove("cert.txt");
    // A directory under the file's name cannot be read as a file by any account, whereas
    // permissions would not stop a run as root.
    dir.makeDir("cert.txt");
    r = command(dir, {"due"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "无法读取证书文件 cert.txt，程序退出。\n");
    // cert.txt is still a directory at this point, so the message also shows that a missing crew
    // file is reported ahead of an unreadable certificate file.
    dir.remove("crew.txt");
    r = command(dir, {"due", "90"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kCannotLoad);
    EXPECT_EQ(r.err, "");
}

// The commands name the lines that make no record by their numbers in the file, blank lines
// counted and passed over: the first five, then how many in all. The menus keep their count.
TEST(DueCommand, UnreadableLinesNamedByTheirNumbers) {
    // The certificate has 300 days left, so due finds nothing to list and the notices are the only
    // thing that can change its output and status.
    const std::string good = crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "1");
    const std::string cert =
        certLine("T1", "C001", 3, "培训", "2020-01-01", dayFromToday(300), "局", "消防", "");
    // Each line has two fields, too few for a crew member or a certificate, and ends in CRLF.
    const auto bad = [](int count) {
        std::string lines;
        for (int i = 0; i < count; ++i) lines += "X" + std::to_string(i) + "\t坏行\r\n";
        return lines;
    };
    const std::string notice = "无法读取，保存时将移至 ";
    const struct {
        const char* name;
        std::string crew;
        std::string certs;
        std::string out;
    } cases[] = {
        {"two lines, after a blank one", good + "\n" + bad(2), cert,
         "  注意：crew.txt 第 3、4 行" + notice + "crew.txt.rejected。\n"},
        {"five", bad(5) + good, cert,
         "  注意：crew.txt 第 1、2、3、4、5 行" + notice + "crew.txt.rejected。\n"},
        {"nine, and a last line without its end", good + bad(8) + "X9", cert + bad(1),
         "  注意：crew.txt 第 2、3、4、5、6 行等 9 行" + notice + "crew.txt.rejected。\n" +
             "  注意：cert.txt 第 2 行" + notice + "cert.txt.rejected。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workdir dir;
        dir.write("user.txt", standardUsers());
        // A deletion for restore to undo, made while the files were whole.
        dir.write("crew.txt", good + crewLine("C002", "船员乙", "男", "1985-04-12", "水手", "2"));
        dir.write("cert.txt", cert);
        // In the crew menu 5 deletes, and y confirms it. This has to come before the bad lines are
        // written, because a save would move them to the rejected file and the commands below
        // would have nothing to report.
        ASSERT_EQ(dir.run(std::string(kAdminLogin) + "1\n5\nC002\ny\n").status, 0);
        dir.write("crew.txt", c.crew);
        dir.write("cert.txt", c.certs);
        const RunResult r = command(dir, {"due"});
        EXPECT_EQ(r.out,
                  c.out + titleBlock("已过期及 30 天内到期的证书") + "  没有符合条件的证书。\n");
        // No certificate is listed, yet the status is 3 and not 0: a script must not take a
        // register with unreadable lines for one with nothing due.
        EXPECT_EQ(r.status, 3);
        // restore names them the same way, after its login.
        RunOptions options;
        // C002 is in none of the crew files written above, so restore can only bring it back from
        // what the deletion recorded.
        options.args = {"restore", "C002"};
        const RunResult restore = dir.run(kAdminLogin, options);
        EXPECT_TRUE(restore.out.starts_with("账号：密码：" + c.out)) << restore.out;
        EXPECT_EQ(restore.status, 0);
    }
    // The menus count them, as before.
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", good + bad(2));
    dir.write("cert.txt", cert);
    // The same bad lines as in the first case, but the menu gives only their number, 2, and not
    // where they stand.
    const RunResult menu = dir.run(std::string(kAdminLogin) + "\n0\n");
    EXPECT_NE(menu.out.find("  注意：crew.txt 中有 2 行" + notice + "crew.txt.rejected。\n"),
              std::string::npos)
        << menu.out;
}

TEST(DueCommand, ReadsBothFilesOfOneSaveBesideARunThatSaves) {
    if (testingWindowsProgram()) GTEST_SKIP() << "the test holds the lock through POSIX calls";
    Workdir dir;
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01"));
    dir.write("cert.txt", certLine("H1", "C001", 2, "健康证", "2020-01-01", dayFromToday(5), "局",
                                   "医院", "合格"));
    // Another run in the middle of its save: the new crew file is in place, the certificate
    // file that goes with it not yet.
    FileLock saving;
    // Taken before crew.txt is replaced, as a saving run would do, so that due cannot start
    // between the two writes without meeting the lock.
    ASSERT_TRUE(saving.lock(dir.path + "/" + kLockFile, true, 0));
    dir.write("crew.txt", crewLine("C002", "船员乙", "女", "1990-06-01", "大副", "139-02"));
    RunOptions options;
    options.args = {"due"};
    // Started without waiting for its end: due has to be held up by the lock while this test goes
    // on to finish the save.
    RunningProgram due = dir.start("", options);
    // Half a second, time for a run that ignored the lock to read the new crew file with the old
    // certificate file and so fail the checks below.
    const timespec whileTheSaveGoesOn = {0, 500000000};
    nanosleep(&whileTheSaveGoesOn, nullptr);
    // Written before the lock is released; the other way round, due could still read the old
    // certificates.
    dir.write("cert.txt", certLine("H2", "C002", 2, "健康证", "2020-01-01", dayFromToday(5), "局",
                                   "医院", "合格"));
    saving.unlock();

    const RunResult r = due.wait();
    EXPECT_EQ(r.status, 3);
    // C002 with H2 is the new pair. H1 belongs to C001, who is no longer in crew.txt, so a mixed
    // read could not give this row.
    EXPECT_NE(r.out.find("\nC002    船员乙    H2  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  共 1 条记录。\n"), std::string::npos);
}

TEST(ReportCommand, WritesTheExportMenusFileAndPrintsItsName) {
    const struct {
        const char* name;
        int choice;
        const char* prefix;
    } reports[] = {
        {"crew", 1, "船员台账"},
        {"certs", 2, "证书清单"},
        {"alerts", 3, "到期预警名单"},
        {"summary", 4, "统计汇总"},
    };
    for (const auto& report : reports) {
        SCOPED_TRACE(report.name);
        // Menu and command each get a directory of their own with the same register, so each
        // report is found by its prefix without the other beside it.
        Workdir viaMenu;
        writeSmallRegister(viaMenu);
        exportOnce(viaMenu, report.choice);
        const WrittenReport expected = writtenReport(viaMenu, report.prefix);

        Workdir viaCommand;
        writeSmallRegister(viaCommand);
        const RunResult r = command(viaCommand, {"report", report.name});
        EXPECT_EQ(r.status, 0);
        const WrittenReport written = writtenReport(viaCommand, report.prefix);
        // The file name is all that is printed, so a script can take the output as it stands.
        EXPECT_EQ(r.out, written.name + "\n");
        EXPECT_EQ(r.err, "");
        // The two runs may fall in different seconds, so the export time is masked before the
        // contents are compared.
        EXPECT_EQ(maskExportTime(written.content), maskExportTime(expected.content));
        // Shows that the report has real content in CRLF lines; two empty files would also be
        // equal.
        EXPECT_GT(countOf(written.content, "\r\n"), 3);
    }
}

TEST(ReportCommand, FailuresEndWithStatusOne) {
    Workdir dir;
    writeSmallRegister(dir);
    // Every name the report could take while the program runs is a directory.
    for (int s = -2; s <= 60; ++s) dir.makeDir("证书清单_" + stampIn(s) + ".txt");
    RunResult r = command(dir, {"report", "certs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "  导出失败。\n");
    // The 63 directories made above carry the same prefix, so this expects a count of written
    // files alone.
    EXPECT_EQ(reportFileCount(dir, "证书清单"), 0);

    dir.remove("crew.txt");
    r = command(dir, {"report", "crew"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kCannotLoad);
    EXPECT_EQ(reportFileCount(dir, "船员台账"), 0);
}

TEST(CommandLine, WrongArgumentsSayWhyThenGiveTheUsageAndStatusTwo) {
    const std::string kReports = "（可选 crew、certs、alerts、summary）。";
    // Each group pairs missing, unknown and surplus arguments with the exact reason. 3651 is the
    // first number of days past the range, and Crew shows that names are matched by case. An empty
    // argument counts as a wrong number for due, but as a missing one after --by and db export.
    // Only import knows --check; export takes it for the name of a table.
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } wrong[] = {
        {{"due", "5000"}, "天数应为 0 到 3650 的整数，不是 5000。"},
        {{"due", "-1"}, "天数应为 0 到 3650 的整数，不是 -1。"},
        {{"due", "3651"}, "天数应为 0 到 3650 的整数，不是 3651。"},
        {{"due", "x"}, "天数应为 0 到 3650 的整数，不是 x。"},
        {{"due", "30x"}, "天数应为 0 到 3650 的整数，不是 30x。"},
        {{"due", ""}, "天数应为 0 到 3650 的整数，不是 。"},
        {{"due", "30", "1"}, "参数过多。"},
        {{"report"}, "缺少报表名称" + kReports},
        {{"report", "pdf"}, "没有名为 pdf 的报表" + kReports},
        {{"report", "Crew"}, "没有名为 Crew 的报表" + kReports},
        {{"report", "crew", "certs"}, "参数过多。"},
        {{"init", "--demos"}, "未知选项 --demos（可选 --demo）。"},
        {{"init", "demo"}, "未知选项 demo（可选 --demo）。"},
        {{"init", "--demo", "x"}, "参数过多。"},
        {{"--help", "x"}, "参数过多。"},
        {{"--version", "1"}, "参数过多。"},
        {{"history", "C001", "x"}, "参数过多。"},
        {{"history", "--by"}, "--by 之后缺少账号。"},
        {{"history", "--by", ""}, "--by 之后缺少账号。"},
        {{"history", "--by", "admin", "C001"}, "参数过多。"},
        {{"restore"}, "缺少要恢复的工号或证书编号。"},
        {{"restore", "C001", "C002"}, "参数过多。"},
        {{"import"}, "缺少表名（可选 crew、certs）。"},
        {{"import", "--check"}, "缺少表名（可选 crew、certs）。"},
        {{"import", "ships", "a.csv"}, "没有名为 ships 的表（可选 crew、certs）。"},
        {{"import", "crew"}, "缺少文件名。"},
        {{"import", "crew", "a.csv", "--check"}, "参数过多。"},  // the option comes first
        {{"import", "--check", "crew", "a.csv", "b.csv"}, "参数过多。"},
        {{"export", "alerts", "a.csv"}, "没有名为 alerts 的表（可选 crew、certs）。"},
        {{"export", "--check", "crew"}, "没有名为 --check 的表（可选 crew、certs）。"},
        {{"export", "certs"}, "缺少文件名。"},
        {{"export", "crew", "a.csv", "b.csv"}, "参数过多。"},
        {{"db"}, "缺少数据库命令（可选 init、import、export）。"},
        {{"db", "create"}, "没有名为 create 的数据库命令（可选 init、import、export）。"},
        {{"db", "init", "x"}, "参数过多。"},
        {{"db", "import", "crew"}, "参数过多。"},
        {{"db", "export"}, "缺少目录名。"},
        {{"db", "export", ""}, "缺少目录名。"},
        {{"db", "export", "out", "x"}, "参数过多。"},
        {{"-h"}, "未知命令 -h。"},
        {{"list"}, "未知命令 list。"},
        {{"X"}, "未知命令 X。"},
        {{"due\x1b[2J"}, "未知命令 due?[2J。"},  // typed control bytes are not sent on
        {{""}, "未知命令 。"},
    };
    for (const auto& w : wrong) {
        // Brackets keep an empty argument visible in a failure message, as [].
        std::string shown;
        for (const std::string& arg : w.args) shown += "[" + arg + "]";
        SCOPED_TRACE(shown);
        Workdir dir;
        writeSmallRegister(dir);
        // Holds contents as well as names, so the comparison after the run also catches a file
        // rewritten in place.
        const auto filesBefore = dir.files();
        const RunResult r = command(dir, w.args);
        EXPECT_EQ(r.status, 2);
        // Standard output stays empty, so a script that captures it never takes the usage text for
        // data.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, w.reason + "\n" + kUsage);
        EXPECT_EQ(dir.files(), filesBefore);
    }
}

TEST(CommandLine, HelpAndVersionNeedNoData) {
    // Left empty on purpose: neither option may ask for a register, and the last check shows that
    // neither creates a file.
    Workdir dir;
    const RunResult version = command(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "brevinor 1.0\n");
    EXPECT_EQ(version.err, "");

    // Help that was asked for goes to standard output with status 0, while the same usage text
    // after a wrong call goes to standard error with status 2.
    const RunResult help = command(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with(kUsage)) << help.out;
    for (const char* line :
         {"  init [--demo]", "  due [天数]", "  report crew", "  report certs", "  report alerts",
          "  report summary", "  history [编号]", "  history --by 账号", "  restore 编号",
          "  import crew|certs 文件", "  import --check crew|certs 文件",
          "  export crew|certs 文件", "  db init", "  db import", "  db export 目录", "  --help",
          "  --version", "退出状态："}) {
        // The line break in front makes each entry match only at the start of a line, so the usage
        // text above, which holds many of the same words, cannot satisfy the search.
        EXPECT_NE(help.out.find(std::string("\n") + line), std::string::npos) << line;
    }
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(dir.files().empty());
}
