// The commands in the system's encoding: UTF-8 out and in where the locale's character set is
// UTF-8, GBK elsewhere; the reminder that names unreadable lines; the history by who made it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert_register.h"
#include "harness.h"
#include "platform/encoding.h"
#include "report_support.h"

namespace {

// UTF-8 bytes whatever the execution character set (GBK here).
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

RunResult command(const Workdir& dir, const std::vector<std::string>& args,
                  const std::string& locale, const std::string& input = "") {
    RunOptions options;
    options.args = args;
    options.separateErr = true;
    options.locale = locale;
    return dir.run(input, options);
}

// A register whose journal holds changes by an administrator named in Chinese, by admin (two,
// with others' between them) and by an operator, and whose crew member C004 has a name that is
// no GBK text.
void writeSharedRegister(const Workdir& dir) {
    writeSmallRegister(dir);
    dir.write("user.txt", standardUsers() + userLine("管理员甲", "pw甲", 1));
    dir.write("crew.txt", dir.read("crew.txt") +
                              crewLine("C004", "乙\xFF", "女", "1990-06-30", "水手", "139-04"));
    dir.write("cert.txt", dir.read("cert.txt") + certLine("H4", "C004", 2, "健康证", "2020-01-01",
                                                          dayFromToday(3), "局", "医院", "合格"));
    ASSERT_EQ(dir.run(std::string(kAdminLogin) + "2\n4\nT3\ny\n").status, 0);
    ASSERT_EQ(dir.run(std::string(kOperatorLogin) + "1\n4\nC001\n\n\n\n\n777\n").status, 0);
    ASSERT_EQ(dir.run("管理员甲\npw甲\n1\n5\nC003\ny\n").status, 0);
    ASSERT_EQ(dir.run(std::string(kAdminLogin) + "2\n4\nT2\ny\n").status, 0);
}

// A text as a command writes it, or is handed it, in a UTF-8 locale: UTF-8 on POSIX systems,
// GBK as always on Windows.
std::string inUtf8Locale(const std::string& gbk) {
    return testingWindowsProgram() ? gbk : utf8FromGbk(gbk);
}

}  // namespace

TEST(SystemEncoding, EveryCommandSpeaksUtf8OnlyWhereTheLocaleDoes) {
    Workdir dir;
    writeSharedRegister(dir);
    const std::vector<std::vector<std::string>> commands = {
        {"due"},
        {"due", "90"},
        {"history"},
        {"history", "C003"},
        {"history", "--by", "管理员甲"},
        {"history", "管理员甲"},
        {"--help"},
        {"--version"},
        {"due", "5000"},
        {"report", "pdf"},
        {"报表"},
        {"history", "C001", "x"},
    };
    for (const std::vector<std::string>& args : commands) {
        std::string shown;
        for (const std::string& arg : args) shown += "[" + arg + "]";
        SCOPED_TRACE(shown);
        std::vector<std::string> typed;  // what a UTF-8 shell hands over
        for (const std::string& arg : args) typed.push_back(inUtf8Locale(arg));
        const RunResult gbk = command(dir, args, "C");
        const RunResult utf = command(dir, typed, "C.UTF-8");
        EXPECT_EQ(utf.status, gbk.status);
        EXPECT_EQ(utf.out, inUtf8Locale(gbk.out));
        EXPECT_EQ(utf.err, inUtf8Locale(gbk.err));
        EXPECT_FALSE(gbk.out.empty() && gbk.err.empty());
        // Every command has Chinese to show but --version.
        if (args[0] != "--version" && !testingWindowsProgram()) {
            EXPECT_NE(utf.out + utf.err, gbk.out + gbk.err);
        }
    }
    if (testingWindowsProgram()) return;  // the rest is the UTF-8 itself
    // The bytes themselves, for a few.
    RunResult r = command(dir, {"due", "5000"}, "C.UTF-8");
    EXPECT_TRUE(r.err.starts_with(utf8(u8"天数应为 0 到 3650 的整数，不是 5000。\n用法：")));
    r = command(dir, {"due"}, "C.UTF-8");
    EXPECT_TRUE(
        r.out.starts_with(std::string(72, '=') + "\n" + utf8(u8"  已过期及 30 天内到期的证书\n")));
    // A stored byte that is no GBK shows as "?".
    EXPECT_NE(r.out.find(utf8(u8"C004    乙?       H4")), std::string::npos) << r.out;
    EXPECT_NE(command(dir, {"due"}, "C").out.find("C004    乙\xFF       H4"), std::string::npos);
    r = command(dir, {"history", "--by", utf8FromGbk("管理员甲")}, "C.UTF-8");
    EXPECT_NE(r.out.find(utf8(u8"  管理员甲  删除船员  C003\n")), std::string::npos) << r.out;
    // GBK bytes given in a UTF-8 locale (an older script) are taken as they are.
    EXPECT_EQ(command(dir, {"history", "--by", "管理员甲"}, "C.UTF-8").out, r.out);
}

TEST(SystemEncoding, ReportPrintsTheNameTheFileHasOnDisk) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        Workdir dir;
        writeSmallRegister(dir);
        const RunResult r = command(dir, {"report", "crew"}, locale);
        ASSERT_EQ(r.status, 0);
        ASSERT_TRUE(r.out.ends_with("\n"));
        const std::string name = r.out.substr(0, r.out.size() - 1);
        EXPECT_TRUE(dir.exists(name)) << name;
        const std::string prefix =
            std::string(locale) == "C" ? "船员台账_" : inUtf8Locale("船员台账_");
        EXPECT_TRUE(name.starts_with(prefix)) << name;
    }
}

TEST(SystemEncoding, RestoreTakesTheTypedAccountInTheSystemsEncoding) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        Workdir dir;
        writeSharedRegister(dir);
        const bool utf = std::string(locale) != "C";
        const std::string login = utf ? inUtf8Locale("管理员甲\npw甲\n") : "管理员甲\npw甲\n";
        const RunResult r = command(dir, {"restore", "C003"}, locale, login);
        const std::string shown = "账号：密码：  已恢复船员 C003。\n";
        EXPECT_EQ(r.out, utf ? inUtf8Locale(shown) : shown);
        EXPECT_EQ(r.status, 0);
        // The history names the account in GBK, as every other change does.
        EXPECT_NE(dir.read("journal.txt").find("\t管理员甲\t新增船员\tC003\t"), std::string::npos);
    }
}

TEST(DueCommand, UnreadableLinesAreNamedAndTheStatusIsThreeWithOrWithoutRows) {
    const std::string notices =
        "  注意：crew.txt 第 2 行无法读取，保存时将移至 crew.txt.rejected。\n"
        "  注意：cert.txt 第 2 行无法读取，保存时将移至 cert.txt.rejected。\n";
    const std::string title = titleBlock("已过期及 30 天内到期的证书");
    const struct {
        const char* what;
        std::string certs;
        std::string listed;  // after the title block
    } cases[] = {
        {"rows",
         certLine("H1", "C001", 2, "健康证", "2020-01-01", dayFromToday(-2), "局", "医院", "合格"),
         kHeader},
        {"no rows",
         certLine("H1", "C001", 2, "健康证", "2020-01-01", dayFromToday(40), "局", "医院", "合格"),
         "  没有符合条件的证书。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workdir dir;
        // A damaged line in each file: a staff number and a name only; a certificate of no one.
        dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "1") +
                                  "C002\t船员乙" + dataLineEnd());
        dir.write("cert.txt", c.certs + certLine("H2", "C002", 2, "健康证", "2020-01-01",
                                                 dayFromToday(12), "局", "医院", "合格"));
        const auto files = dir.files();
        const RunResult r = command(dir, {"due"}, "C");
        EXPECT_EQ(r.status, 3);
        EXPECT_TRUE(r.out.starts_with(notices + title + c.listed)) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.files(), files);  // only read
    }
}

TEST(HistoryCommand, ByAnAccountListsTheChangesItMadeOldestFirst) {
    Workdir dir;
    writeSharedRegister(dir);
    // The blocks of the whole history, each with the account of its first line.
    const std::string all = command(dir, {"history"}, "C").out;
    std::vector<std::string> blocks;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find("\n\n", start);
        blocks.push_back(all.substr(start, end == std::string::npos ? end : end + 1 - start));
        start = end == std::string::npos ? all.size() : end + 2;
    }
    ASSERT_EQ(blocks.size(), 4u);
    const auto madeBy = [&](const std::string& account) {
        std::string text;
        for (const std::string& block : blocks) {
            const std::string header = before(block, "\n");
            if (header.substr(21, account.size() + 2) == account + "  ") {
                text += (text.empty() ? "" : "\n") + block;
            }
        }
        return text;
    };
    const struct {
        const char* account;
        int blocks;
    } cases[] = {{"admin", 2}, {"op", 1}, {"管理员甲", 1}, {"nobody", 0}, {"C001", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        const RunResult r = command(dir, {"history", "--by", c.account}, "C");
        EXPECT_EQ(r.status, 0);
        const std::string expected = madeBy(c.account);
        EXPECT_EQ(countOf(expected, "\n\n") + (expected.empty() ? 0 : 1), c.blocks);
        EXPECT_EQ(r.out, expected.empty() ? "  没有变更记录。\n" : expected);
    }
    // Oldest first: admin deleted T3 before the others' changes, and T2 after them.
    const std::string byAdmin = command(dir, {"history", "--by", "admin"}, "C").out;
    const size_t first = byAdmin.find("  admin  删除证书  T3\n");
    ASSERT_NE(first, std::string::npos) << byAdmin;
    EXPECT_GT(byAdmin.find("  admin  删除证书  T2\n"), first) << byAdmin;
    EXPECT_EQ(byAdmin.find("C001"), std::string::npos);  // the operator's edit is left out
}
