// A folder that several OS accounts share, and that someone with write access to it may turn
// against its clerks: links planted by other accounts, an office group with clerks of
// different umasks, reports exported twice within a second, lines moved out of the data files
// and old password tokens.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "auth/password.h"
#include "harness.h"
#include "report_support.h"

namespace {

constexpr uid_t kClerk = 65534;    // owns the folder
constexpr uid_t kStranger = 1234;  // may write to the folder, owns nothing else
constexpr uid_t kSecondClerk = 1235;
// Accounts::as gives this as a supplementary group only; the primary group is the account's own
// number. Files therefore belong to the office only if the folder or the program sees to it.
constexpr gid_t kOffice = 4321;

const std::string kCrew = crewLine("C1", "张伟", "男", "1985-04-12", "船长", "138");
// Ends inside the crew menu, so a test can go on from there by appending further answers, such as
// "0\n5\n1\n" for a report.
const std::string kAddCrew = std::string(kAdminLogin) + "1\n3\nC9\n新人\n男\n1990-01-02\n水手\n1\n";

void writeRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", kCrew);
    dir.write("cert.txt", certLine("A1", "C1", 1, "船长证", "2020-01-01", dayFromToday(400),
                                   "海事局", "船长", "远洋"));
}

// lstat describes a link itself and not its target. If the call fails, the zeroed result has mode
// 0, which is neither a link nor one of the modes expected here.
struct stat lstatOf(const std::string& path) {
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st;
}

// Runs the program as an account of its own, with the office group among its groups.
class Accounts {
  public:
    // Copies the program into a directory opened with 0755, so that accounts other than root can
    // reach and run it wherever the build lies. A constructor cannot use fatal assertions, so the
    // outcome is kept in copied, and SetUp checks it.
    Accounts() {
        const std::string command = "cp '" + builtProgram() + "' '" + copy.path + "/brevinor'";
        copied = std::system(command.c_str()) == 0;
        chmod(copy.path.c_str(), 0755);
    }
    // The returned options point into copy, so this object has to outlive the runs started with
    // them.
    RunOptions as(uid_t uid, mode_t mask = 022) const {
        RunOptions options;
        options.program = copy.path + "/brevinor";
        // Captures by value, because the function runs in the child after this call has returned.
        options.inChild = [uid, mask] {
            const gid_t groups[] = {kOffice};
            // The order matters: groups and group id can be set only while the process is still
            // root, so setuid comes last. If a step fails, the child exits with 125 and does not
            // run the program with root's rights.
            if (setgroups(1, groups) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(125);
            umask(mask);
        };
        return options;
    }
    Workdir copy;
    bool copied = false;
};

// The recursion includes the folder itself, whose owner matters to the rule on links. It must be
// called again after a test, running as root, writes a file that should be the clerk's.
void chownAll(const Workdir& dir, const std::string& owner) {
    const std::string command = "chown -R " + owner + " '" + dir.path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

class OfficeFolder : public ::testing::Test {
  protected:
    // A skip or a fatal failure here keeps the test's body from running, so the tests can count on
    // being root, on POSIX and on having the copied program.
    void SetUp() override {
        if (testingWindowsProgram()) GTEST_SKIP() << "POSIX owners, links and modes";
        if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as other accounts";
        ASSERT_TRUE(accounts.copied);
    }
    Accounts accounts;
};

}  // namespace

TEST_F(OfficeFolder, LinksAreFollowedOnlyWhenTheirOwnerIsTheRunsOrTheFolders) {
    // The folder belongs to kClerk. The stranger is neither the run's account nor the folder's
    // owner, so those five cases are refused, even for root, who could read the target anyway. The
    // other three pass: the folder owner's link for a root run, the clerk's link for the clerk's
    // run, and root's link for a root run in the clerk's folder.
    const struct {
        std::string what;
        std::string file;
        uid_t linkOwner;
        bool asRoot;
        std::vector<std::string> args;
        int status;
        std::string shown;
    } cases[] = {
        {"start-up",
         "crew.txt",
         kStranger,
         false,
         {},
         1,
         "无法打开船员档案 crew.txt，程序退出。\n"},
        {"user.txt at start-up",
         "user.txt",
         kStranger,
         false,
         {},
         1,
         "无法打开用户数据文件 user.txt，程序退出。\n"},
        {"root's start-up",
         "crew.txt",
         kStranger,
         true,
         {},
         1,
         "无法打开船员档案 crew.txt，程序退出。\n"},
        {"root's user.txt",
         "user.txt",
         kStranger,
         true,
         {},
         1,
         "无法打开用户数据文件 user.txt，程序退出。\n"},
        {"report",
         "cert.txt",
         kStranger,
         true,
         {"report", "certs"},
         1,
         "无法读取证书文件 cert.txt，程序退出。\n"},
        {"the folder owner's link", "crew.txt", kClerk, true, {}, 0, "新增成功"},
        {"the run's own link", "crew.txt", kClerk, false, {}, 0, "新增成功"},
        {"root's own link in the clerk's folder", "crew.txt", 0, true, {}, 0, "新增成功"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workdir outside;
        Workdir dir;
        writeRegister(dir);
        chownAll(dir, "65534:65534");
        // The linked file: the register's own content for the data files, or someone else's
        // configuration with lines of three words for user.txt.
        const std::string secret = c.file == "user.txt"
                                       ? std::string("name = value\nmode = 0600 secret\n")
                                       : dir.read(c.file);
        // The clerk's own file elsewhere: the clerk may read and replace it, so only the rule
        // on links keeps a run from it.
        outside.write("private", secret);
        chownAll(outside, "65534:65534");
        chmod(outside.path.c_str(), 0755);
        chmod((outside.path + "/private").c_str(), 0600);
        const std::string at = dir.path + "/" + c.file;
        // The data file gives way to a link of the same name, so the program meets the link where
        // it expects its own file.
        ASSERT_EQ(unlink(at.c_str()), 0);
        ASSERT_EQ(symlink((outside.path + "/private").c_str(), at.c_str()), 0);
        // lchown changes the owner of the link itself; chown would follow it and give away the
        // target.
        ASSERT_EQ(lchown(at.c_str(), c.linkOwner, c.linkOwner), 0);

        // A root run uses the default options and so the built program itself; the clerk's run
        // needs the copy.
        RunOptions options = c.asRoot ? RunOptions() : accounts.as(kClerk);
        options.args = c.args;
        // The report cases get no input, since their command asks for no login; the others try to
        // add C9.
        const RunResult r = dir.run(c.args.empty() ? kAddCrew : "", options);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
        // A save normally replaces a file, which would turn the link into a plain file. It must
        // still be a link after an accepted save as well as after a refusal.
        EXPECT_TRUE(S_ISLNK(lstatOf(at).st_mode));
        if (c.status == 0) {
            // The new record reached the linked file, so the save went through the link. The
            // checks below are for refused links only.
            EXPECT_NE(outside.read("private").find("C9\t新人"), std::string::npos);
            continue;
        }
        EXPECT_EQ(outside.read("private"), secret);
        // Nothing of it reached a file anyone may read.
        for (const auto& [name, content] : dir.files()) {
            if (name == c.file) continue;  // the link itself
            // The text looked for is one that the target holds: the start of A1's line for
            // cert.txt, and a word of the configuration for user.txt.
            EXPECT_EQ(content.find(c.file == "cert.txt" ? "A1\tC1" : "secret"), std::string::npos)
                << name;
        }
    }
}

TEST_F(OfficeFolder, ClerksOfOneGroupWithAnyUmaskSaveInTurnAndAllStillStart) {
    Workdir dir;
    writeRegister(dir);
    chownAll(dir, "0:4321");
    // The set-group-id bit gives new files the folder's group, whatever the creator's own group
    // is. Write permission for the group lets each clerk create and replace files here.
    ASSERT_EQ(chmod(dir.path.c_str(), 02775), 0);
    // The data files are 0664 and user.txt is 0660, so the check at the end would notice a
    // replacement that took its mode from the wrong file.
    for (const char* name : {"crew.txt", "cert.txt"}) chmod((dir.path + "/" + name).c_str(), 0664);
    chmod((dir.path + "/user.txt").c_str(), 0660);
    // A lock file that an earlier run of the first clerk made under umask 077: that clerk's
    // next run opens it to the group.
    const std::string lock = dir.path + "/brevinor.lock";
    dir.write("brevinor.lock", "");
    ASSERT_EQ(chown(lock.c_str(), kClerk, kOffice), 0);
    ASSERT_EQ(chmod(lock.c_str(), 0600), 0);
    // The first turn belongs to the owner of the 0600 lock, who alone can open it to the group;
    // the accounts after that depend on it. The umasks alternate, so files made under 077 must be
    // usable by the next clerk.
    const struct {
        uid_t uid;
        mode_t mask;
        std::string id;
    } turns[] = {{kClerk, 077, "N1"},
                 {kStranger, 022, "N2"},
                 {kSecondClerk, 077, "N3"},
                 {kClerk, 022, "N4"}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.id);
        // Each adds a crew member; the first also changes a password, rewriting user.txt.
        std::string input =
            std::string(kAdminLogin) + "1\n3\n" + turn.id + "\n新人\n男\n1990-01-02\n水手\n1\n0\n";
        // Sets op's password to oppw, which the logins further down use.
        if (turn.id == "N1") input += "6\n2\nop\noppw\n0\n";
        const RunResult r = dir.run(input + "0\n", accounts.as(turn.uid, turn.mask));
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("新增成功"), std::string::npos) << r.out;
        // A notice would mean that the change was saved but its journal line was not, so its
        // absence shows that the account could write the journal too.
        EXPECT_EQ(r.out.find("注意："), std::string::npos) << r.out;
    }
    const std::string journal = dir.read("journal.txt");
    // Checked after the last turn, so a later clerk's save that dropped an earlier record or
    // journal line is caught as well.
    for (const auto& turn : turns) {
        EXPECT_NE(dir.read("crew.txt").find(turn.id + "\t新人"), std::string::npos);
        EXPECT_EQ(countOf(journal, "\t新增船员\t" + turn.id + "\t"), 1) << journal;
    }
    EXPECT_EQ(countOf(journal, "\t修改密码\top"), 1);
    // Every file the runs made or replaced is the office's, with the data's bits.
    const struct {
        std::string name;
        mode_t mode;
    } files[] = {{"crew.txt", 0664},
                 {"cert.txt", 0664},
                 {"user.txt", 0660},
                 {"journal.txt", 0664},
                 {"brevinor.lock", 0664}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const struct stat st = lstatOf(dir.path + "/" + f.name);
        EXPECT_EQ(st.st_gid, kOffice);
        // Two of the turns ran with umask 077, which by itself would leave 0600. The mask 0777
        // takes the file type and the set-group-id bit out of the comparison.
        EXPECT_EQ(st.st_mode & 0777, f.mode);
    }
    // Logging in needs user.txt, which others may not read at 0660, so each account depends on its
    // access through the group.
    for (const uid_t uid : {kClerk, kStranger, kSecondClerk}) {
        SCOPED_TRACE(uid);
        const RunResult r = dir.run("op\noppw\n0\n", accounts.as(uid));
        EXPECT_NE(r.out.find("登录成功"), std::string::npos) << r.out;
    }

    // Two accounts of the group, one with umask 077, saving side by side: both changes are kept
    // and journalled once, whichever made the files.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // The folder is kept between rounds, so the numbers must not repeat: round 0 adds R0 and
        // R1, round 3 adds R6 and R7.
        const std::string a = "R" + std::to_string(2 * round);
        const std::string b = "R" + std::to_string(2 * round + 1);
        const auto add = [](const std::string& id) {
            return std::string(kAdminLogin) + "1\n3\n" + id + "\n甲\n男\n1990-01-02\n水手\n1\n";
        };
        RunningProgram first = dir.start(add(a), accounts.as(kSecondClerk, 077));
        RunningProgram second = dir.start(add(b), accounts.as(kStranger, 022));
        const RunResult outA = first.wait();
        const RunResult outB = second.wait();
        EXPECT_NE(outA.out.find("新增成功"), std::string::npos) << outA.out;
        EXPECT_NE(outB.out.find("新增成功"), std::string::npos) << outB.out;
        // Read after both runs have ended, so neither change can still be on its way.
        const std::string now = dir.read("journal.txt");
        for (const std::string& id : {a, b}) {
            EXPECT_NE(dir.read("crew.txt").find(id + "\t甲"), std::string::npos);
            EXPECT_EQ(countOf(now, "\t新增船员\t" + id + "\t"), 1);
        }
    }
}

TEST_F(OfficeFolder, SideFilesAndReportsAreNoWiderThanTheData) {
    Workdir dir;
    writeRegister(dir);
    // C3's line has two fields of a crew member's six, so it cannot be read, and the next save
    // moves it to crew.txt.rejected.
    dir.write("crew.txt", kCrew + "C3\t王五\n");
    chownAll(dir, "65534:65534");
    // The two data files differ in mode, 0640 and 0660. The crew report has to come out as 0640,
    // which is no wider than either of them.
    chmod((dir.path + "/crew.txt").c_str(), 0640);
    chmod((dir.path + "/cert.txt").c_str(), 0660);
    const RunResult r =
        dir.run(kAddCrew + "0\n5\n1\n", accounts.as(kClerk, 0));  // umask 0 would give 0666
    ASSERT_NE(r.out.find("新增成功"), std::string::npos) << r.out;
    EXPECT_EQ(lstatOf(dir.path + "/crew.txt.rejected").st_mode & 0777, 0640u);
    // The report's name contains its export time, so it is rebuilt from the program's message.
    const std::string report = "船员台账_" + before(after(r.out, "船员台账_"), ".txt") + ".txt";
    EXPECT_EQ(lstatOf(dir.path + "/" + report).st_mode & 0777, 0640u) << report;

    // A side file someone made open to all is narrowed before anything is appended to it, and
    // one with a second name is refused: the lines stay in the data file.
    dir.write("crew.txt", kCrew + "C4\t赵六\n");
    chownAll(dir, "65534:65534");
    chmod((dir.path + "/crew.txt").c_str(), 0640);
    // 0666 is wider than the 0640 of crew.txt. A deletion is enough to trigger the narrowing,
    // because that save has to move C4's line out.
    chmod((dir.path + "/crew.txt.rejected").c_str(), 0666);
    const RunResult narrowed =
        dir.run(std::string(kAdminLogin) + "1\n5\nC1\ny\n", accounts.as(kClerk));
    EXPECT_NE(narrowed.out.find("删除成功"), std::string::npos) << narrowed.out;
    EXPECT_EQ(lstatOf(dir.path + "/crew.txt.rejected").st_mode & 0777, 0640u);
    EXPECT_NE(dir.read("crew.txt.rejected").find("C4\t赵六"), std::string::npos);

    dir.write("crew.txt", kCrew + "C5\t钱七\n");
    chownAll(dir, "65534:65534");
    // A hard link gives the side file a second name, through which appended lines could be read
    // elsewhere.
    ASSERT_EQ(link((dir.path + "/crew.txt.rejected").c_str(), (dir.path + "/twin").c_str()), 0);
    const std::string side = dir.read("crew.txt.rejected");
    const RunResult refused = dir.run(kAddCrew, accounts.as(kClerk));
    // The whole save is refused, not just the move: rewriting crew.txt without C5's line while the
    // side file cannot take it would lose that line.
    EXPECT_NE(refused.out.find("  保存失败，请检查文件是否被占用。\n"), std::string::npos)
        << refused.out;
    EXPECT_EQ(dir.read("crew.txt"), kCrew + "C5\t钱七\n");
    EXPECT_EQ(dir.read("crew.txt.rejected"), side);
}

TEST_F(OfficeFolder, ALockFileThisAccountMayOnlyReadAllowsReadingButNoSave) {
    Workdir dir;
    writeRegister(dir);
    chownAll(dir, "65534:65534");
    const std::string lock = dir.path + "/brevinor.lock";
    dir.write("brevinor.lock", "");
    // With owner kStranger and mode 0644, the clerk can open the lock for reading but not for
    // writing.
    ASSERT_EQ(chown(lock.c_str(), kStranger, kStranger), 0);
    ASSERT_EQ(chmod(lock.c_str(), 0644), 0);
    const auto before = dir.files();

    // A report only reads the data, so it must still work with such a lock.
    RunOptions report = accounts.as(kClerk);
    report.args = {"report", "crew"};
    const RunResult read = dir.run("", report);
    EXPECT_EQ(read.status, 0) << read.out;
    EXPECT_NE(read.out.find("船员台账_"), std::string::npos) << read.out;

    const RunResult r = dir.run(kAddCrew, accounts.as(kClerk));
    EXPECT_NE(r.out.find("  保存失败，请检查文件是否被占用。\n"), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("crew.txt"), before.at("crew.txt"));
    EXPECT_EQ(dir.read("cert.txt"), before.at("cert.txt"));
    EXPECT_FALSE(dir.exists("journal.txt"));
    // The clerk owns the folder and could remove the lock and make another. Owner and mode are
    // unchanged, so the run did not get round the lock that way.
    const struct stat st = lstatOf(lock);
    EXPECT_EQ(st.st_uid, kStranger);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(Reports, TwoExportsWithinOneSecondBothSucceed) {
    Workdir dir;
    writeRegister(dir);
    // Exports the crew list twice and the summary twice in one session, close enough together for
    // their times to be equal. Two success messages of each kind show that the second export is
    // not refused because of the first.
    const RunResult menu = dir.run(std::string(kAdminLogin) + "5\n1\n1\n4\n4\n");
    EXPECT_EQ(countOf(menu.out, "  导出成功：船员台账_"), 2) << menu.out;
    EXPECT_EQ(countOf(menu.out, "  导出成功：统计汇总_"), 2) << menu.out;
    RunOptions command;
    command.args = {"report", "crew"};
    // The same with separate processes, which cannot know from memory which names are taken.
    EXPECT_EQ(dir.run("", command).status, 0);
    EXPECT_EQ(dir.run("", command).status, 0);
}

TEST(Journal, LinesMovedOutOfTheDataFilesAreJournalledAndShown) {
    Workdir dir;
    writeRegister(dir);
    // Three fields instead of six, so the next save moves the line out of crew.txt.
    const std::string bad = "C3\t王五\t男";
    dir.write("crew.txt", kCrew + bad + dataLineEnd());
    ASSERT_NE(dir.run(kAddCrew).out.find("新增成功"), std::string::npos);
    const std::string journal = dir.read("journal.txt");
    // The key is the line's first field and the rest is the line as it stood. Including the line
    // end in the search shows that nothing was added after it.
    EXPECT_NE(journal.find("\tadmin\t移出无法读取的行\tC3\t" + bad + dataLineEnd()),
              std::string::npos)
        << journal;
    RunOptions history;
    history.args = {"history", "C3"};
    const std::string shown = dir.run("", history).out;
    // In the history the moved line's tabs appear as two spaces, without field labels, since its
    // fields cannot be relied on to be a crew member's.
    EXPECT_NE(shown.find("  admin  移出无法读取的行  C3\n  移出的行：C3  王五  男\n"),
              std::string::npos)
        << shown;
}

TEST(Accounts, ALoginRenewsATokenOfAnotherRoundCountQuietly) {
    Workdir dir;
    writeRegister(dir);
    const std::string op = userLine("op", "oppw", 2);
    // The password is right but its token was made with 1000 rounds, not kPasswordIterations. Only
    // a login can renew it, because the new token has to be computed from the password itself.
    dir.write("user.txt", "admin\t" + hashPassword("adminpw", 1000) + "\t1" + dataLineEnd() + op);
    const RunResult r = dir.run(std::string(kAdminLogin) + "0\n");
    EXPECT_NE(r.out.find("登录成功"), std::string::npos);
    EXPECT_EQ(r.out.find("注意"), std::string::npos);
    const std::string users = dir.read("user.txt");
    // rfind with position 0 tests whether the text starts with the token's expected beginning.
    EXPECT_EQ(users.rfind("admin\t$pbkdf2-sha256$" + std::to_string(kPasswordIterations) + "$", 0),
              0u)
        << users;
    // What follows the first line is op's line, which must stay byte for byte as it was when the
    // file is rewritten.
    EXPECT_EQ(after(users, dataLineEnd()), op);
    // The password itself has not changed, so the renewal leaves no journal line.
    EXPECT_FALSE(dir.exists("journal.txt"));
    EXPECT_NE(dir.run(std::string(kAdminLogin) + "0\n").out.find("登录成功"), std::string::npos);
    EXPECT_EQ(dir.read("user.txt"), users);  // renewed once
}

TEST(Accounts, ACommandsLoginRenewsATokenOfAnotherRoundCountToo) {
    Workdir dir;
    writeRegister(dir);
    const std::string op = userLine("op", "oppw", 2);
    dir.write("user.txt", "admin\t" + hashPassword("adminpw", 1000) + "\t1" + dataLineEnd() + op);
    RunOptions restore;
    // C9 has nothing to restore, so the command changes no record, and a difference in user.txt
    // can only come from its login.
    restore.args = {"restore", "C9"};
    const RunResult r = dir.run(kAdminLogin, restore);
    EXPECT_NE(r.out.find("没有可恢复的删除记录"), std::string::npos) << r.out;  // logged in
    const std::string users = dir.read("user.txt");
    EXPECT_EQ(users.rfind("admin\t$pbkdf2-sha256$" + std::to_string(kPasswordIterations) + "$", 0),
              0u)
        << users;
    EXPECT_EQ(after(users, dataLineEnd()), op);
    EXPECT_FALSE(dir.exists("journal.txt"));
}

TEST(Journal, AJournalWithASecondNameIsNotAppendedThrough) {
    if (testingWindowsProgram()) GTEST_SKIP() << "POSIX hard links";
    Workdir dir;
    writeRegister(dir);
    const std::string earlier = "2026-01-02 03:04:05\tadmin\t修改密码\top" + dataLineEnd();
    dir.write("journal.txt", earlier);
    // Both names lead to one file, so a line appended through journal.txt would show up in the
    // other name's content too.
    ASSERT_EQ(link((dir.path + "/journal.txt").c_str(), (dir.path + "/someone's").c_str()), 0);
    const RunResult r = dir.run(kAddCrew);
    // The change itself stands; only its journal line waits, as when the journal cannot be opened.
    EXPECT_NE(r.out.find("  新增成功，已保存到 crew.txt。\n  注意：变更记录暂未写入 "
                         "journal.txt，将在下次保存时补写。\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(dir.read("someone's"), earlier);
}

TEST(Accounts, AccountSavesRemoveTheTemporaryFilesOfKilledRuns) {
    Workdir dir;
    writeRegister(dir);
    // Named as the program names its temporary files, with numbers after "tmp-". The plain
    // "user.txt.tmp" below lacks that ending and must survive the cleanup.
    dir.write("user.txt.tmp-4242-1-0a1b2c3d", "admin\t$pbkdf2-sha256$1000$AAAA$BBBB\t1\n");
    dir.write("user.txt.tmp", "not the program's");
    // Changing a password saves user.txt, and that save is what clears the leftovers.
    const RunResult r = dir.run(std::string(kAdminLogin) + "6\n2\nop\nnew-pw\n");
    ASSERT_NE(r.out.find("密码已修改"), std::string::npos) << r.out;
    EXPECT_FALSE(dir.exists("user.txt.tmp-4242-1-0a1b2c3d"));
    EXPECT_TRUE(dir.exists("user.txt.tmp"));
}
