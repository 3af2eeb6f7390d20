// Every save of the program under a file-size limit smaller than the data files: each reports
// its failure, and the files on disk stay exactly as they were, with nothing left beside them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr long kLimit = 64 * 1024;

// A register whose two files are each larger than the limit.
void writeLargeRegister(const Workdir& dir) {
    std::string crew, cert;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = "C" + std::to_string(1000 + i);
        crew += crewLine(id, "船员" + std::to_string(i), "男", "1985-04-12", "水手", "139");
        cert += certLine("H" + std::to_string(i), id, 2, "健康证", dayFromToday(-100),
                         dayFromToday(300), "海事局", "医院", "合格");
    }
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crew);
    dir.write("cert.txt", cert);
}

}  // namespace

TEST(WriteFailure, EverySaveUnderAFileSizeLimitFailsAndKeepsTheOldFiles) {
    struct Case {
        const char* what;
        std::string input;  // after the administrator's login
        std::string message;
    };
    const std::string expiry = dayFromToday(300);
    const Case cases[] = {
        {"add crew", "1\n3\nN001\n新人\n男\n1990-01-02\n水手\n139\n",
         "  保存失败，请检查文件是否被占用。\n"},
        {"edit crew", "1\n4\nC1000\n新名\n\n\n\n\n", "  保存失败。\n"},
        {"delete crew", "1\n5\nC1000\nyes\n", "  删除失败。\n"},
        {"add certificate", "2\n2\nC1001\n1\nN-1\n\n2020-01-01\n" + expiry + "\n局\n船长\n远洋\n",
         "  保存失败。\n"},
        {"edit certificate", "2\n3\nH1\n\n新局\n\n\n\n\n", "  保存失败。\n"},
        {"delete certificate", "2\n4\nH1\ny\n", "  保存失败。\n"},
    };
    RunOptions limited;
    limited.inChild = fileSizeLimit(kLimit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workdir dir;
        writeLargeRegister(dir);
        const auto before = dir.files();
        ASSERT_GT(before.at("crew.txt").size(), kLimit);
        const RunResult r = dir.run(kAdminLogin + c.input, limited);
        EXPECT_EQ(r.status, 0);  // not killed by the limit
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out.substr(r.out.size() / 2);
        EXPECT_TRUE(dir.files() == before) << "files changed or left behind";
        // The same change without the limit saves, so the limit was what failed it.
        const RunResult free = dir.run(kAdminLogin + c.input);
        EXPECT_EQ(free.out.find(c.message), std::string::npos);
        EXPECT_FALSE(dir.files() == before);
    }
}

TEST(WriteFailure, AccountSavesUnderAFileSizeLimitFailAndKeepTheOldFile) {
    Workdir dir;
    writeLargeRegister(dir);
    // An account file larger than the limit: many accounts.
    std::string users = standardUsers();
    for (int i = 0; users.size() <= kLimit; ++i)
        users += userLine("u" + std::to_string(i), "pw", 2);
    dir.write("user.txt", users);
    const auto before = dir.files();
    RunOptions limited;
    limited.inChild = fileSizeLimit(kLimit);
    const RunResult r = dir.run(kAdminLogin + std::string("6\n1\nnewbie\nnew-pw\n2\n"), limited);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  保存失败，请检查文件是否被占用。\n"), std::string::npos);
    EXPECT_TRUE(dir.files() == before) << "files changed or left behind";
}

TEST(WriteFailure, AppendsCutShortByAFileSizeLimitLeaveOnlyWholeLines) {
    // Small data files, and a journal or side file that has all but a few bytes of the limit:
    // the save's own appends are cut short there, again and again.
    constexpr long kSmall = 4096;
    RunOptions limited;
    limited.inChild = fileSizeLimit(kSmall);
    const std::string end = dataLineEnd();
    std::string journal;
    for (int i = 0; journal.size() < kSmall - 60; ++i) {
        journal += "2026-01-02 03:04:05\tadmin\t修改密码\top" + std::to_string(i % 10) + end;
    }
    const std::string kC1 = crewLine("C1", "张伟", "男", "1985-04-12", "船长", "138");

    // The journal: every change stands, with the notice, and the journal keeps whole lines; the
    // changes' lines wait beside it, in order, for the next save.
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", kC1);
    dir.write("cert.txt", "");
    dir.write("journal.txt", journal);
    std::string input = std::string(kAdminLogin) + "1\n";
    for (int i = 0; i < 4; ++i) {
        input += "3\nN" + std::to_string(i) + "\n新人\n男\n1990-01-02\n水手\n1\n";
    }
    const RunResult r = dir.run(input, limited);
    EXPECT_EQ(countOf(r.out,
                      "新增成功，已保存到 crew.txt。\n  注意：变更记录暂未写入 "
                      "journal.txt，将在下次保存时补写。\n"),
              4)
        << r.out;
    EXPECT_EQ(dir.read("journal.txt"), journal);
    // Without the limit the next save appends them first, each once, on lines of their own, then
    // its own.
    ASSERT_NE(dir.run(std::string(kAdminLogin) + "1\n5\nN0\ny\n").out.find("删除成功"),
              std::string::npos);
    const std::string appended = after(dir.read("journal.txt"), journal);
    // Each line after its time: account, action, key and the record's own key.
    const std::vector<std::string> expected = {
        "admin\t新增船员\tN0\tN0\t", "admin\t新增船员\tN1\tN1\t", "admin\t新增船员\tN2\tN2\t",
        "admin\t新增船员\tN3\tN3\t", "admin\t删除船员\tN0\tN0\t"};
    std::vector<std::string> lines;
    for (size_t start = 0; start < appended.size();) {
        const size_t stop = appended.find(end, start);
        ASSERT_NE(stop, std::string::npos) << "a torn line";
        lines.push_back(appended.substr(start, stop - start));
        start = stop + end.size();
    }
    ASSERT_EQ(lines.size(), expected.size()) << appended;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(20, expected[i].size()), expected[i]) << lines[i];
    }
    EXPECT_FALSE(dir.exists("journal.txt.pending"));
    RunOptions history;
    history.args = {"history"};
    const std::string shown = dir.run("", history).out;
    EXPECT_EQ(countOf(shown, "  admin  修改密码  op"), countOf(journal, "\t修改密码\t"));
    EXPECT_EQ(countOf(shown, "  admin  删除船员  N0\n  删除前：工号：N0"), 1) << shown;

    // A side file: the save fails and the lines stay in the data file, the side file whole.
    Workdir side;
    side.write("user.txt", standardUsers());
    side.write("crew.txt", kC1 + "C3\t王五" + end);
    side.write("cert.txt", "");
    std::string kept;
    while (kept.size() < kSmall - 8) kept += "# 2026-01-02 03:04:05" + end + "C2\t李四" + end;
    side.write("crew.txt.rejected", kept);
    const RunResult s =
        side.run(std::string(kAdminLogin) + "1\n3\nN1\n新人\n男\n1990-01-02\n水手\n1\n", limited);
    EXPECT_NE(s.out.find("  保存失败，请检查文件是否被占用。\n"), std::string::npos) << s.out;
    EXPECT_EQ(side.read("crew.txt"), kC1 + "C3\t王五" + end);
    EXPECT_EQ(side.read("crew.txt.rejected"), kept);
    EXPECT_FALSE(side.exists("journal.txt"));
}
