// brevinor restore KEY: an administrator puts back the latest deletion of a staff or
// certificate number from the journal, as one change against the register as it is now.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "crew_cert_screens.h"
#include "harness.h"
#include "platform/encoding.h"
#include "report_support.h"

namespace {

RunResult restore(const Workdir& dir, const std::string& key, const std::string& input,
                  const std::string& locale = "C") {
    RunOptions options;
    options.args = {"restore", key};
    options.separateErr = true;
    options.locale = locale;
    return dir.run(input, options);
}

// The journal's lines, without their line ends.
std::vector<std::string> journalLines(const Workdir& dir) {
    // Splits at dataLineEnd() and expects the last line to have one too. An empty journal gives no
    // lines.
    std::vector<std::string> lines;
    const std::string text = dir.read("journal.txt");
    const std::string end = dataLineEnd();
    for (size_t start = 0; start < text.size();) {
        const size_t stop = text.find(end, start);
        lines.push_back(text.substr(start, stop - start));
        start = stop + end.size();
    }
    return lines;
}

// What a journal line holds after its time.
std::string withoutTime(const std::string& line) { return line.substr(20); }

// Makes a record built by crewLine or certLine comparable with a line from journalLines, which has
// lost its line end.
std::string untilLineEnd(const std::string& line) {
    return line.substr(0, line.size() - dataLineEnd().size());
}

// Piped answers are not echoed, so the two prompts follow each other directly.
const std::string kRestoreLogin = "账号：密码：";

}  // namespace

// Follows one register through two deletions and their restores, checking the data files and the
// journal after each step.
TEST(Restore, ACrewMemberComesBackWithTheCertificatesDeletedWithThem) {
    Workdir dir;
    writeSmallRegister(dir);
    // Both files are kept as they were before the deletions, to build the expected contents from.
    const std::string crew = dir.read("crew.txt");
    const std::string certs = dir.read("cert.txt");
    // Deleted in the menu: C002 and four certificates; then one of C001's on its own.
    ASSERT_NE(dir.run(crewInput("5\nC002\ny\n")).out.find("  删除成功。"), std::string::npos);
    ASSERT_NE(dir.run(certInput("4\nT1\ny\n")).out.find("  删除成功。"), std::string::npos);
    // One line for C002, four for the certificates deleted with it and one for T1.
    ASSERT_EQ(journalLines(dir).size(), 6u);
    const std::string certsLeft = dir.read("cert.txt");

    // T1's deletion is the newest line in the journal, but it has another key and belongs to C001,
    // so it stays deleted here.
    RunResult r = restore(dir, "C002", "admin\nadminpw\n");
    EXPECT_EQ(r.out, kRestoreLogin + "  已恢复船员 C002 及其 4 本证书。\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // Back at the end of the register, the certificates in the order they were deleted.
    const std::string c002 = crewLine("C002", "船员乙", "女", "1990-06-30", "大副", "139-02");
    // Joining the text before and after C002's line gives the register without it; the restored
    // line then comes last, after C003.
    EXPECT_EQ(dir.read("crew.txt"), before(crew, c002) + after(crew, c002) + c002);
    std::vector<std::string> lines = journalLines(dir);
    // Six deletions, then one addition for the crew member and four for the certificates.
    ASSERT_EQ(lines.size(), 11u);
    // withoutTime drops 20 bytes: the 19 of a time such as 2026-01-02 03:04:05 and the tab after
    // it.
    EXPECT_EQ(withoutTime(lines[6]), "admin\t新增船员\tC002\t" + untilLineEnd(c002));
    for (int i = 7; i < 11; ++i) {
        // Each certificate's line as the deletion recorded it.
        EXPECT_EQ(withoutTime(lines[i]),
                  "admin\t新增证书\t" + after(withoutTime(lines[i - 6]), "admin\t删除证书\t"));
    }
    // C002's certificates are the last four of the small register, so everything from H2 on is
    // what the restore has to append.
    EXPECT_EQ(dir.read("cert.txt"), certsLeft + certs.substr(certs.find("H2\t")));

    // The certificate alone goes back to its owner, as the history recorded it.
    r = restore(dir, "T1", "admin\nadminpw\n");
    EXPECT_EQ(r.out, kRestoreLogin + "  已恢复证书 T1。\n");
    EXPECT_EQ(r.status, 0);
    const std::string t1 = certLine("T1", "C001", 3, "基本安全培训", "2020-01-01",
                                    dayFromToday(-15), "培训中心", "基本安全", "");
    EXPECT_NE(dir.read("cert.txt").find(t1), std::string::npos);
    lines = journalLines(dir);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(withoutTime(lines[11]), "admin\t新增证书\tT1\t" + untilLineEnd(t1));

    // Twice in a row: the second finds the numbers taken and changes nothing.
    const auto files = dir.files();
    r = restore(dir, "C002", "admin\nadminpw\n");
    EXPECT_EQ(r.out, kRestoreLogin + "  该工号已存在！\n");
    EXPECT_EQ(r.status, 1);
    r = restore(dir, "T1", "admin\nadminpw\n");
    EXPECT_EQ(r.out, kRestoreLogin + "  该证书编号已存在！\n");
    EXPECT_EQ(r.status, 1);
    // The comparison includes journal.txt, so a refused restore must not leave a history line
    // either.
    EXPECT_EQ(dir.files(), files);
}

// The journal records here are well formed; what stops each restore is the present register or the
// lack of a matching deletion.
TEST(Restore, RefusedAgainstTheRegisterAsItIsNow) {
    // Deletions written as the program writes them, against the small register.
    const auto deletion = [](const std::string& action, const std::string& key,
                             const std::string& line) {
        // The record brings its own line end, so deletions can be joined into one journal without
        // adding any.
        return "2026-01-02 03:04:05\tadmin\t" + action + "\t" + key + "\t" + line;
    };
    const std::string c001 = crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01");
    const std::string c009 = crewLine("C009", "船员庚", "男", "1985-04-12", "水手", "");
    // The small register already holds an A1. Its expiry date and issuer differ from these, but
    // the number alone decides that it is taken.
    const std::string a1 =
        certLine("A1", "C001", 1, "船长适任证书", "2020-01-01", "2030-01-01", "局", "船长", "远洋");
    // Its owner C008 is not in the small register.
    const std::string z1 =
        certLine("Z1", "C008", 3, "培训", "2020-01-01", "2030-01-01", "局", "消防", "");
    const std::string z2 =
        certLine("Z2", "C009", 3, "培训", "2020-01-01", "2030-01-01", "局", "消防", "");
    // For C009 the certificate is A1 with a new owner: the first 3 characters are the number and
    // its tab, the next 4 the old owner, and the rest starts at 7. The crew number itself is free,
    // yet the taken certificate number refuses the whole restore. The last three cases have no
    // deletion of the key asked for: another key, an addition, and no journal.
    const struct {
        const char* key;
        std::string journal;
        std::string shown;
    } cases[] = {
        {"C001", deletion("删除船员", "C001", c001), "  该工号已存在！\n"},
        {"A1", deletion("删除证书", "A1", a1), "  该证书编号已存在！\n"},
        {"Z1", deletion("删除证书", "Z1", z1), "  无法恢复：未找到证书所属的船员 C008。\n"},
        // A certificate deleted with its owner that someone has since added again.
        {"C009",
         deletion("删除船员", "C009", c009) +
             deletion("删除证书", "A1", a1.substr(0, 3) + "C009" + a1.substr(7)),
         "  该证书编号已存在！\n"},
        {"C777", deletion("删除船员", "C001", c001), "  没有可恢复的删除记录。\n"},
        {"Z2", deletion("新增证书", "Z2", z2), "  没有可恢复的删除记录。\n"},
        {"C001", "", "  没有可恢复的删除记录。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Workdir dir;
        writeSmallRegister(dir);
        // With an empty text the file is not created, so this case runs in a folder without
        // journal.txt.
        if (!c.journal.empty()) dir.write("journal.txt", c.journal);
        const auto files = dir.files();
        const RunResult r = restore(dir, c.key, "admin\nadminpw\n");
        EXPECT_EQ(r.out, kRestoreLogin + c.shown);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(dir.files(), files);
    }
}

// C005 was deleted twice, under an old and a new name. The later deletion counts, so K1, which
// went with the earlier one, stays out. K2 belongs to C001 and ends the group right after the
// deletion, so K3 stays out as well although C005 owns it.
TEST(Restore, TheLatestDeletionDecidesAndOnlyTheCertificatesRightAfterIt) {
    Workdir dir;
    writeSmallRegister(dir);
    const std::string c005a = crewLine("C005", "旧名", "男", "1985-04-12", "水手", "1");
    const std::string c005b = crewLine("C005", "新名", "男", "1985-04-12", "水手", "2");
    const std::string cert =
        certLine("K1", "C005", 3, "培训", "2020-01-01", "2030-01-01", "局", "消防", "");
    const std::string other =
        certLine("K2", "C001", 3, "培训", "2020-01-01", "2030-01-01", "局", "消防", "");
    const std::string late =
        certLine("K3", "C005", 3, "培训", "2020-01-01", "2030-01-01", "局", "消防", "");
    const std::string t = "2026-01-02 03:04:05\tadmin\t";
    // In order: C005 deleted under the old name, K1 deleted, C005 added and deleted under the new
    // name, then K2 and K3 deleted.
    dir.write("journal.txt", t + "删除船员\tC005\t" + c005a + t + "删除证书\tK1\t" + cert + t +
                                 "新增船员\tC005\t" + c005b + t + "删除船员\tC005\t" + c005b + t +
                                 "删除证书\tK2\t" + other + t + "删除证书\tK3\t" + late);
    const RunResult r = restore(dir, "C005", "admin\nadminpw\n");
    // The message gives no number of certificates when none come back with the crew member.
    EXPECT_EQ(r.out, kRestoreLogin + "  已恢复船员 C005。\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(dir.read("crew.txt").ends_with(c005b));
    EXPECT_EQ(dir.read("cert.txt").find("K3"), std::string::npos);
}

// Stops a deletion between changing the register and writing its history, then checks that a later
// run completes the history exactly once.
TEST(Restore, ADeletionKilledBeforeItsHistoryLinesIsInTheHistoryAndComesBackAtOnce) {
    Workdir dir;
    writeSmallRegister(dir);
    const std::string crew = dir.read("crew.txt");
    const std::string c003 = crewLine("C003", "船员丙", "男", "1979-01-05", "船长", "");
    // Killed as it opens journal.txt: its files are in place, its commit record left.
    RunOptions killed;
    // The variable is set in the child process only, so the later runs in this test are not
    // killed.
    killed.inChild = [] { setenv("BREVINOR_TEST_KILL_AT_APPEND", "journal.txt", 1); };
    const RunResult deleted = dir.run(crewInput("5\nC003\ny\n"), killed);
    // 137 is 128 plus 9, the number of SIGKILL.
    ASSERT_EQ(deleted.status, 137) << deleted.out;
    // These three checks fix the state the rest depends on: the register already changed, the
    // commit record present and no journal yet.
    ASSERT_EQ(dir.read("crew.txt"), before(crew, c003));
    ASSERT_TRUE(dir.exists("brevinor.commit"));
    ASSERT_FALSE(dir.exists("journal.txt"));

    // A run that may only read the folder shows the history as it stands and leaves the record.
    if (!testingWindowsProgram()) {
        // The other user runs a copy beside the working folder; the process number in its name
        // keeps tests running at the same time apart.
        const std::string program = dir.path + "/../brevinor-" + std::to_string(getpid());
        ASSERT_EQ(std::system(("cp '" + builtProgram() + "' '" + program + "'").c_str()), 0);
        // Others may enter and list the folder but not create or remove files in it.
        chmod(dir.path.c_str(), 0755);
        RunOptions reader;
        reader.program = program;
        reader.args = {"history", "C003"};
        reader.inChild = [] {
            // The group goes first, because after giving up root the process may no longer change
            // it. Switching needs a test run as root; 125 marks a failed switch.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
        };
        const RunResult shown = dir.run("", reader);
        unlink(program.c_str());
        // The deletion is still only in the commit record, which this user cannot carry out, so no
        // history is found.
        EXPECT_EQ(shown.out, "  没有变更记录。\n");
        EXPECT_TRUE(dir.exists("brevinor.commit"));
    }

    RunOptions history;
    history.args = {"history", "C003"};
    // This run may write, so it completes the journal from the commit record and removes the
    // record before showing the history.
    const RunResult shown = dir.run("", history);
    // The time at the start of the entry takes 19 characters, so the text after it is found at 19.
    EXPECT_EQ(shown.out.find("  admin  删除船员  C003\n  删除前：工号：C003"), 19u) << shown.out;
    EXPECT_FALSE(dir.exists("brevinor.commit"));
    const RunResult r = restore(dir, "C003", "admin\nadminpw\n");
    EXPECT_EQ(r.out, kRestoreLogin + "  已恢复船员 C003。\n");
    EXPECT_EQ(r.status, 0);
    // C003 was the last line of crew.txt, so adding it at the end gives back the same bytes.
    EXPECT_EQ(dir.read("crew.txt"), crew);
    const std::vector<std::string> lines = journalLines(dir);
    // One deletion and one addition: the recovered history line was not written a second time by
    // the restore.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(withoutTime(lines[0]), "admin\t删除船员\tC003\t" + untilLineEnd(c003));
    EXPECT_EQ(withoutTime(lines[1]), "admin\t新增船员\tC003\t" + untilLineEnd(c003));
}

// Each refused login has to leave the folder unchanged, even though a deletion is waiting to be
// restored.
TEST(Restore, OnlyAnAdministratorAfterAtMostThreeAttempts) {
    const std::string failed = "账号或密码错误，剩余 ";
    // The operator's password is right, so the refusal comes at once, without another attempt.
    // After three wrong ones the valid fourth login is not read. When the input ends, the attempt
    // under way counts as failed and no further prompt follows.
    const struct {
        const char* what;
        std::string input;
        std::string shown;
    } cases[] = {
        {"operator", kOperatorLogin, kRestoreLogin + "  权限不足。\n"},
        {"three wrong passwords", "admin\nx\nadmin\ny\nadmin\nz\nadmin\nadminpw\n",
         kRestoreLogin + failed + "2 次机会。\n\n" + kRestoreLogin + failed + "1 次机会。\n\n" +
             kRestoreLogin + failed + "0 次机会。\n\n  登录失败，未作任何更改。\n"},
        {"unknown account, then input ends", "nobody\nadminpw\n",
         kRestoreLogin + failed + "2 次机会。\n\n" + kRestoreLogin + failed +
             "1 次机会。\n\n  登录失败，未作任何更改。\n"},
        {"no input", "", kRestoreLogin + failed + "2 次机会。\n\n  登录失败，未作任何更改。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workdir dir;
        writeSmallRegister(dir);
        // Deletes C003 first, so that a restore with a good login would have something to bring
        // back.
        ASSERT_EQ(dir.run(crewInput("5\nC003\ny\n")).status, 0);
        const auto files = dir.files();
        const RunResult r = restore(dir, "C003", c.input);
        EXPECT_EQ(r.out, c.shown);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(dir.files(), files);
    }
    // The second attempt may succeed.
    Workdir dir;
    writeSmallRegister(dir);
    ASSERT_EQ(dir.run(crewInput("5\nC003\ny\n")).status, 0);
    const RunResult r = restore(dir, "C003", "admin\nwrong\nadmin\nadminpw\n");
    // The blank line after the failed attempt comes before the prompts are shown again.
    EXPECT_EQ(r.out,
              kRestoreLogin + failed + "2 次机会。\n\n" + kRestoreLogin + "  已恢复船员 C003。\n");
    EXPECT_EQ(r.status, 0);
}

// The account is typed in the terminal's UTF-8 and edited whole characters at a time, as the
// menu's answers are in GBK: a Chinese account corrected with Backspace logs in.
TEST(Restore, AtATerminalThePasswordIsMaskedAndThePromptsAreInTheTerminalsEncoding) {
    if (testingWindowsProgram()) GTEST_SKIP() << "a POSIX pseudo-terminal";
    // Enter sends \r and Backspace \x7f. In the second case Backspace takes away 甲 whole, leaving
    // the account 管理员; shown is the echo from before that.
    const struct {
        std::string keys;   // GBK here, typed as UTF-8
        std::string shown;  // what is echoed before Enter
    } cases[] = {
        {"admin\r", "admin"},
        {"管理员甲\x7f\r", "管理员甲"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Workdir dir;
        writeSmallRegister(dir);
        // Adds the account that the corrected input has to match.
        dir.write("user.txt", standardUsers() + userLine("管理员", "adminpw", 1));
        ASSERT_EQ(dir.run(crewInput("5\nC003\ny\n")).status, 0);
        int master = -1;
        // The child gets a new pseudo-terminal as its input, output and error; the test types and
        // reads through master.
        const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        // The child leaves only through execl or _exit, so it never goes on running the tests
        // itself. 126 means the folder could not be entered, 127 that the program did not start.
        if (child == 0) {
            if (chdir(dir.path.c_str()) != 0) _exit(126);
            setenv("LC_ALL", "C.UTF-8", 1);
            const std::string program = programPath();
            execl(program.c_str(), program.c_str(), "restore", "C003", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Collects everything shown since the start, so the checks at the end cover the whole
        // session.
        std::string seen;
        // What the terminal shows until the text appears, or the program ends, or five seconds
        // pass.
        const auto readUntil = [&](const std::string& text) {
            for (int i = 0; i < 500 && seen.find(text) == std::string::npos; ++i) {
                struct pollfd p = {master, POLLIN, 0};
                // Nothing arrived within 10 ms, so the next round looks again; 500 such rounds
                // make the five seconds.
                if (poll(&p, 1, 10) <= 0) continue;
                char buffer[4096];
                const ssize_t n = read(master, buffer, sizeof buffer);
                // Once the program has closed its side, read fails or returns 0 and waiting longer
                // is pointless.
                if (n <= 0) break;
                seen.append(buffer, static_cast<size_t>(n));
            }
            return seen.find(text) != std::string::npos;
        };
        // Sends single bytes 20 ms apart, so a Chinese character reaches the program in pieces,
        // which it has to put together before echoing or erasing.
        const auto type = [&](const std::string& keys) {
            for (char key : keys) {
                ASSERT_EQ(write(master, &key, 1), 1);
                usleep(20000);
            }
        };
        // Waits for each prompt before typing: keys sent earlier could be echoed by the terminal
        // itself, the password included.
        EXPECT_TRUE(readUntil(utf8FromGbk("账号：")));
        type(utf8FromGbk(c.keys));
        EXPECT_TRUE(readUntil(utf8FromGbk("密码：")));
        type("adminpw\r");
        const std::string done = utf8FromGbk("  已恢复船员 C003。");
        EXPECT_TRUE(readUntil(done)) << seen;
        int status = 0;
        // Waits for the exit status while master is still open; closing it first would hang up the
        // terminal under the program.
        waitpid(child, &status, 0);
        close(master);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The account is echoed as typed, the password only as stars.
        EXPECT_NE(seen.find(utf8FromGbk("账号：" + c.shown)), std::string::npos) << seen;
        // Seven stars, one for each character of adminpw.
        EXPECT_NE(seen.find(utf8FromGbk("密码：") + "*******"), std::string::npos) << seen;
        EXPECT_EQ(seen.find("adminpw"), std::string::npos);
    }
}
