// A spreadsheet file read a part at a time gives the text and the checks of the file read whole,
// wherever the parts end.

#include "transfer/sheet_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/crew_manager.h"
#include "model/date.h"
#include "temp_dir.h"
#include "transfer/import_rows.h"

namespace {

// UTF-8 bytes written in the source as UTF-8 (narrow literals here become GBK).
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Rows enough for a few parts of a megabyte, each line different in length, so that the reads
// end inside characters, lines and quoted fields. `row` makes the row of a number.
template <class Row>
std::string manyRows(std::string text, size_t bytes, Row row) {
    for (int i = 0; text.size() < bytes; ++i) text += row(i);
    return text;
}

SheetText partsOf(const std::string& path, size_t& lineEnds) {
    SheetFile file;
    EXPECT_EQ(file.open(path), OpenResult::ok);
    lineEnds = file.lineEnds();
    SheetText whole;
    SheetText part;
    while (file.more(part, part.gbk.size())) {
        for (size_t at : part.unmapped) whole.unmapped.push_back(whole.gbk.size() + at);
        whole.gbk += part.gbk;
    }
    EXPECT_FALSE(file.failed());
    return whole;
}

const std::string kMark = "\xEF\xBB\xBF";

}  // namespace

TEST(SheetFile, PartsGiveTheTextOfTheWholeFile) {
    const auto chinese = [](int i) {
        return std::string("C") + std::to_string(i) + utf8(u8",张三丰") +
               std::string(size_t(i % 7), 'x') + utf8(u8",船长\r\n");
    };
    // Every third row has a quoted field of three lines, with a quote written twice.
    const auto quoted = [](int i) {
        return i % 3 != 0 ? std::string("C") + std::to_string(i) + ",ab\n"
                          : std::string("C") + std::to_string(i) +
                                utf8(u8",\"第一行\n\"\"二\"\"\r\n三\",x\n");
    };
    const std::string rows = manyRows("", 2500000, chinese);
    const std::string valid = manyRows("", 2500000, quoted);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 with the mark", kMark + rows},
        {"UTF-8 without it", rows},
        {"quoted line breaks across the parts' ends", valid},
        // The first megabytes are UTF-8: the file is GBK all the same.
        {"no UTF-8 only near the end", rows + "\xFF\n" + rows.substr(0, 100)},
        {"GBK", manyRows("", 2500000, [](int i) { return std::to_string(i) + ",张三,船长\n"; })},
        {"characters GBK lacks after a mark, and bytes that are no UTF-8",
         kMark + manyRows("", 2500000,
                          [](int i) {
                              return i % 1000 == 0 ? utf8(u8"a\U0001F600b,\xE5\n")
                                                   : utf8(u8"张三,船长\n");
                          })},
        {"a quote never closed", "h\n\"" + rows},
        {"no line end at all", std::string(3000000, 'a')},
        {"no line end after the last line", rows + "last"},
        {"a mark alone", kMark},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("sheet.csv", c.bytes);
        size_t lineEnds = 0;
        const SheetText parts = partsOf(dir.file("sheet.csv"), lineEnds);
        const SheetText whole = sheetTextOf(c.bytes);
        EXPECT_TRUE(parts.gbk == whole.gbk);
        EXPECT_EQ(parts.unmapped, whole.unmapped);
        EXPECT_EQ(lineEnds, static_cast<size_t>(std::count(c.bytes.begin(), c.bytes.end(), '\n')));
    }
}

TEST(SheetFile, MissingFileRefused) {
    TempDir dir;
    SheetFile file;
    EXPECT_EQ(file.open(dir.file("none.csv")), OpenResult::missing);
}

// A workbook or UTF-16 text is known by its first bytes and gives no text to read rows from.
TEST(SheetFile, FilesThatAreNoTextGiveNoPart) {
    const std::string rows = utf8(u8"工号,姓名\nC001,张三\n");
    const struct {
        std::string bytes;
        FileKind kind;
    } cases[] = {
        {"PK\x03\x04" + rows + std::string(3000000, 'x'), FileKind::workbook},
        {"\xFF\xFE" + rows, FileKind::utf16},
        {rows, FileKind::text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        TempDir dir;
        dir.write("sheet.csv", c.bytes);
        SheetFile file;
        ASSERT_EQ(file.open(dir.file("sheet.csv")), OpenResult::ok);
        EXPECT_EQ(file.kind(), c.kind);
        SheetText text;
        EXPECT_EQ(file.more(text, 0), c.kind == FileKind::text);
        EXPECT_FALSE(file.failed());
    }
}

// Refused rows on both sides of the parts' ends keep their line numbers, and a key of a row in
// one part is known in the next.
TEST(SheetFile, RowsCheckedAcrossParts) {
    CrewManager manager("crew.txt", "cert.txt");
    manager.loadText("C001\t张三\t男\t1985-04-12\t船长\t139\n", "");
    const Date today = Date::today();
    const std::string dates = std::string(",") + Date::fromDays(today.toDays() - 10).toString() +
                              "," + Date::fromDays(today.toDays() + 300).toString();
    const std::string header = utf8(
        u8"证书编号,工号,类别,证书名称,发证日期,到期日期,签发机关,职务,适用船型,体检机构,"
        u8"体检结论,培训项目\r\n");
    const auto row = [&](int i) {
        const std::string number = std::string("N") + std::to_string(i);
        if (i % 2 == 1) {
            // Quoted line breaks, refused: the parts' ends fall inside such rows, which are then
            // read again with the next part.
            return number + ",C001,3,\"x\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\ny\"" + dates +
                   utf8(u8",局,,,,,安全\r\n");
        }
        switch (i % 500) {
            case 8:  // a number of an earlier row, maybe in an earlier part
                return std::string("N") + std::to_string(i - 400) + ",C001,3,x" + dates +
                       utf8(u8",局,,,,,安全\r\n");
            case 14:  // a character GBK lacks
                return number + utf8(u8",C001,3,\U0001F600") + dates + utf8(u8",局,,,,,安全\r\n");
            default:
                return number + ",C001,3," + std::string(size_t(i % 5), 'x') + dates +
                       utf8(u8",局,,,,,安全\r\n");
        }
    };
    const std::string csv = kMark + manyRows(header, 2500000, row);
    TempDir dir;
    dir.write("certs.csv", csv);
    SheetFile file;
    ASSERT_EQ(file.open(dir.file("certs.csv")), OpenResult::ok);
    const ImportPlan parts = planImport(Sheet::certs, file, manager);
    const ImportPlan whole = planImport(Sheet::certs, sheetTextOf(csv), manager);
    EXPECT_FALSE(file.failed());
    EXPECT_GT(parts.refusals.size(), 10000u);
    EXPECT_EQ(parts.refusals, whole.refusals);
    EXPECT_EQ(parts.lines, whole.lines);
    ASSERT_EQ(parts.additions.certs.size(), whole.additions.certs.size());
    EXPECT_EQ(parts.accepted, whole.accepted);
    for (size_t i = 0; i < parts.additions.certs.size(); i += 997) {
        EXPECT_EQ(parts.additions.certs[i]->certNo, whole.additions.certs[i]->certNo);
    }
}

// A field past 64 KiB, a row past 1 MiB and a quote never closed stop the reading at their
// line, in a file read a part at a time as in its text read whole, wherever the parts end;
// the refusals before stay, and no row after is checked.
TEST(SheetFile, ReadingStopsAtARowPastItsLimits) {
    CrewManager manager("crew.txt", "cert.txt");
    manager.loadText("C001\t张三\t男\t1985-04-12\t船长\t139\n", "");
    const std::string before = utf8(u8"工号,姓名,性别,出生日期,职务,联系电话\n") +
                               utf8(u8"C001,乙,女,1990-06-30,大副,1\n");
    const std::string after = utf8(u8"\nC001,丙,男,1990-06-30,水手,1\n");
    const std::string taken = "  第 2 行：该工号已存在！";
    std::string manyFields = "C003";
    while (manyFields.size() <= (size_t(3) << 20)) manyFields += "," + std::string(60000, 'y');
    const std::string long3 = std::string(3 << 20, 'x');
    std::string lines3;  // three megabytes over many lines
    for (int i = 0; i < 30000; ++i) lines3 += std::string(100, 'z') + "\n";
    const struct {
        const char* name;
        std::string row;  // from line 3
        std::string refusal;
    } cases[] = {
        {"a field past its limit", "C003," + long3 + ",x", "  第 3 行：有一格超过 64 KiB。"},
        {"a quoted field past its limit", "C003,\"" + lines3 + "\",x",
         "  第 3 行：有一格超过 64 KiB。"},
        {"a row past its limit", manyFields, "  第 3 行：这一行超过 1 MiB。"},
        {"a quote never closed", "C003,\"a\nb\",x,\"" + lines3, "  第 4 行：引号没有闭合。"},
        {"and past a field's limit", "C003,\"" + long3, "  第 3 行：引号没有闭合。"},
        {"a quote never closed within the limits", "C003,\"ab\nc", "  第 3 行：引号没有闭合。"},
    };
    for (const auto& c : cases) {
        for (const bool mark : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (mark ? ", UTF-8 with the mark" : ""));
            const std::string csv = (mark ? kMark : "") + before + c.row + after;
            TempDir dir;
            dir.write("crew.csv", csv);
            SheetFile file;
            ASSERT_EQ(file.open(dir.file("crew.csv")), OpenResult::ok);
            const ImportPlan parts = planImport(Sheet::crew, file, manager);
            const ImportPlan whole = planImport(Sheet::crew, sheetTextOf(csv), manager);
            EXPECT_FALSE(file.failed());
            EXPECT_EQ(parts.refusals, (std::vector<std::string>{taken, c.refusal}));
            EXPECT_EQ(whole.refusals, parts.refusals);
            EXPECT_EQ(parts.accepted, 0u);
        }
    }
}
