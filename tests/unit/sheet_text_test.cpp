/*
 * Checks the handling of sheet text as bytes: telling UTF-8 from GBK, cutting a run of bytes
 * between characters, converting to GBK and back, reading dates, and telling workbooks and UTF-16
 * from plain text. Narrow literals stand for GBK and those passed through utf8() for UTF-8, so
 * both encodings sit side by side in the tables. The tests share no state and can run in any
 * order.
 */
#include "transfer/sheet_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/date.h"
#include "platform/encoding.h"

namespace {

// UTF-8 bytes written in the source as UTF-8 (narrow literals here become GBK).
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

}  // namespace

// The check has to be strict enough to turn GBK away: 张 is D5 C5 there, and D5 would open a
// two-byte UTF-8 character, but C5 is no continuation byte.
TEST(SheetText, Utf8Validity) {
    const struct {
        // Where the letter a follows an escape the literal is broken in two, because a hex escape
        // takes in every hex digit after it and would read \xBCa as one value.
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"", true},
        {"ascii only, 1985-04-12", true},
        {utf8(u8"张三,船长"), true},
        {utf8(u8"\U0001F600"), true},  // four bytes
        {"张三", false},               // GBK
        {"\xC0\xAF", false},           // overlong
        {"\xE0\x80\xAF", false},       // overlong
        {"\xED\xA0\x80", false},       // a surrogate
        {"\xF4\x90\x80\x80", false},   // past U+10FFFF
        {"\xE5\xBC", false},           // cut off
        {"\xE5\xBC"
         "a",
         false},          // cut off inside
        {"\x80", false},  // a stray continuation byte
    };
    for (const auto& c : cases) EXPECT_EQ(isUtf8(c.bytes), c.utf8) << c.bytes;
}

// A cut never splits a character, and checking both sides finds what checking the whole does.
TEST(SheetText, Utf8CutKeepsCharactersWhole) {
    const struct {
        std::string bytes;
        // The number of bytes that may be handled now; the rest waits for what follows. The last
        // character waits even when it is whole, unless it is ASCII: "ab" gives 2, but "a" and a
        // three-byte character give 1.
        size_t cut;
    } cases[] = {
        {"", 0},
        {"ab", 2},
        {"a\xE5\xBC", 1},             // a character cut off
        {"a\xE5\xBC\xA0", 1},         // a whole one goes with what follows
        {utf8(u8"a\U0001F600"), 1},   // four bytes
        {"\xE5", 0},                  // a lead byte alone
        {"a\x80", 2},                 // a stray continuation byte: no character
        {"\xF0\x80\x80\x80\x80", 5},  // more continuation bytes than fit one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8Cut(c.bytes), c.cut) << c.bytes;
        const std::string_view bytes(c.bytes);
        const size_t cut = utf8Cut(bytes);
        const bool valid = isUtf8(bytes);
        // Only valid text promises two valid sides: "a" and a four-byte character, cut at 1, leave
        // one whole character on each. For broken bytes the table fixes just the position.
        if (valid) {
            EXPECT_TRUE(isUtf8(bytes.substr(0, cut)) && isUtf8(bytes.substr(cut)));
        }
    }
}

TEST(SheetText, EncodingDetectedAndConverted) {
    const struct {
        const char* name;
        std::string bytes;
        std::string gbk;
        // Byte offsets of the question marks in the GBK result, not in the input and not counted
        // in characters: in "张?三" the mark stands at 2, as 张 takes two bytes. A UTF-8 mark at the
        // front is dropped and not counted.
        std::vector<size_t> unmapped;
    } cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8(u8"工号,姓名\r\n"), "工号,姓名\r\n", {}},
        {"UTF-8 without a mark", utf8(u8"张三,船长\n"), "张三,船长\n", {}},
        {"GBK as it is", "张三,船长\n", "张三,船长\n", {}},
        {"ASCII", "C001,1985-04-12\n", "C001,1985-04-12\n", {}},
        {"a character GBK lacks", utf8(u8"张\U0001F600三"), "张?三", {2}},
        {"two of them", utf8(u8"\U0001F600a\uD55C"), "?a?", {0, 2}},
        {"a mark, then bytes that are no UTF-8",
         "\xEF\xBB\xBF"
         "a\xFF"
         "b",
         "a?b",
         {1}},
        {"a cut character after a mark",
         "\xEF\xBB\xBF"
         "a\xE5\xBC",
         "a?",
         {1}},
        {"a broken character",
         "\xEF\xBB\xBF"
         "\xE5\xBC"
         "a",
         "?a",
         {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a mark, bytes that are not valid UTF-8 are taken as GBK and kept. With one they
        // stay UTF-8 whatever follows, so the two bytes of a cut character become a single
        // question mark.
        const SheetText text = sheetTextOf(c.bytes);
        EXPECT_EQ(text.gbk, c.gbk);
        EXPECT_EQ(text.unmapped, c.unmapped);
        // The temporary is gone before the result is read, so the result must not point into the
        // bytes it was made from.
        const SheetText moved = sheetTextOf(std::string(c.bytes));
        EXPECT_EQ(moved.gbk, c.gbk);
        EXPECT_EQ(moved.unmapped, c.unmapped);
    }
}

TEST(SheetText, ToUtf8AndBack) {
    const std::string gbk = "船员 张三，健康证“合格” C001";
    const std::string converted = utf8FromGbk(gbk);
    // The middle form is compared with a literal too, as two conversions wrong in opposite ways
    // would still give the first text back.
    EXPECT_EQ(converted, utf8(u8"船员 张三，健康证“合格” C001"));
    std::vector<size_t> unmapped;
    EXPECT_EQ(gbkFromUtf8Marked(converted, unmapped), gbk);
    EXPECT_TRUE(unmapped.empty());
}

TEST(SheetText, DatesAsSpreadsheetsWriteThem) {
    const struct {
        const char* text;
        const char* stored;      // nullptr: refused
        // An impossible day is told before the year's range is looked at: 1899-02-29 is noSuchDay,
        // while 1899/12/31, a real day outside the range, is wrongShape. Shape comes before both,
        // so 2029-02-30x is wrongShape.
        bool noSuchDay = false;  // refused as a day no calendar has, not for its shape
    } cases[] = {
        {"2024-03-05", "2024-03-05"},  {"2024-3-5", "2024-03-05"},    {"2024/3/5", "2024-03-05"},
        {"2024/03/05", "2024-03-05"},  {"2024/12/31", "2024-12-31"},  {"2024-2-29", "2024-02-29"},
        {"2023/2/29", nullptr, true},  {"2024/13/1", nullptr, true},  {"2024-0-1", nullptr, true},
        {"2029-02-30", nullptr, true}, {"2029-04-31", nullptr, true}, {"2029/2/0", nullptr, true},
        {"2024-00-00", nullptr, true}, {"1899-02-29", nullptr, true}, {"2300/13/1", nullptr, true},
        {"2024/3-5", nullptr},         {"24/3/5", nullptr},           {"2024/003/5", nullptr},
        {"2024.3.5", nullptr},         {" 2024/3/5", nullptr},        {"2024/3/5 0:00", nullptr},
        {"1899/12/31", nullptr},       {"2201/1/1", nullptr},         {"", nullptr},
        {"2024//5", nullptr},          {"2024/3/", nullptr},          {"2029-02-30x", nullptr},
    };
    for (const auto& c : cases) {
        // A day that no row holds, so a refused text shows whether the date was left alone.
        Date date{2000, 1, 1};
        const SheetDateRead read = readSheetDate(c.text, date);
        EXPECT_EQ(read, c.stored      ? SheetDateRead::ok
                        : c.noSuchDay ? SheetDateRead::noSuchDay
                                      : SheetDateRead::wrongShape)
            << c.text;
        // Both functions get the same date, so the check below also fails if either of them
        // changes it for a refused text.
        EXPECT_EQ(parseSheetDate(c.text, date), c.stored != nullptr) << c.text;
        EXPECT_EQ(date.toString(), c.stored ? c.stored : "2000-01-01") << c.text;
    }
}

TEST(SheetText, WorkbooksAndUtf16KnownByTheirFirstBytes) {
    using namespace std::string_literals;
    // A sheet's header and a row in UTF-16 without a mark: NULs on one side of the pairs.
    const auto utf16 = [](std::u16string text, bool bigEnd) {
        std::string bytes;
        for (const char16_t unit : text) {
            // ASCII has a zero high byte, so C is 43 00 with the low byte first and 00 43 with the
            // high byte first.
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            bytes += bigEnd ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    // Its commas and line end are the only source of NULs: 7 in 23 pairs, all on one side, which
    // must be enough to know UTF-16.
    const std::u16string chineseHeader = u"工号,姓名,性别,出生日期,职务,联系电话\r\n";
    // These rows are 22 bytes, an even number, so NULs in what is appended keep their side of the
    // pairs. In the longer text below two NULs share a side, but among 27 pairs they are too few
    // for UTF-16.
    const std::string gbkRows = "工号,姓名\r\nC001,张三\r\n";
    const struct {
        const char* name;
        // Rows with a NUL inside carry the s suffix, which keeps the full length; a plain literal
        // would end at the first NUL.
        std::string bytes;
        FileKind kind;
    } cases[] = {
        {"xlsx", "PK\x03\x04\x14\x00\x06\x00"s + "[Content_Types].xml", FileKind::workbook},
        {"xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00"s, FileKind::workbook},
        {"the signature cut short", "\xD0\xCF\x11\xE0\xA1\xB1"s, FileKind::text},
        {"a zip's other records", "PK\x05\x06"s, FileKind::text},
        {"PK in a text", "PK,C001\n", FileKind::text},
        {"UTF-16LE with its mark", "\xFF\xFE"s + utf16(u"C001", false), FileKind::utf16},
        {"UTF-16BE with its mark", "\xFE\xFF"s + utf16(u"C001", true), FileKind::utf16},
        {"a mark alone", "\xFF\xFE", FileKind::utf16},
        {"UTF-16LE, Chinese header",
         utf16(chineseHeader + u"C001,张三,男,1990-01-02,船长,1\r\n", false), FileKind::utf16},
        {"UTF-16BE, Chinese header alone", utf16(chineseHeader, true), FileKind::utf16},
        {"UTF-16LE, ASCII", utf16(u"a,b\n", false), FileKind::utf16},
        {"UTF-16 far into the file",
         std::string(kFileKindBytes, 'x') + utf16(u"C001,C002,C003", false), FileKind::text},
        {"GBK", gbkRows, FileKind::text},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8(u8"工号,姓名\r\n"), FileKind::text},
        {"a NUL in a text", gbkRows + "C002,\0x\n"s, FileKind::text},
        {"a few NULs on one side in a longer text", gbkRows + "C002,\0x\0y\n"s + gbkRows,
         FileKind::text},
        {"NULs on both sides", "a\0\0b\0\0"s, FileKind::text},
        {"nothing", "", FileKind::text},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileKindOf(c.bytes), c.kind) << c.name;
    }
}
