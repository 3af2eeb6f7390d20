// A save failed at one exact step (BREVINOR_TEST_FAIL_AT): the screen says what it always said
// on standard output and the cause on standard error, and a run whose standard error goes where
// its standard output goes writes the same bytes as before, with no cause among them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "harness.h"

TEST(SaveCause, TheCauseGoesToStandardErrorBesideTheUsualText) {
    // Windows cannot tell two pipes apart, so its program writes no cause into one; the system's
    // reasons are also worded by Windows there.
    if (testingWindowsProgram()) GTEST_SKIP() << "standard error as a pipe of its own";
    struct Case {
        const char* failAt;
        std::string input;  // after the administrator's login
        std::string said;   // on standard output, as without a cause
        std::string cause;  // the line on standard error
        bool filesKept;
    };
    const std::string expiry = dayFromToday(300);
    const Case cases[] = {
        {"write:1:diskFull", "1\n3\nN001\n新人\n男\n1990-01-02\n水手\n139\n",
         "  保存失败，请检查文件是否被占用。\n",
         "  原因：写入 crew.txt 时磁盘已满（No space left on device）。\n", true},
        {"sync:2:diskFull", "2\n3\nH1\n\n新局\n\n\n\n\n", "  保存失败。\n",
         "  原因：将 cert.txt 存入磁盘时磁盘已满（No space left on device）。\n", true},
        {"rename:1:denied", "1\n5\nC1000\nyes\n", "  删除失败。\n",
         "  原因：替换 brevinor.commit 时没有权限（Permission denied）。\n", true},
        {"create:1:readOnly", "6\n1\nnewbie\nnew-pw\n2\n", "  保存失败，请检查文件是否被占用。\n",
         "  原因：创建 user.txt 的新文件时磁盘只读（Read-only file system）。\n", true},
        {"append:1:quota", "1\n3\nN001\n新人\n男\n1990-01-02\n水手\n139\n",
         "  注意：变更记录暂未写入 journal.txt，将在下次保存时补写。\n",
         "  原因：打开 journal.txt 以追加时超出磁盘配额（Disk quota exceeded）。\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        RunOptions failing;
        const std::string failAt = c.failAt;
        failing.inChild = [failAt] { setenv("BREVINOR_TEST_FAIL_AT", failAt.c_str(), 1); };
        failing.separateErr = true;
        Workdir dir;
        dir.write("user.txt", standardUsers());
        dir.write("crew.txt", crewLine("C1000", "船员", "男", "1985-04-12", "水手", "139"));
        dir.write("cert.txt", certLine("H1", "C1000", 2, "健康证", dayFromToday(-100), expiry,
                                       "海事局", "医院", "合格"));
        const auto before = dir.files();
        const RunResult apart = dir.run(kAdminLogin + c.input, failing);
        EXPECT_EQ(apart.status, 0);
        EXPECT_NE(apart.out.find(c.said), std::string::npos) << apart.out;
        EXPECT_EQ(apart.out.find("原因"), std::string::npos);
        EXPECT_EQ(apart.err, c.cause);
        if (c.filesKept) {
            EXPECT_TRUE(dir.files() == before) << "files changed or left behind";
        }

        // Into one pipe: the bytes of standard output alone.
        Workdir again;
        for (const auto& [name, content] : before) again.write(name, content);
        RunOptions together = failing;
        together.separateErr = false;
        const RunResult merged = again.run(kAdminLogin + c.input, together);
        EXPECT_EQ(merged.out, apart.out);
    }
}
