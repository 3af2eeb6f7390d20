#include "console/text.h"

#include <gtest/gtest.h>

TEST(Text, Trim) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {" \t\r\n ", ""},
        {"\tab c\r", "ab c"},
        {"  x  ", "x"},
        {"\v x", "\v x"},      // only space, tab, CR and LF are blank
        {"　名　", "　名　"},  // a full-width space stays
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

TEST(Text, StrToInt) {
    const struct {
        std::string in;
        bool ok;
        int value;
    } cases[] = {
        {"42", true, 42},
        {" -7", true, -7},
        {"+5", true, 5},
        {"007", true, 7},
        {"12 ", true, 12},
        {"\t9\r\n", true, 9},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"12abc", false, 0},
        {"1 2", false, 0},
        {"3.5", false, 0},
        {"abc", false, 0},
        {"-", false, 0},
        {"", false, 0},
        {"0x1F", false, 0},
        {"1,000", false, 0},
        {"+-1", false, 0},
        {std::string("1\0", 2), false, 0},
    };
    for (const auto& c : cases) {
        int out = 12345;
        EXPECT_EQ(strToInt(c.in, out), c.ok) << c.in;
        EXPECT_EQ(out, c.ok ? c.value : 12345) << c.in;  // a failure leaves the output alone
    }
}

TEST(Text, Pad) {
    EXPECT_EQ(pad("ab", 5), "ab   ");
    EXPECT_EQ(pad("abcdef", 5), "abcdef");
    EXPECT_EQ(pad("船长", 6), "船长  ");  // a Chinese character is two bytes
    EXPECT_EQ(pad("ab", 0), "ab");
    EXPECT_EQ(pad("ab", -3), "ab");
    EXPECT_EQ(pad("", 3), "   ");
}

TEST(Text, AppendedCellsFillLikePad) {
    const struct {
        std::string text;
        int width;
    } cases[] = {{"ab", 5}, {"abcdef", 5}, {"船长", 6}, {"ab", 0}, {"ab", -3}, {"", 3}};
    for (const auto& c : cases) {
        std::string row = "x";
        appendCell(row, c.text, c.width);
        // Appended, not "x" + pad(...): GCC 12 warns falsely (-Wrestrict) on that form.
        std::string expected = "x";
        expected += pad(c.text, c.width);
        EXPECT_EQ(row, expected) << c.text << c.width;
    }
    std::string numbers;
    appendNumberCell(numbers, -15, 6);
    appendNumberCell(numbers, 1234567890123LL, 0);
    EXPECT_EQ(numbers, "-15   1234567890123");
}

TEST(Text, ControlBytesShowAsQuestionMarksInCells) {
    const std::string raw = std::string("\x1b]0;t\x07王\x7f", 9) + std::string(1, '\0') + "\t";
    const std::string shown =
        "?]0;t?王??"
        "?";
    EXPECT_EQ(screenText(raw), shown);
    EXPECT_EQ(screenText("船长 C-1"), "船长 C-1");  // GBK bytes are never control bytes
    EXPECT_EQ(pad(raw, 14), shown + "   ");
    std::string row;
    appendCell(row, raw, 4);
    EXPECT_EQ(row, shown);
}

TEST(Text, SearchMatchesWholeCharactersOnly) {
    const struct {
        std::string text, key;
        bool found;
    } cases[] = {
        {"王五", "跷", false},       // F5 CE straddles 王 (CD F5) and 五 (CE E5)
        {"王五", "王", true},        // at the start
        {"王五", "五", true},        // at the end
        {"欧阳明月", "阳明", true},  // in the middle
        {"王五", "王五", true},      // the whole name
        {"王五跷", "跷", true},      // found where it begins a character
        {"王五", "\xcd", false},     // a lead byte typed alone
        {"王五", "\xe5", false},     // a trail byte typed alone
        {"王五", "王五六", false},   // longer than the name
        {"Tom王", "om", true},       // ASCII matches at every byte
        {"王a",
         "\xf5"
         "a",
         false},                   // a trail byte and the letter after it
        {"ab\xcd", "\xcd", true},  // a lead byte left alone at the end is a character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(containsWholeChars(c.text, c.key), c.found) << c.text << " / " << c.key;
    }
}

TEST(Text, ControlBytesRefusedWhereverTheyStand) {
    // Every place in a value longer than the eight bytes looked at together, for each byte
    // refused; a tab, a space, GBK's bytes (0x80 and above) and "~" beside DEL pass.
    const std::string plain = "船员张伟 No.1234 远洋";
    EXPECT_EQ(controlRefusal({plain, "~", "\t", std::string(20, '\xFE')}), nullptr);
    for (const char refused : {'\x00', '\x01', '\n', '\r', '\x1B', '\x1F', '\x7F'}) {
        for (size_t at = 0; at <= plain.size(); ++at) {
            std::string value = plain;
            value.insert(at, 1, refused);
            EXPECT_NE(controlRefusal({"ok", value}), nullptr)
                << static_cast<int>(refused) << " at " << at;
        }
    }
    for (size_t at = 0; at <= plain.size(); ++at) {
        std::string value = plain;
        value.insert(at, 1, '\t');
        EXPECT_EQ(controlRefusal({value}), nullptr) << "a tab at " << at;
        EXPECT_NE(tabRefusal({"ok", value}), nullptr) << "a tab at " << at;
    }
}
