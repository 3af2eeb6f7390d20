#include <gtest/gtest.h>

#include <map>
#include <string>

#include "harness.h"
#include "report_support.h"

namespace {

// UTF-8 bytes whatever the execution character set (GBK here).
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

struct Prefix {
    std::string gbk;
    std::string utf8;
};

const Prefix kPrefixes[] = {
    {"船员台账", utf8(u8"船员台账")},
    {"证书清单", utf8(u8"证书清单")},
    {"到期预警名单", utf8(u8"到期预警名单")},
    {"统计汇总", utf8(u8"统计汇总")},
};

}  // namespace

// Where file names are UTF-8 a report's file is named in UTF-8; elsewhere, and on Windows, in
// GBK. The screen names the file in GBK and the content is the same GBK bytes in every locale.
TEST(ReportNames, FollowTheLocaleWhileScreenAndContentStayGbk) {
    std::map<std::string, std::string> contentInC;
    for (const std::string locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const bool utf8Names = locale == "C.UTF-8" && !testingWindowsProgram();
        Workdir dir;
        writeSmallRegister(dir);
        RunOptions options;
        options.locale = locale;
        const RunResult r = dir.run(std::string(kAdminLogin) + "5\n1\n2\n3\n4\n0\n0\n", options);
        EXPECT_EQ(r.status, 0);

        for (const Prefix& prefix : kPrefixes) {
            const std::string onDisk = utf8Names ? prefix.utf8 : prefix.gbk;
            const WrittenReport report = writtenReport(dir, onDisk);
            if (report.name.empty()) continue;
            if (utf8Names) {
                EXPECT_EQ(reportFileCount(dir, prefix.gbk), 0);
            }
            const std::string stamped = report.name.substr(onDisk.size());
            EXPECT_NE(r.out.find("：" + prefix.gbk + stamped + "\n"), std::string::npos)
                << "no message naming " << prefix.gbk << stamped;

            const std::string content = maskExportTime(report.content);
            if (locale == "C")
                contentInC[prefix.gbk] = content;
            else
                EXPECT_EQ(content, contentInC[prefix.gbk]) << prefix.gbk;
        }
    }
}
