/*
 * Runs init --demo in a fresh directory through the harness, then checks the register it leaves in
 * three ways. The raw lines of the data files are checked for their number of fields, the same
 * files are loaded into a CrewManager so that each certificate can validate itself, and the
 * listing for one crew member is searched for an exact line.
 */
#include <gtest/gtest.h>

#include <string>

#include "crew_cert_screens.h"
#include "harness.h"
#include "model/certificate.h"
#include "model/crew_manager.h"

namespace {

// Fields of every line of a data file.
std::vector<int> fieldCounts(const std::string& content) {
    // One entry per line: "a\tb\nc\n" gives {2, 1}. A final newline adds no entry, and empty
    // content gives none.
    std::vector<int> counts;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(start, end - start);
        counts.push_back(countOf(line, "\t") + 1);
        start = end + 1;
    }
    return counts;
}

}  // namespace

// The register that init --demo adds for a first-time user.
TEST(DemoRegister, EveryRecordIsWholeAndShowsAsWritten) {
    Workdir dir;
    RunOptions options;
    options.args = {"init", "--demo"};
    const RunResult made = dir.run("admin\nadminpw\nadminpw\n", options);
    ASSERT_EQ(made.status, 0) << made.out;

    // Comparing whole vectors checks the number of lines and the width of each: here 4 lines of 6
    // fields, below 8 lines of 9.
    EXPECT_EQ(fieldCounts(dir.read("crew.txt")), std::vector<int>(4, 6));
    EXPECT_EQ(fieldCounts(dir.read("cert.txt")), std::vector<int>(8, 9));
    CrewManager manager(dir.path + "/crew.txt", dir.path + "/cert.txt");
    ASSERT_TRUE(manager.load());
    int certs = 0;
    for (const Crew* crew : manager.crews) {
        for (const Certificate* cert : crew->certs) {
            std::string err;
            EXPECT_TRUE(cert->validate(err)) << cert->certNo << ": " << err;
            ++certs;
        }
    }
    EXPECT_EQ(certs, 8);

    const std::string shown = listedCerts(dir, "D001");
    EXPECT_NE(shown.find("      体检机构:示例海员医院  结论:合格   签发机关：示例海事局\n"),
              std::string::npos)
        << shown;
}
