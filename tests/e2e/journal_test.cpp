// journal.txt: one line per changed record, written with the save it records; and the history
// command that reads it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "report_support.h"

namespace {

// The line carries its data line end, as a line in crew.txt does, so it must pass through lineOf
// before it can match a journal entry, where the record ends the line without it.
const std::string kC1 = crewLine("C1", "张伟", "男", "1985-04-12", "船长", "138");

// Cuts as many bytes as dataLineEnd() has off the end without looking at them, so the argument
// must be one complete data line.
std::string lineOf(const std::string& dataLine) {
    return dataLine.substr(0, dataLine.size() - dataLineEnd().size());
}

// C1 holds one certificate of each of the categories 1, 2 and 3, so deleting C1 must journal three
// certificates besides the crew member. T1's last field is empty, which makes its line end in a
// tab that the expected entries have to keep.
void writeRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", kC1);
    dir.write(
        "cert.txt",
        certLine("A1", "C1", 1, "船长证", "2020-01-01", "2030-01-01", "海事局", "船长", "远洋") +
            certLine("H1", "C1", 2, "健康证", "2024-01-01", "2027-01-01", "局", "医院", "合格") +
            certLine("T1", "C1", 3, "培训", "2024-01-01", "2029-01-01", "局", "消防", ""));
}

// The journal's lines, each time checked for its form and shown as "<time>".
std::vector<std::string> journalOf(const Workdir& dir) {
    std::vector<std::string> lines;
    const std::string text = dir.read("journal.txt");
    const std::string end = dataLineEnd();
    size_t start = 0;
    while (start < text.size()) {
        size_t stop = text.find(end, start);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_NE(stop, std::string::npos) << "a line without its end";
        // Without this, adding the end's size to npos would wrap round to a small start, and the
        // loop would read the text again without ever finishing.
        if (stop == std::string::npos) stop = text.size();
        std::string line = text.substr(start, stop - start);
        // The time takes 19 characters and the tab after it is the twentieth, so a line of 19 or
        // fewer cannot have the form.
        EXPECT_TRUE(line.size() > 19 && hasForm(line.substr(0, 20), "dddd-dd-dd dd:dd:dd\t"))
            << line;
        // Keeps the tab at index 19, so the result compares directly with entry(). The min stops
        // substr from throwing on a line shorter than a time, which the check above has already
        // reported.
        lines.push_back("<time>" + line.substr(std::min<size_t>(19, line.size())));
        start = stop + end.size();
    }
    return lines;
}

// An empty rest drops its tab too: entry("admin", "修改密码", "op", "") is "<time>\tadmin\t修改密码\top".
// A record whose last field is empty is not an empty rest and keeps its closing tab.
std::string entry(const std::string& account, const std::string& action, const std::string& key,
                  const std::string& rest) {
    return "<time>\t" + account + "\t" + action + "\t" + key + (rest.empty() ? "" : "\t" + rest);
}

}  // namespace

// Each role makes its changes in one session, and the whole journal is compared at the end, so an
// extra line or a wrong order fails as surely as a missing one.
TEST(Journal, EveryDialogueThatChangesDataWritesItsRecordsBeforeAndAfter) {
    for (const bool admin : {true, false}) {
        SCOPED_TRACE(admin ? "administrator" : "operator");
        Workdir dir;
        writeRegister(dir);
        const std::string login = admin ? kAdminLogin : kOperatorLogin;
        const std::string who = admin ? "admin" : "op";
        // A blank answer in an edit keeps the field: C9's edit sends three blanks, the new rank
        // and one more blank, so only the rank differs afterwards. The blank after B9 in the new
        // certificate leaves its name to the program, and the journal must show 健康证 there. The
        // input stops inside a menu, which still has to end the run with status 0.
        const std::string input = login +
                                  "1\n3\nC9\n新人\n男\n1990-01-02\n水手\n1\n"  // add crew member
                                  "4\nC9\n\n\n\n二副\n\n"                      // edit the rank
                                  "0\n2\n2\nC9\n2\nB9\n\n2024-01-01\n2025-06-30\n局\n医院\n合格\n"
                                  "3\nB9\n\n新局\n\n\n\n\n"  // edit the issuer
                                  "4\nB9\ny\n"               // delete the certificate
                                  "0\n1\n5\nC1\ny\n";        // delete C1 and its three
        const RunResult r = dir.run(input);
        ASSERT_EQ(r.status, 0);
        const std::string c9 = "C9\t新人\t男\t1990-01-02\t水手\t1";
        const std::string c9Edited = "C9\t新人\t男\t1990-01-02\t二副\t1";
        const std::string b9 = "B9\tC9\t2\t健康证\t2024-01-01\t2025-06-30\t局\t医院\t合格";
        const std::string b9Edited = "B9\tC9\t2\t健康证\t2024-01-01\t2025-06-30\t新局\t医院\t合格";
        // An edit carries the old record and then the new one, an addition or deletion just one.
        // B9's deletion shows 新局, the issuer from the edit before it, so the record is the one in
        // force at that moment. C1's own line comes first, then its certificates in the order of
        // cert.txt: A1, H1, T1.
        const std::vector<std::string> expected = {
            entry(who, "新增船员", "C9", c9),
            entry(who, "修改船员", "C9", c9 + "\t" + c9Edited),
            entry(who, "新增证书", "B9", b9),
            entry(who, "修改证书", "B9", b9 + "\t" + b9Edited),
            entry(who, "删除证书", "B9", b9Edited),
            entry(who, "删除船员", "C1", lineOf(kC1)),
            entry(who, "删除证书", "A1",
                  "A1\tC1\t1\t船长证\t2020-01-01\t2030-01-01\t海事局\t船长\t远洋"),
            entry(who, "删除证书", "H1",
                  "H1\tC1\t2\t健康证\t2024-01-01\t2027-01-01\t局\t医院\t合格"),
            entry(who, "删除证书", "T1", "T1\tC1\t3\t培训\t2024-01-01\t2029-01-01\t局\t消防\t"),
        };
        EXPECT_EQ(journalOf(dir), expected);
    }
}

TEST(Journal, AccountLinesNameTheAccountAndRoleButNoSecret) {
    Workdir dir;
    writeRegister(dir);
    // Adds the account clerk with role 1, then changes op's password. Both passwords contain the
    // word "secret", so one search of the journal covers them both.
    const RunResult r =
        dir.run(std::string(kAdminLogin) + "6\n1\nclerk\nclerk-secret\n1\n2\nop\nop-secret\n");
    ASSERT_NE(r.out.find("密码已修改"), std::string::npos) << r.out;
    // The new account is recorded as name and role, "clerk\t1". The password change has no record
    // after the key, so its line ends at "op".
    const std::vector<std::string> expected = {entry("admin", "新增账号", "clerk", "clerk\t1"),
                                               entry("admin", "修改密码", "op", "")};
    EXPECT_EQ(journalOf(dir), expected);
    // Searches the raw text, not the parsed lines, so the passwords and the start of a stored
    // token would be found wherever they stood.
    const std::string journal = dir.read("journal.txt");
    EXPECT_EQ(journal.find("secret"), std::string::npos);
    EXPECT_EQ(journal.find("$pbkdf2"), std::string::npos);
}

TEST(Journal, RefusedFailedOrAbandonedChangesWriteNothing) {
    // The first six cases are stopped in the dialogue: a number or account that exists, month 13,
    // an answer of n, an expiry (2023) before the issue date (2024). The last one answers every
    // question properly and runs under a file size limit of 100, so it is the save itself that
    // fails.
    const struct {
        std::string what;
        std::string input;
        RunOptions options;
    } cases[] = {
        {"duplicate staff number", "1\n3\nC1\n", {}},
        {"bad date", "1\n3\nC8\n甲\n男\n1990-13-40\n水手\n1\n", {}},
        {"deletion not confirmed", "1\n5\nC1\nn\n", {}},
        {"certificate number taken", "2\n2\nC1\n1\nA1\n", {}},
        {"invalid certificate", "2\n2\nC1\n3\nT9\n\n2024-01-01\n2023-01-01\n局\n消防\n", {}},
        {"account exists", "6\n1\nop\npw\n2\n", {}},
        {"save failed",
         "1\n3\nC8\n甲\n男\n1990-01-02\n水手\n1\n",
         {30, fileSizeLimit(100), "", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workdir dir;
        writeRegister(dir);
        const RunResult r = dir.run(std::string(kAdminLogin) + c.input, c.options);
        // A refused dialogue or a failed save is reported to the user and is not an error of the
        // run, so the exit status stays 0.
        EXPECT_EQ(r.status, 0);
        // The register is written without a journal, so the file's absence shows that the run did
        // not even create an empty one.
        EXPECT_FALSE(dir.exists("journal.txt"));
    }
}

TEST(Journal, AJournalThatCannotBeWrittenLeavesTheChangeSavedWithANotice) {
    Workdir dir;
    writeRegister(dir);
    // A directory under the journal's name makes opening it for writing fail for root as well,
    // whom permission bits would not stop.
    dir.makeDir("journal.txt");
    const RunResult r =
        dir.run(std::string(kAdminLogin) + "1\n3\nC9\n新人\n男\n1990-01-02\n水手\n1\n");
    EXPECT_NE(r.out.find("  新增成功，已保存到 crew.txt。\n  注意：变更记录暂未写入 "
                         "journal.txt，将在下次保存时补写。\n"),
              std::string::npos)
        << r.out;
    // The comparison covers the whole file: C9 is stored after C1 although its journal line could
    // not be written.
    EXPECT_EQ(dir.read("crew.txt"), kC1 + crewLine("C9", "新人", "男", "1990-01-02", "水手", "1"));
}

TEST(Journal, RunsSideBySideJournalEachSavedChangeOnceInTheOrderOfTheSaves) {
    // The two runs interleave differently each time, so the race is repeated; the Windows program
    // gets fewer rounds.
    for (int round = 0; round < (testingWindowsProgram() ? 3 : 10); ++round) {
        SCOPED_TRACE(round);
        Workdir dir;
        writeRegister(dir);
        const auto add = [](const std::string& id) {
            return std::string(kAdminLogin) + "1\n3\n" + id + "\n甲\n男\n1990-01-02\n水手\n1\n";
        };
        // Both programs are started before either is waited for, so that their saves can overlap.
        RunningProgram a = dir.start(add("N1"));
        RunningProgram b = dir.start(add("N2"));
        ASSERT_EQ(a.wait().status, 0);
        ASSERT_EQ(b.wait().status, 0);
        // Saves append to the crew file: its order is the order of the saves.
        const std::string crew = dir.read("crew.txt");
        // Either run may save first, so the expected order is read from crew.txt. If N2 stands
        // before N1 there, the journal must have N2's line first too.
        const bool n1First = crew.find("N1\t") < crew.find("N2\t");
        const std::string first = n1First ? "N1" : "N2";
        const std::string second = n1First ? "N2" : "N1";
        const std::vector<std::string> expected = {
            entry("admin", "新增船员", first, first + "\t甲\t男\t1990-01-02\t水手\t1"),
            entry("admin", "新增船员", second, second + "\t甲\t男\t1990-01-02\t水手\t1")};
        EXPECT_EQ(journalOf(dir), expected);
    }
}

TEST(History, ShowsEachChangeAsABlockWithWhatDiffers) {
    Workdir dir;
    writeRegister(dir);
    RunOptions history;
    history.args = {"history"};
    // A journal that does not exist and one that is empty give the same message.
    EXPECT_EQ(dir.run("", history).out, "  没有变更记录。\n");
    dir.write("journal.txt", "");
    EXPECT_EQ(dir.run("", history).out, "  没有变更记录。\n");

    const std::string end = dataLineEnd();
    // Seven lines make five blocks: the edit that changed nothing is left out, and so is the last
    // line, which has no line end and breaks off inside its record.
    dir.write("journal.txt",
              "2026-01-02 03:04:05\tadmin\t新增船员\tC9\tC9\t新人\t男\t1990-01-02\t水手\t1" + end +
                  "2026-01-02 03:04:06\top\t修改船员\tC9\tC9\t新人\t男\t1990-01-02\t水手\t1"
                  "\tC9\t新人\t男\t1990-01-02\t二副\t139" +
                  end +
                  "2026-01-02 03:04:07\top\t删除证书\tA1\tA1\tC1\t1\t船长证\t2020-01-01"
                  "\t2030-01-01\t海事局\t船长\t远洋" +
                  end +
                  // An edit saved with every field as it was: nothing to show.
                  "2026-01-02 03:04:07\top\t修改证书\tA1\tA1\tC1\t1\t船长证\t2020-01-01"
                  "\t2030-01-01\t海事局\t船长\t远洋\tA1\tC1\t1\t船长证\t2020-01-01"
                  "\t2030-01-01\t海事局\t船长\t远洋" +
                  end + "2026-01-02 03:04:08\tadmin\t修改密码\top" + end +
                  "2026-01-02 03:04:09\tadmin\t新增证书\tT9\tT9\tC9\t3\t培训\t2024-01-01"
                  "\t2029-01-01\t局\t消防\t" +
                  end + "2026-01-02 03:04:10\tadmin\t修改船员\tC9\tC9");  // still being appended
    const std::string c9Added =
        "2026-01-02 03:04:05  admin  新增船员  C9\n"
        "  新增：工号：C9  姓名：新人  性别：男  出生日期：1990-01-02  职务：水手  电话：1\n";
    // An edit lists just the fields whose values differ, here rank and phone, each as old → new.
    const std::string c9Edited =
        "2026-01-02 03:04:06  op  修改船员  C9\n"
        "  职务：水手 → 二副\n"
        "  电话：1 → 139\n";
    // The labels of the last two fields follow the certificate's category: 职务 and 适用船型 for
    // category 1 here, 培训项目 and 附加 for category 3 in T9's block.
    const std::string a1Deleted =
        "2026-01-02 03:04:07  op  删除证书  A1\n"
        "  删除前：证书编号：A1  工号：C1  类别：1  证书名称：船长证  发证日期：2020-01-01  "
        "到期日期：2030-01-01  签发机关：海事局  职务：船长  适用船型：远洋\n";
    const std::string opPassword = "2026-01-02 03:04:08  admin  修改密码  op\n";
    // T9's last field is empty and is still shown, as a label with nothing after it.
    const std::string t9Added =
        "2026-01-02 03:04:09  admin  新增证书  T9\n"
        "  新增：证书编号：T9  工号：C9  类别：3  证书名称：培训  发证日期：2024-01-01  "
        "到期日期：2029-01-01  签发机关：局  培训项目：消防  附加：\n";
    // A blank line separates two blocks, and none follows the last.
    EXPECT_EQ(dir.run("", history).out,
              c9Added + "\n" + c9Edited + "\n" + a1Deleted + "\n" + opPassword + "\n" + t9Added);

    // C9 also selects T9's line, whose key is T9 but whose record names C9 as the holder. A1
    // yields its deletion alone, since the edit without a difference stays hidden under a key as
    // well.
    const struct {
        std::string key;
        std::string shown;
    } keys[] = {
        {"C9", c9Added + "\n" + c9Edited + "\n" + t9Added},  // a crew member's certificates too
        {"A1", a1Deleted},
        {"op", opPassword},
        {"C7", "  没有变更记录。\n"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        history.args = {"history", k.key};
        const RunResult r = dir.run("", history);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, k.shown);
    }
}

TEST(History, ALargeJournalIsFilteredByKey) {
    Workdir dir;
    std::string journal;
    // 20000 lines over 1000 numbers give each number 20 lines. C7 has i = 7, 1007, up to 19007,
    // and the phone goes from i to i + 1, so its last change is 19007 → 19008.
    for (int i = 0; i < 20000; ++i) {
        const std::string id = "C" + std::to_string(i % 1000);
        journal += "2026-01-02 03:04:05\tadmin\t修改船员\t" + id + "\t" + id +
                   "\t甲\t男\t1990-01-02\t水手\t" + std::to_string(i) + "\t" + id +
                   "\t甲\t男\t1990-01-02\t水手\t" + std::to_string(i + 1) + dataLineEnd();
    }
    dir.write("journal.txt", journal);
    RunOptions history;
    history.args = {"history", "C7"};
    const RunResult one = dir.run("", history);
    // The newline after C7 keeps C70 or C700 from being counted. The next check counts blocks of
    // whatever key, so 20 in both means that no other key got through.
    EXPECT_EQ(countOf(one.out, "修改船员  C7\n"), 20);
    EXPECT_EQ(countOf(one.out, "修改船员"), 20);
    EXPECT_NE(one.out.find("  电话：19007 → 19008\n"), std::string::npos);
    history.args = {"history"};
    EXPECT_EQ(countOf(dir.run("", history).out, "修改船员"), 20000);
}

TEST(Journal, LinesLeftPendingAreAppendedByTheNextCommandThatTakesTheLockAndOnlyWholeJournalLines) {
    // Pending lines as a save whose append failed leaves them (a commit record moved aside),
    // with what a careless or hostile hand may add: a line that is no journal line, and a
    // torn last line.
    Workdir dir;
    writeRegister(dir);
    const std::string earlier = "2026-01-02 03:04:05\tadmin\t修改密码\top" + dataLineEnd();
    dir.write("journal.txt", earlier);
    // Has no line end of its own: the pending file ends it with "\n", while in the journal it must
    // end with dataLineEnd().
    const std::string pending =
        "2026-01-02 03:05:00\tadmin\t删除证书\tT1\t" +
        lineOf(certLine("T1", "C1", 3, "培训", "2024-01-01", "2029-01-01", "局", "消防", ""));
    dir.write("journal.txt.pending",
              "file\tcrew.txt.tmp-1-1-00000000\tcrew.txt\n"
              "journal\t0\t0\t0\t0\t0\n"
              "line\t" +
                  pending +
                  "\n"
                  "line\tno journal line\n"
                  "line\t2026-01-02 03:06:00\tadmin\t修改密码\top");
    RunOptions history;
    // A command that just shows history is enough to get the waiting lines appended, and its
    // output already includes them.
    history.args = {"history", "T1"};
    const RunResult r = dir.run("", history);
    EXPECT_NE(r.out.find("  admin  删除证书  T1\n"), std::string::npos) << r.out;
    // The exact text shows that the earlier line is untouched, the pending one is added once, and
    // neither the malformed nor the torn line came along.
    EXPECT_EQ(dir.read("journal.txt"), earlier + pending + dataLineEnd());
    EXPECT_FALSE(dir.exists("journal.txt.pending"));
    EXPECT_FALSE(dir.exists("brevinor.commit"));
}

TEST(Journal, PendingLinesWhoseAppendIsKilledReachTheJournalOnceThenTheNextSavesFollow) {
    Workdir dir;
    writeRegister(dir);
    const auto add = [](const std::string& id) {
        return std::string(kAdminLogin) + "1\n3\n" + id + "\n甲\n男\n1990-01-02\n水手\n1\n";
    };
    const std::string c8 = entry("admin", "新增船员", "C8", "C8\t甲\t男\t1990-01-02\t水手\t1");
    // No journal can be written: C8's lines wait.
    dir.makeDir("journal.txt");
    ASSERT_NE(
        dir.run(add("C8")).out.find("  注意：变更记录暂未写入 journal.txt，将在下次保存时补写。"),
        std::string::npos);
    ASSERT_TRUE(dir.exists("journal.txt.pending"));
    // rmdir removes only an empty directory, so this also shows that nothing was left inside it.
    ASSERT_EQ(rmdir((dir.path + "/journal.txt").c_str()), 0);
    // The next command appends them under the lock, and is killed as it opens the journal.
    RunOptions history;
    history.args = {"history"};
    RunOptions killed = history;
    // The variable is set in the child alone, so the later runs of this test are not killed.
    killed.inChild = [] { setenv("BREVINOR_TEST_KILL_AT_APPEND", "journal.txt", 1); };
    // 137 is 128 + 9, the usual status for a process ended by SIGKILL.
    ASSERT_EQ(dir.run("", killed).status, 137);
    // The commit record outlives the kill; the next run finds the unfinished append through it.
    ASSERT_TRUE(dir.exists("brevinor.commit"));
    // The first pass completes the interrupted append. The second shows that it is not done again:
    // the journal still holds C8 once.
    for (int run = 0; run < 2; ++run) {
        EXPECT_NE(dir.run("", history).out.find("  admin  新增船员  C8\n"), std::string::npos);
        EXPECT_EQ(journalOf(dir), std::vector<std::string>{c8});
        EXPECT_FALSE(dir.exists("journal.txt.pending"));
        EXPECT_FALSE(dir.exists("brevinor.commit"));
    }
    ASSERT_NE(dir.run(add("C9")).out.find("新增成功"), std::string::npos);
    // C8's line, though delayed, stands before C9's, so the journal keeps the order of the saves.
    const std::vector<std::string> expected = {
        c8, entry("admin", "新增船员", "C9", "C9\t甲\t男\t1990-01-02\t水手\t1")};
    EXPECT_EQ(journalOf(dir), expected);
}
