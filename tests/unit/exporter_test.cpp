/*
 * Checks the clock texts and the report files named with them. Formatting is tried first on
 * moments given by hand, then on the real clock. The saving tests each work in a temporary
 * directory and compare what is on disk afterwards, including when the name is already taken or
 * its folder does not exist.
 */
#include "report/exporter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "platform/clock.h"
#include "platform/file_names.h"
#include "temp_dir.h"

namespace {

// True when the text has a digit wherever the pattern has 'd' and the pattern's byte elsewhere.
bool hasForm(const std::string& text, const std::string& pattern) {
    // Equal sizes keep pattern[i] in range for the whole loop.
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // isdigit is undefined for negative values, which bytes above 0x7f give where char is
        // signed, hence the cast.
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

}  // namespace

TEST(Exporter, ClockTextsOfAMoment) {
    struct Case {
        LocalTime time;
        const char* stamp;
        const char* text;
    };
    const Case cases[] = {
        {{2024, 3, 5, 7, 8, 9}, "20240305_070809", "2024-03-05 07:08:09"},
        {{1999, 12, 31, 23, 59, 59}, "19991231_235959", "1999-12-31 23:59:59"},
        {{2026, 1, 1, 0, 0, 0}, "20260101_000000", "2026-01-01 00:00:00"},
        {{2030, 10, 20, 10, 40, 50}, "20301020_104050", "2030-10-20 10:40:50"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timeStampOf(c.time), c.stamp);
        EXPECT_EQ(nowTextOf(c.time), c.text);
    }
}

TEST(Exporter, ClockTextsReadTheClock) {
    // The readings before and after bracket the texts, so the test holds even if a second or
    // midnight passes between the calls; comparing with a single reading would fail then.
    const LocalTime first = localNow();
    const std::string stamp = timeStamp();
    const std::string text = nowText();
    const std::string name = Exporter::fileName("证书清单");
    const LocalTime last = localNow();

    EXPECT_TRUE(hasForm(stamp, "dddddddd_dddddd")) << stamp;
    EXPECT_TRUE(hasForm(text, "dddd-dd-dd dd:dd:dd")) << text;
    // Both forms sort as the moments they name.
    EXPECT_LE(timeStampOf(first), stamp);
    EXPECT_LE(stamp, timeStampOf(last));
    EXPECT_LE(nowTextOf(first), text);
    EXPECT_LE(text, nowTextOf(last));

    const std::string prefix = "证书清单_";
    // 15 is the length of dddddddd_dddddd and 4 that of ".txt". A wrong size stops the test here,
    // before the substr calls cut at wrong places or throw.
    ASSERT_EQ(name.size(), prefix.size() + 15 + 4) << name;
    EXPECT_EQ(name.substr(0, prefix.size()), prefix);
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
    const std::string nameStamp = name.substr(prefix.size(), 15);
    EXPECT_TRUE(hasForm(nameStamp, "dddddddd_dddddd")) << name;
    EXPECT_LE(timeStampOf(first), nameStamp);
    EXPECT_LE(nameStamp, timeStampOf(last));
}

TEST(Exporter, SaveLinesWritesEachLineWithCrLf) {
    struct Case {
        std::vector<std::string> lines;
        std::string bytes;
    };
    // No lines still make a file, an empty one, while one empty line gives a lone CR LF. A line
    // feed already inside a line is kept, and the line end is added after it.
    const Case cases[] = {
        {{}, ""},
        {{""}, "\r\n"},
        {{"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {{"工号\t姓名", "C001\t\t"}, "工号\t姓名\r\nC001\t\t\r\n"},
        {{"ends in lf\n"}, "ends in lf\n\r\n"},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "report" + std::to_string(n++) + ".txt";
        EXPECT_TRUE(Exporter::saveLines(c.lines, dir.file(name)));
        EXPECT_EQ(dir.read(name), c.bytes);
    }
}

TEST(Exporter, SaveLinesReplacesWhateverHasTheNameWithoutWritingThroughIt) {
    const std::string name = "统计汇总_20240305_070809.txt";
    // The report's file has the name the system gives it (UTF-8 where file names are UTF-8).
    const std::string onDisk = fileNameFromGbk(name);
    // Longer than the new report, so overwriting in place without truncating would leave a tail
    // and fail the comparison.
    const std::string older = "an older and much longer report\r\nsecond line\r\n";
    for (const std::string kind : {"file", "symbolic link", "FIFO"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        dir.write("elsewhere", older);
        const std::string at = dir.file(onDisk);
        if (kind == "file")
            dir.write(onDisk, older);
        else if (kind == "symbolic link")
            ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), at.c_str()), 0);
        else
            ASSERT_EQ(mkfifo(at.c_str(), 0666), 0);
        // The save gets the unconverted name and the checks look under the converted one, so
        // saveLines itself must convert. Opening the FIFO for writing would normally block for
        // want of a reader.
        EXPECT_TRUE(Exporter::saveLines({"new"}, dir.file(name)));
        struct stat st;
        // lstat does not follow links: stat would report the regular file behind a link left in
        // place, and the check would pass wrongly.
        ASSERT_EQ(lstat(at.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(dir.read(onDisk), "new\r\n");
        EXPECT_EQ(dir.read("elsewhere"), older);
    }
}

TEST(Exporter, SaveLinesFailsWhereNoFileCanBeMade) {
    TempDir dir;
    const std::string taken = dir.file("taken.txt");
    ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
    EXPECT_FALSE(Exporter::saveLines({"line"}, taken));
    struct stat st;
    ASSERT_EQ(stat(taken.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    const std::string missing = dir.file("no-such-dir/report.txt");
    EXPECT_FALSE(Exporter::saveLines({"line"}, missing));
    // The failed save must not have created the missing folder on the way either.
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
}
