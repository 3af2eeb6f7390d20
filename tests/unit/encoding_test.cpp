#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// UTF-8 bytes whatever the execution character set (GBK here).
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

}  // namespace

TEST(Encoding, GbkToUtf8ShowsWhatIsNoGbkAsQuestionMarks) {
    const struct {
        std::string gbk;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"C001\t2026-01-01\r\n", "C001\t2026-01-01\r\n"},
        {"船员甲", utf8(u8"船员甲")},
        {"乙\xFF", utf8(u8"乙?")},    // a byte that begins no character
        {"\x81 乙", utf8(u8"? 乙")},  // a lead byte without its second byte
        {"乙\x81", utf8(u8"乙?")},    // cut off at the end
        {std::string(5000, 'a') + "船", std::string(5000, 'a') + utf8(u8"船")},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        if (c.shown.find('?') != std::string::npos) continue;  // the system's own stand-in there
#endif
        EXPECT_EQ(utf8FromGbk(c.gbk), c.shown) << c.gbk;
    }
}

TEST(Encoding, Utf8ToGbkOnlyWhatGbkCanHold) {
    const struct {
        std::string utf8;
        bool converts;
        std::string gbk;
    } cases[] = {
        {"", true, ""},
        {"admin", true, "admin"},
        {utf8(u8"管理员甲"), true, "管理员甲"},
        {utf8(u8"\U0001F600"), false, ""},  // no GBK form
        {"\xE7\xAE", false, ""},            // cut off in the middle of a character
        {"管理员", false, ""},              // GBK bytes are no UTF-8
    };
    for (const auto& c : cases) {
        std::string gbk = "unchanged";
        EXPECT_EQ(gbkFromUtf8(c.utf8, gbk), c.converts) << c.utf8;
        EXPECT_EQ(gbk, c.converts ? c.gbk : "unchanged") << c.utf8;
        if (c.converts) {
            std::string back;
            EXPECT_TRUE(utf8FromGbkExactly(gbk, back));
            EXPECT_EQ(back, c.utf8);
        }
    }
}

namespace {

// The text cut after line ends into pieces of about `size` bytes.
std::vector<std::string> piecesOf(const std::string& text, size_t size) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', std::min(text.size(), start + size));
        end = end == std::string::npos ? text.size() : end + 1;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

}  // namespace

// A long text (a spreadsheet file) converts exactly as the same text in short pieces: every
// GBK pair, bytes that begin none, a lead byte cut off at the end.
TEST(Encoding, LongGbkTextConvertsAsItsPieces) {
    std::string gbk = "\x80\n\xFF\n\x81 \n\x81\x7F\n";
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            gbk += static_cast<char>(lead);
            gbk += static_cast<char>(trail);
            gbk += '\n';
        }
    }
    gbk += "船\x81";
    ASSERT_GT(gbk.size(), size_t(64) << 10);
    std::string pieces;
    for (const std::string& piece : piecesOf(gbk, 4000)) pieces += utf8FromGbk(piece);
    EXPECT_EQ(utf8FromGbk(gbk), pieces);
}

// The same the other way, with the places of the characters GBK has not: every character
// below U+10000.
TEST(Encoding, LongUtf8TextConvertsAsItsPieces) {
    std::string plane;
    for (char32_t code = 1; code < 0x10000; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        if (code < 0x80) {
            plane += static_cast<char>(code);
        } else if (code < 0x800) {
            plane += static_cast<char>(0xC0 | code >> 6);
            plane += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            plane += static_cast<char>(0xE0 | code >> 12);
            plane += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            plane += static_cast<char>(0x80 | (code & 0x3F));
        }
        plane += '\n';
    }
    // Then a text that also holds a character beyond and bytes that are no UTF-8.
    const std::string texts[] = {
        plane, std::string(70000, 'a') + utf8(u8"张\uD55C\U0001F600三") + "\xE5\xBC" + "a\xFF\n"};
    for (const std::string& text : texts) {
        std::string pieces;
        std::vector<size_t> piecesUnmapped;
        for (const std::string& piece : piecesOf(text, 4000)) {
            std::vector<size_t> unmapped;
            const std::string gbk = gbkFromUtf8Marked(piece, unmapped);
            for (size_t at : unmapped) piecesUnmapped.push_back(pieces.size() + at);
            pieces += gbk;
        }
        std::vector<size_t> unmapped;
        EXPECT_EQ(gbkFromUtf8Marked(text, unmapped), pieces);
        EXPECT_EQ(unmapped, piecesUnmapped);
        EXPECT_FALSE(unmapped.empty());
        // In the text's own place, after a mark of three bytes.
        std::string inPlace = "\xEF\xBB\xBF" + text;
        std::vector<size_t> inPlaceUnmapped;
        gbkFromUtf8MarkedInPlace(inPlace, 3, inPlaceUnmapped);
        EXPECT_EQ(inPlace, pieces);
        EXPECT_EQ(inPlaceUnmapped, piecesUnmapped);
    }
}
