#include <gtest/gtest.h>

#include "harness.h"

// The same data files move between the Linux and the Windows build: each must log in with the
// other's password tokens, read the other's line ends and list the same register. Runs when
// the program under test is the Windows build (BREVINOR_WINDOWS=1, scripts/test-windows.sh);
// the Linux build is the one this build made.

namespace {

const char* kDataFiles[] = {"user.txt", "crew.txt", "cert.txt"};

void copyDataFiles(const Workdir& from, const Workdir& to) {
    for (const char* name : kDataFiles) to.write(name, from.read(name));
}

RunResult runLinux(const Workdir& dir, const std::string& input) {
    RunOptions options;
    options.program = builtProgram();
    return dir.run(input, options);
}

// Logs in, lists all crew members and one member's certificates, and leaves.
std::string listing(const std::string& password) {
    return "admin\n" + password + "\n1\n1\n0\n2\n1\nW001\n0\n0\n";
}

}  // namespace

TEST(WindowsExchange, DataFilesMoveBetweenTheBuildsAndBack) {
    if (!testingWindowsProgram()) GTEST_SKIP() << "no Windows program given (BREVINOR_WINDOWS=1)";

    // Linux: a hand-written first account is hashed at start; a crew member with a health and
    // a training certificate is added through the screens.
    Workdir linux;
    linux.write("user.txt", "admin\tadminpw\t1\n");
    linux.write("crew.txt", "");
    const std::string issue = dayFromToday(-100);
    const std::string expiry = dayFromToday(20);
    // clang-format off
    const RunResult made = runLinux(
        linux, "admin\nadminpw\n"
               "1\n3\nW001\n船员甲\n男\n1985-04-12\n船长\n139-01\n0\n"
               "2\n2\nW001\n2\nH001\n\n" + issue + "\n" + expiry + "\n某海事局\n某医院\n合格\n"
               "2\nW001\n3\nT001\n\n" + issue + "\n" + expiry + "\n某培训中心\n基本安全\n0\n0\n");
    // clang-format on
    ASSERT_EQ(made.status, 0) << made.out;
    const std::string linuxUsers = linux.read("user.txt");
    ASSERT_NE(linuxUsers.find("$pbkdf2-sha256$"), std::string::npos) << linuxUsers;
    ASSERT_EQ(linux.read("crew.txt"), "W001\t船员甲\t男\t1985-04-12\t船长\t139-01\n");
    const RunResult linuxBefore = runLinux(linux, listing("adminpw"));
    ASSERT_EQ(linuxBefore.status, 0);
    ASSERT_NE(linuxBefore.out.find("登录成功"), std::string::npos) << linuxBefore.out;
    ASSERT_NE(linuxBefore.out.find("基本安全"), std::string::npos) << linuxBefore.out;

    // Windows: the Linux files log in and list alike; then a crew member and a new password
    // are saved, in CR LF lines.
    Workdir windows;
    copyDataFiles(linux, windows);
    const RunResult windowsBefore = windows.run(listing("adminpw"));
    EXPECT_EQ(windowsBefore.status, 0);
    EXPECT_EQ(windowsBefore.out, linuxBefore.out);

    const RunResult changed = windows.run(
        "admin\nadminpw\n"
        "1\n3\nW002\n船员乙\n女\n1990-01-02\n大副\n139-02\n0\n"
        "6\n2\nadmin\nnewpw\n0\n0\n");
    ASSERT_EQ(changed.status, 0) << changed.out;
    EXPECT_NE(changed.out.find("密码已修改"), std::string::npos) << changed.out;
    EXPECT_EQ(windows.read("crew.txt"),
              "W001\t船员甲\t男\t1985-04-12\t船长\t139-01\r\n"
              "W002\t船员乙\t女\t1990-01-02\t大副\t139-02\r\n");
    // clang-format off
    EXPECT_EQ(windows.read("cert.txt"),
              "H001\tW001\t2\t健康证\t" + issue + "\t" + expiry + "\t某海事局\t某医院\t合格\r\n"
              "T001\tW001\t3\t培训合格证\t" + issue + "\t" + expiry + "\t某培训中心\t基本安全\t\r\n");
    // clang-format on
    const std::string windowsUsers = windows.read("user.txt");
    EXPECT_NE(windowsUsers, linuxUsers);
    EXPECT_EQ(windowsUsers.substr(0, 6), "admin\t");
    EXPECT_EQ(windowsUsers.substr(windowsUsers.size() - 4), "\t1\r\n");
    const RunResult windowsAfter = windows.run(listing("newpw"));
    EXPECT_EQ(windowsAfter.status, 0);
    EXPECT_NE(windowsAfter.out.find("船员乙"), std::string::npos) << windowsAfter.out;

    // And back: Linux logs in with the token made by CNG and lists what Windows listed.
    copyDataFiles(windows, linux);
    const RunResult linuxAfter = runLinux(linux, listing("newpw"));
    EXPECT_EQ(linuxAfter.status, 0);
    EXPECT_EQ(linuxAfter.out, windowsAfter.out);
    EXPECT_EQ(runLinux(linux, listing("adminpw")).out.find("登录成功"), std::string::npos);
}
