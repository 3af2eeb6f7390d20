#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "report_support.h"

namespace {

struct ReportCase {
    int choice;
    const char* prefix;
    const char* failure;
};

const ReportCase kReports[] = {
    {1, "船员台账", "  导出失败，请检查目录写权限。\n"},
    {2, "证书清单", "  导出失败。\n"},
    {3, "到期预警名单", "  导出失败。\n"},
    {4, "统计汇总", "  导出失败。\n"},
};

// Each crew member with a rank of his own and a certificate due in ten days, so that every
// report runs to several thousand bytes.
void writeLargeRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    std::string crew;
    std::string certs;
    for (int i = 1000; i < 1300; ++i) {
        const std::string id = "C" + std::to_string(i);
        crew += crewLine(id, "船员" + std::to_string(i), "男", "1985-04-12",
                         "R" + std::to_string(i) + "轮机员", "139-" + std::to_string(i));
        certs += certLine("T" + std::to_string(i), id, 3, "基本安全培训", "2020-01-01",
                          dayFromToday(10), "培训中心", "基本安全", "");
    }
    dir.write("crew.txt", crew);
    dir.write("cert.txt", certs);
}

constexpr long kFileSizeLimit = 4096;

}  // namespace

TEST(ReportFailure, NameTakenByADirectory) {
    for (const ReportCase& c : kReports) {
        SCOPED_TRACE(c.prefix);
        Workdir dir;
        writeSmallRegister(dir);
        const std::string crewBefore = dir.read("crew.txt");
        const std::string certBefore = dir.read("cert.txt");
        // Every name the report could take while the program runs.
        for (int s = -2; s <= 90; ++s) {
            dir.makeDir(std::string(c.prefix) + "_" + stampIn(s) + ".txt");
        }
        const RunResult r = exportOnce(dir, c.choice);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(exportMessage(r), c.failure);
        EXPECT_EQ(reportFileCount(dir, c.prefix), 0);
        EXPECT_TRUE(dir.exists(std::string(c.prefix) + "_" + stampIn(0) + ".txt"));
        EXPECT_EQ(dir.read("crew.txt"), crewBefore);
        EXPECT_EQ(dir.read("cert.txt"), certBefore);
    }
}

TEST(ReportFailure, FileSizeLimitLeavesNoPartialFile) {
    RunOptions limited;
    limited.inChild = fileSizeLimit(kFileSizeLimit);
    for (const ReportCase& c : kReports) {
        SCOPED_TRACE(c.prefix);
        {
            // Without the limit the report is larger than the limit allows.
            Workdir dir;
            writeLargeRegister(dir);
            exportOnce(dir, c.choice);
            EXPECT_GT(writtenReport(dir, c.prefix).content.size(), kFileSizeLimit);
        }
        Workdir dir;
        writeLargeRegister(dir);
        const RunResult r = exportOnce(dir, c.choice, limited);
        // The console transcript itself stays below the limit.
        ASSERT_LT(r.out.size(), kFileSizeLimit);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(exportMessage(r), c.failure);
        EXPECT_EQ(reportFileCount(dir, c.prefix), 0);
        EXPECT_TRUE(r.out.ends_with("\n  感谢使用，再见！\n"));
    }
}
