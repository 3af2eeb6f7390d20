/*
 * Checks how CsvReader cuts text into records and fields, which line and byte range it reports for
 * each record, and which fault it sets at its limits. A reader is built on a whole text and pulled
 * with next until it returns false, filling the same CsvRecord again on each call, so results are
 * copied out before the next pull. QuoteTracker is driven by itself, with the text fed in two
 * parts, to show that its state carries over from one part to the next.
 */
#include "transfer/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record copied into strings of its own, so that it outlives the next pull. The defaulted
// comparison is what lets EXPECT_EQ compare whole vectors of rows.
struct Row {
    size_t line;
    std::vector<std::string> fields;
    bool operator==(const Row&) const = default;
};

std::vector<Row> rowsOf(const std::string& text) {
    std::vector<Row> rows;
    CsvReader reader(text);
    CsvRecord record;
    while (reader.next(record)) {
        rows.push_back({record.line, {record.fields.begin(), record.fields.end()}});
        // A record's bytes are its own line(s) without the line end.
        EXPECT_LE(record.begin, record.end);
        EXPECT_LE(record.end, text.size());
    }
    return rows;
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Row. A
// failed case then prints rows as 1:[a][b].
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.line << ":";
    for (const std::string& field : row.fields) *out << "[" << field << "]";
}

}  // namespace

TEST(CsvReader, FieldsAndLines) {
    const struct {
        const char* name;
        std::string text;
        std::vector<Row> rows;
    } cases[] = {
        {"plain, LF", "a,b\nc,d\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"CR LF", "a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"no line end at the end", "a,b\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"a last CR", "a,b\r", {{1, {"a", "b"}}}},
        {"empty fields", ",,\n", {{1, {"", "", ""}}}},
        {"empty line", "a\n\nb\n", {{1, {"a"}}, {2, {""}}, {3, {"b"}}}},
        {"quoted comma", "\"a,b\",c\n", {{1, {"a,b", "c"}}}},
        {"doubled quote", "\"say \"\"hi\"\"\",x\n", {{1, {"say \"hi\"", "x"}}}},
        {"empty quoted", "\"\",\"\"\"\"\n", {{1, {"", "\""}}}},
        {"quoted CR LF", "\"a,b\"\r\nc\r\n", {{1, {"a,b"}}, {2, {"c"}}}},
        {"line break inside quotes counts lines",
         "\"a\nb\",c\nd\n",
         {{1, {"a\nb", "c"}}, {3, {"d"}}}},
        {"CR LF inside quotes is kept", "\"a\r\nb\"\r\nc", {{1, {"a\r\nb"}}, {3, {"c"}}}},
        {"a quote inside an unquoted field", "a\"b,c\n", {{1, {"a\"b", "c"}}}},
        {"text after a closing quote", "\"a\"b,c\n", {{1, {"ab", "c"}}}},
        {"a quote never closed runs to the end", "\"a,b\nc\n", {{1, {"a,b\nc\n"}}}},
        {"blanks are kept", " a , b \n", {{1, {" a ", " b "}}}},
        {"a lone CR is a byte", "a\rb,c\n", {{1, {"a\rb", "c"}}}},
        {"GBK bytes", "张三,船长\n", {{1, {"张三", "船长"}}}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowsOf(c.text), c.rows);
    }
}

TEST(CsvReader, RecordBytesSpanItsLinesWithoutTheLineEnd) {
    const std::string text = "h\r\n\"x\ny\",z\r\nlast";
    CsvReader reader(text);
    CsvRecord record;
    std::vector<std::string> spans;
    while (reader.next(record))
        spans.push_back(text.substr(record.begin, record.end - record.begin));
    // The range covers the raw bytes, so the quotes stay in, unlike in the fields. The second
    // record runs from byte 3 to byte 10, where its CR stands.
    EXPECT_EQ(spans, (std::vector<std::string>{"h", "\"x\ny\",z", "last"}));
}

// A field past 64 KiB or a record past 1 MiB, whichever the text reaches first, and a quote
// that the text's end leaves open, with the line it opened on.
TEST(CsvReader, FaultsAtTheirLimits) {
    const std::string full(kCsvFieldLimit, 'x');
    // One byte short, to leave room for a quote written twice. The value is then exactly at the
    // limit although its raw text is longer, which shows that the limit counts the decoded bytes.
    const std::string fullButOne(kCsvFieldLimit - 1, 'x');
    // Sixteen full fields: a record past its limit by the fifteen commas.
    std::string sixteen = full;
    for (int i = 1; i < 16; ++i) sixteen += "," + full;
    const struct {
        const char* name;
        std::string text;
        size_t line;  // of the record looked at: the last
        // The first limit reached decides and a later one does not replace it, hence the two cases
        // that break both limits in opposite order.
        CsvFault fault;
        size_t openQuoteLine;
    } cases[] = {
        {"a field at its limit", "a\n" + full + ",b\n", 2, CsvFault::none, 0},
        {"a byte past it", "a\n" + full + "x,b\n", 2, CsvFault::fieldTooLong, 0},
        {"quotes written twice count once", "\"" + fullButOne + "\"\"\"\n", 1, CsvFault::none, 0},
        {"a CR LF is no part of a record at its limit",
         full + "," + std::string(kCsvRowLimit - kCsvFieldLimit - 1, ',') + "\r\n", 1,
         CsvFault::none, 0},
        {"a record past its limit", sixteen + "\n", 1, CsvFault::rowTooLong, 0},
        {"a field past its limit after the record is", sixteen + "," + full + "x\n", 1,
         CsvFault::rowTooLong, 0},
        {"a field past its limit before the record is", full + "x," + sixteen + "\n", 1,
         CsvFault::fieldTooLong, 0},
        {"a quote never closed", "a\nb,\"x\ny\n", 2, CsvFault::none, 2},
        {"a quote never closed, on a later line of its record", "a\n\"b\nc\",\"x\ny", 2,
         CsvFault::none, 3},
        {"and past the limits", "\"" + sixteen, 1, CsvFault::fieldTooLong, 1},
        {"a quote closed at the text's end", "a\n\"b\"", 2, CsvFault::none, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CsvReader reader(c.text);
        CsvRecord record;
        // Kept apart from record because the loop ends with one more call of next, the one that
        // finds nothing.
        CsvRecord last;
        while (reader.next(record)) last = record;
        EXPECT_EQ(last.line, c.line);
        EXPECT_EQ(last.fault, c.fault);
        EXPECT_EQ(last.openQuoteLine, c.openQuoteLine);
    }
}

// Fed in two parts split anywhere, the tracker ends as fed whole.
TEST(CsvReader, QuotesFollowedAcrossParts) {
    const struct {
        const char* text;
        // Whether the tracker still counts itself in a quoted field. After a closing quote this
        // stays true until the next byte tells whether the quote was doubled; openAtEnd answers
        // for a text that stops right there.
        bool inside;
        bool openAtEnd;
        size_t quoteLine;
    } cases[] = {
        {"\"ab", true, true, 1},
        {"\"a\"", true, false, 1},  // the last quote may be the first of two
        {"\"a\"\"", true, true, 1},
        {"\"a\"\"b\",c", false, false, 1},
        {"a\"b", false, false, 0},
        {"x,\"a\n\nb", true, true, 1},
        {"x\n\"a", true, true, 2},
        {"\"a\"b,\"c\nd", true, true, 1},
        {"\"a\nb\"x,y\n\"z", true, true, 3},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        // Both ends are included, so each text is also fed with an empty first part and with an
        // empty second one.
        for (size_t split = 0; split <= text.size(); ++split) {
            SCOPED_TRACE(text + " split at " + std::to_string(split));
            QuoteTracker quotes(1);
            quotes.feed(std::string_view(text).substr(0, split));
            quotes.feed(std::string_view(text).substr(split));
            EXPECT_EQ(quotes.inside(), c.inside);
            EXPECT_EQ(quotes.openAtEnd(), c.openAtEnd);
            // Outside quotes there is no opening line to ask for, so the table's figure is not
            // looked at.
            if (c.inside) {
                EXPECT_EQ(quotes.quoteLine(), c.quoteLine);
            }
        }
    }
}
