#include "storage/pg_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/pg_connection.h"

namespace {

// The rows of a whole stream, fed in the pieces libpq hands over: the header with the first row,
// then one row a piece, then the trailer.
std::vector<std::vector<CopyField>> readAll(const std::string& stream,
                                            const std::vector<size_t>& pieceSizes, bool& valid) {
    CopyReader reader;
    std::vector<std::vector<CopyField>> rows;
    std::vector<CopyField> row;
    size_t at = 0;
    valid = true;
    bool ended = false;
    for (size_t size : pieceSizes) {
        bool ready = false;
        valid = valid && reader.feed(std::string_view(stream).substr(at, size), row, ready, ended);
        if (ready) rows.push_back(row);
        at += size;
    }
    valid = valid && ended && at == stream.size();
    return rows;
}

}  // namespace

TEST(BinaryCopy, RowsWrittenAreReadBackWithNullsDatesAndGbkBytes) {
    CopyWriter writer;
    const size_t header = writer.data().size();
    Date birth;
    ASSERT_TRUE(Date::parse("1900-01-01", birth));  // the first day a date may hold
    Date late;
    ASSERT_TRUE(Date::parse("2200-12-31", late));
    const std::string gbk = "\x81\x40\xfe\x5c\\\t";  // a trail byte that is a backslash
    writer.beginRow(4);
    writer.text(gbk);
    writer.text("");
    writer.null();
    writer.date(birth);
    const size_t first = writer.data().size();
    writer.beginRow(3);
    writer.integer(-7);
    writer.smallint(3);
    writer.date(late);
    const size_t second = writer.data().size();
    writer.finish();
    const std::string stream = writer.data();
    ASSERT_EQ(stream.substr(0, 11), std::string("PGCOPY\n\377\r\n\0", 11));

    bool valid = false;
    const auto rows = readAll(stream, {first, second - first, stream.size() - second}, valid);
    ASSERT_TRUE(valid);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 4u);
    EXPECT_EQ(rows[0][0].bytes, gbk);
    EXPECT_FALSE(rows[0][1].null);
    EXPECT_EQ(rows[0][1].bytes, "");
    EXPECT_TRUE(rows[0][2].null);
    EXPECT_EQ(copyDate(rows[0][3].bytes).toString(), birth.toString());
    EXPECT_EQ(copyInteger(rows[1][0].bytes), -7);
    EXPECT_EQ(copyInteger(rows[1][1].bytes), 3);
    EXPECT_EQ(copyDate(rows[1][2].bytes).toString(), "2200-12-31");
    EXPECT_GT(first, header);

    // A stream cut short, or with bytes after a row, is not the format.
    readAll(stream, {first - 1}, valid);
    EXPECT_FALSE(valid);
    readAll(stream.substr(0, first) + "x", {first + 1}, valid);
    EXPECT_FALSE(valid);
}

TEST(BinaryCopy, JournalTimesBothWays) {
    // clang-format off
    const struct { const char* text; bool valid; } cases[] = {
        {"2026-12-16 08:02:41", true},
        {"2000-01-01 00:00:00", true},
        {"1999-12-31 23:59:59", true},   // before the format's epoch
        {"1900-01-01 00:00:00", true},
        {"2024-02-29 12:00:00", true},
        {"2023-02-29 12:00:00", false},  // no such day
        {"2026-12-16 24:00:00", false},
        {"2026-12-16 08:60:00", false},
        {"2026-12-16T08:02:41", false},
        {"2026-12-16 8:02:41", false},
        {"", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t micros = 0;
        ASSERT_EQ(parseTimestamp(c.text, micros), c.valid);
        if (c.valid) {
            EXPECT_EQ(timestampText(micros), c.text);
        }
    }
}
