#include "transfer/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
    EXPECT_EQ(spans, (std::vector<std::string>{"h", "\"x\ny\",z", "last"}));
}
