// The files of a folder that other accounts can write to: unreadable, read-only, linked and
// planted files, a run as root among a clerk's files, and lines the loader cannot read.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "clerk_program.h"
#include "harness.h"
#include "report/exporter.h"
#include "report_support.h"

namespace {

// Tests compare crew.txt with this text byte for byte, alone when a save must change nothing, or
// followed by the line of C9 when the add must succeed.
const std::string kCrew = crewLine("C1", "张伟", "男", "1985-04-12", "船长", "138");

std::string certs() {
    return certLine("A1", "C1", 1, "船长证", "2020-01-01", dayFromToday(400), "海事局", "船长",
                    "远洋");
}

void writeRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", kCrew);
    dir.write("cert.txt", certs());
}

// The input ends inside the crew menu, after the add. A test that goes on to another main menu
// entry therefore appends "0" first.
const std::string kAddCrew = std::string(kAdminLogin) + "1\n3\nC9\n新人\n男\n1990-01-02\n水手\n1\n";

// Uses lstat, so a symbolic link is described itself and not its target; the S_ISLNK checks depend
// on that. If the name does not exist the result stays all zero, and the S_ISREG, S_ISLNK and
// S_ISFIFO checks are then false.
struct stat statOf(const Workdir& dir, const std::string& name) {
    struct stat st = {};
    lstat((dir.path + "/" + name).c_str(), &st);
    return st;
}

// A working folder that belongs to the clerk, with every file in it.
void handToClerk(const Workdir& dir) {
    // The folder itself changes owner along with its files, so the clerk can create and rename
    // files in it. Changing owners needs root, which is why callers check geteuid() first.
    const std::string command = "chown -R 65534:65534 '" + dir.path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// A skip in SetUp keeps the test body from running, so every TEST_F here is left out for the
// Windows program. The last test uses plain TEST under another suite name and runs there too.
class SharedFolderFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // Permissions, owners, links and FIFOs are this system's; the Windows build is run
        // under Wine by the same tests, where they mean something else.
        if (testingWindowsProgram()) GTEST_SKIP() << "POSIX file semantics";
    }
};

}  // namespace

// For each of the two files, the program must stop with status 1 and that file's message before it
// acts on the add waiting in its input.
TEST_F(SharedFolderFiles, UnreadableCertificateOrAccountFileEndsTheStartAndChangesNothing) {
    // Permission bits do not stop root from reading, so the program has to run under an ordinary
    // account for the file to be unreadable.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another account";
    ClerkProgram clerk;
    ASSERT_TRUE(clerk.copied);
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"cert.txt", "无法读取证书文件 cert.txt，程序退出。\n"},
        {"user.txt", "无法打开用户数据文件 user.txt，程序退出。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Workdir dir;
        writeRegister(dir);
        // Must come before the chown to root below: the recursive change would otherwise give the
        // private file back to the clerk.
        handToClerk(dir);
        // Another account's private file.
        ASSERT_EQ(chown((dir.path + "/" + c.file).c_str(), 0, 0), 0);
        ASSERT_EQ(chmod((dir.path + "/" + c.file).c_str(), 0600), 0);
        // Taken after the owners and modes are set and just before the run. The comparison at the
        // end also catches a file left behind, such as a temporary one.
        const auto before = dir.files();
        const RunResult r = dir.run(kAddCrew, clerk.asClerk());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("新增成功"), std::string::npos);
        EXPECT_EQ(dir.files(), before);
    }
}

// The clerk still owns the folder, so renaming a new file over crew.txt would be permitted despite
// its 0444 mode. The program must refuse by itself, say so, and still end with status 0.
TEST_F(SharedFolderFiles, ReadOnlyDataFileRefusesTheSave) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another account";
    ClerkProgram clerk;
    ASSERT_TRUE(clerk.copied);
    Workdir dir;
    writeRegister(dir);
    handToClerk(dir);
    chmod((dir.path + "/crew.txt").c_str(), 0444);
    // An unchanged inode shows that the file was not swapped for a new one, which equal content
    // alone would not prove.
    const ino_t inode = statOf(dir, "crew.txt").st_ino;
    const RunResult r = dir.run(kAddCrew, clerk.asClerk());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  保存失败，请检查文件是否被占用。\n"), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("crew.txt"), kCrew);
    EXPECT_EQ(statOf(dir, "crew.txt").st_ino, inode);
    // The mask drops the file type bits from st_mode and leaves the permission, set-id and sticky
    // bits.
    EXPECT_EQ(statOf(dir, "crew.txt").st_mode & 07777, 0444u);
}

// A file newly created by root would belong to root and lock the clerk out. After saves by root,
// owner and group must still be the clerk's.
TEST_F(SharedFolderFiles, ARunAsRootLeavesTheFilesToTheirOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    Workdir dir;
    writeRegister(dir);
    handToClerk(dir);
    chmod((dir.path + "/crew.txt").c_str(), 0640);
    chmod((dir.path + "/user.txt").c_str(), 0644);
    // One run saves two files: the add writes crew.txt, then "0" leaves the crew menu and 6, 2
    // changes the password of op in user.txt.
    const RunResult r = dir.run(kAddCrew + "0\n6\n2\nop\nnew-pw\n");
    ASSERT_NE(r.out.find("新增成功"), std::string::npos) << r.out;
    ASSERT_NE(r.out.find("密码已修改"), std::string::npos) << r.out;
    for (const char* name : {"crew.txt", "cert.txt", "user.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(statOf(dir, name).st_uid, kClerk);
        EXPECT_EQ(statOf(dir, name).st_gid, kClerk);
    }
    EXPECT_EQ(statOf(dir, "crew.txt").st_mode & 07777, 0640u);
    // The file started as 0644; the save keeps the owner and group bits and clears the last digit,
    // giving 0640.
    EXPECT_EQ(statOf(dir, "user.txt").st_mode & 07777, 0640u);  // no bits for others
}

// Renaming a new file over crew.txt would turn the link into a regular file and leave
// real/crew.txt old. The save has to reach the target and leave the link in place.
TEST_F(SharedFolderFiles, LinkedDataFilesStayLinks) {
    Workdir dir;
    writeRegister(dir);
    dir.makeDir("real");
    dir.write("real/crew.txt", kCrew);
    // symlink() fails if the name already exists, so the regular file has to go first.
    dir.remove("crew.txt");
    ASSERT_EQ(symlink("real/crew.txt", (dir.path + "/crew.txt").c_str()), 0);
    const RunResult r = dir.run(kAddCrew);
    EXPECT_NE(r.out.find("新增成功"), std::string::npos) << r.out;
    EXPECT_TRUE(S_ISLNK(statOf(dir, "crew.txt").st_mode));
    EXPECT_EQ(dir.read("real/crew.txt"),
              kCrew + crewLine("C9", "新人", "男", "1990-01-02", "水手", "1"));
}

// Opening a FIFO for reading normally blocks until a writer appears, and none does here. The time
// limit turns such a wait into a failure instead of a hung test.
TEST_F(SharedFolderFiles, DataFilesThatAreNotRegularFilesAreRefusedWithoutWaiting) {
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"crew.txt", "无法打开船员档案 crew.txt，程序退出。\n"},
        {"cert.txt", "无法读取证书文件 cert.txt，程序退出。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Workdir dir;
        writeRegister(dir);
        dir.remove(c.file);
        ASSERT_EQ(mkfifo((dir.path + "/" + c.file).c_str(), 0666), 0);
        RunOptions options;
        options.timeoutSeconds = 10;
        const RunResult r = dir.run(kAddCrew, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // The refused name must also stay as it was, not be replaced by a regular file.
        EXPECT_TRUE(S_ISFIFO(statOf(dir, c.file).st_mode));
    }
}

// Writing through a planted link would change the file behind it, and opening a planted FIFO for
// writing would block. Both saves, crew and password, must succeed without touching these names.
TEST_F(SharedFolderFiles, PlantedTemporaryNamesAreNeverOpened) {
    // Another account's file, and names where earlier versions staged their saves.
    const char* kPlanted[] = {"crew.txt.tmp", "cert.txt.tmp", "user.txt.tmp"};
    const std::string kinds[] = {"symbolic link", "hard link", "FIFO"};
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        Workdir outside;
        outside.write("precious", "not the register\n");
        Workdir dir;
        writeRegister(dir);
        for (const char* name : kPlanted) {
            const std::string at = dir.path + "/" + name;
            if (kind == "symbolic link") {
                symlink((outside.path + "/precious").c_str(), at.c_str());
            } else if (kind == "hard link") {
                // A hard link needs one file system: the link's twin is made in the folder.
                dir.write(std::string(name) + ".twin", "not the register\n");
                // Both names share one inode, so a write through the planted name would show up
                // when that name is read back below.
                link((dir.path + "/" + name + ".twin").c_str(), at.c_str());
            } else {
                mkfifo(at.c_str(), 0666);
            }
        }
        RunOptions options;
        options.timeoutSeconds = 20;
        const RunResult r = dir.run(kAddCrew + "0\n6\n2\nop\nnew-pw\n", options);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("新增成功"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("密码已修改"), std::string::npos) << r.out;
        EXPECT_EQ(outside.read("precious"), "not the register\n");
        for (const char* name : kPlanted) {
            if (kind == "hard link") {
                EXPECT_EQ(dir.read(name), "not the register\n");
            } else if (kind == "symbolic link") {
                EXPECT_TRUE(S_ISLNK(statOf(dir, name).st_mode));
            } else {
                EXPECT_TRUE(S_ISFIFO(statOf(dir, name).st_mode));
            }
        }
        // Had a planted name been renamed into place, crew.txt would now be a link or a FIFO.
        EXPECT_TRUE(S_ISREG(statOf(dir, "crew.txt").st_mode));
    }
}

// Runs each of the four reports against each kind of planted name. The export must put a regular
// file of its own under the name, leaving a link's target unchanged and not waiting on a FIFO.
TEST_F(SharedFolderFiles, PlantedReportNamesAreReplacedNeverWrittenThrough) {
    const struct {
        std::string choice;
        std::string prefix;
    } reports[] = {{"1", "船员台账"}, {"2", "证书清单"}, {"3", "到期预警名单"}, {"4", "统计汇总"}};
    const std::string kinds[] = {"symbolic link", "FIFO", "file"};
    for (const auto& report : reports) {
        for (const std::string& kind : kinds) {
            SCOPED_TRACE(report.prefix + ", " + kind);
            Workdir outside;
            outside.write("precious", "not a report\n");
            Workdir dir;
            writeRegister(dir);
            // Every name the export can take in the next seconds is taken.
            const LocalTime now = localNow();
            // Report names carry the time to the second, so the current second and the next five
            // are covered, leaving time for the program to start and reach the export.
            for (int ahead = 0; ahead < 6; ++ahead) {
                LocalTime t = now;
                t.second += ahead;
                // Carries full minutes over: 58 seconds plus 3 gives 61, so the minute goes up by
                // one and the second becomes 1.
                t.minute += t.second / 60;
                t.second %= 60;
                const std::string at =
                    dir.path + "/" + report.prefix + "_" + timeStampOf(t) + ".txt";
                if (kind == "symbolic link")
                    symlink((outside.path + "/precious").c_str(), at.c_str());
                else if (kind == "FIFO")
                    mkfifo(at.c_str(), 0666);
                else
                    dir.write(report.prefix + "_" + timeStampOf(t) + ".txt", "earlier\n");
            }
            RunOptions options;
            options.timeoutSeconds = 20;
            options.inChild = [] { setenv("LC_ALL", "C", 1); };
            const RunResult r =
                dir.run(std::string(kAdminLogin) + "5\n" + report.choice + "\n", options);
            EXPECT_EQ(r.status, 0);
            // Cuts the time stamp out of the path the program printed, since which of the planted
            // names it used is known only afterwards. The length check stops the test if nothing
            // usable was found.
            const std::string name = before(after(r.out, report.prefix + "_"), ".txt");
            ASSERT_EQ(name.size(), 15u) << r.out;
            const std::string file = report.prefix + "_" + name + ".txt";
            EXPECT_TRUE(S_ISREG(statOf(dir, file).st_mode));
            // The heading shows that a report was written, so a planted "earlier" file left
            // untouched would fail here.
            EXPECT_NE(dir.read(file).find("导出时间："), std::string::npos);
            EXPECT_EQ(outside.read("precious"), "not a report\n");
        }
    }
}

TEST(SharedFolder, LinesThatMakeNoRecordAreKeptInASideFileOnce) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    // A staff number that gained a byte-order mark (still a crew member, under another number,
    // so the certificates of C2 have no owner), and a line cut short.
    const std::string badCrew =
        "\xEF\xBB\xBF"
        "C2\t李四\t男\t1980-01-01\t大副\t139";
    const std::string shortCrew = "C3\t王五";
    // The file ends with an empty line. It is neither counted in the notice, which speaks of one
    // line, nor copied to the side file.
    dir.write("crew.txt", kCrew + badCrew + "\n" + shortCrew + "\n\n");
    const std::string orphan = "B1\tC2\t2\t健康证\t2024-01-01\t2027-01-01\t局\t医院\t合格";
    // This line has all nine fields, the last two empty, and its owner C1 exists, so the kind 7 is
    // what gets it rejected.
    const std::string unknownKind = "X1\tC1\t7\t某证\t2024-01-01\t2027-01-01\t局\t\t";
    const std::string cut = "Y1\tC1\t1";
    dir.write("cert.txt", certs() + orphan + "\n" + unknownKind + "\n" + cut + "\n");

    // Adding a crew member is enough to clean both files: cert.txt loses its three unreadable
    // lines although no certificate was changed.
    const RunResult first = dir.run(kAddCrew);
    EXPECT_NE(first.out.find("！\n  注意：crew.txt 中有 1 行无法读取，保存时将移至 "
                             "crew.txt.rejected。\n  注意：cert.txt 中有 3 行无法读取，保存时将移"
                             "至 cert.txt.rejected。\n"),
              std::string::npos)
        << first.out;
    ASSERT_NE(first.out.find("新增成功"), std::string::npos);
    const std::string end = dataLineEnd();
    // The line with the byte-order mark has six fields and loads as a crew member, so it is
    // written back unchanged, mark included, ahead of the new C9.
    EXPECT_EQ(dir.read("crew.txt"),
              kCrew + badCrew + end + crewLine("C9", "新人", "男", "1990-01-02", "水手", "1"));
    EXPECT_EQ(dir.read("cert.txt"), certs());
    const std::string crewSide = dir.read("crew.txt.rejected");
    const std::string certSide = dir.read("cert.txt.rejected");
    // Skips the first line of the side file, the time heading checked below. The rest must match
    // exactly, so the rejected lines stand in their original order under a single heading.
    EXPECT_EQ(after(crewSide, end), shortCrew + end);
    EXPECT_EQ(after(certSide, end), orphan + end + unknownKind + end + cut + end);
    EXPECT_TRUE(hasForm(before(crewSide, end), "# dddd-dd-dd dd:dd:dd")) << crewSide;

    // Kept once: the next run has nothing to say or to move.
    const RunResult second = dir.run(std::string(kAdminLogin) + "1\n5\nC9\ny\n");
    EXPECT_EQ(second.out.find("注意："), std::string::npos);
    EXPECT_NE(second.out.find("删除成功"), std::string::npos);
    EXPECT_EQ(dir.read("crew.txt.rejected"), crewSide);
    EXPECT_EQ(dir.read("cert.txt.rejected"), certSide);
}
