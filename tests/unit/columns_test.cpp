#include "text/columns.h"

#include <gtest/gtest.h>

#include <string>

#include "console/text.h"
#include "platform/encoding.h"
#include "wcwidth.h"

TEST(Columns, GbkConsoleAndUtf8Terminal) {
    const struct {
        std::string text;
        size_t gbk;
        size_t utf8;
    } cases[] = {
        {"船长", 4, 4},
        {"“合格”", 8, 6},  // the quotation marks are narrow on a UTF-8 terminal
        {"·—…", 6, 3},
        {"αΩЖя", 8, 4},          // Greek and Cyrillic
        {"①Ⅻ│℃", 8, 4},          // enclosed and Roman numerals, box drawing, letterlike
        {"，、。《》", 10, 10},  // CJK and full-width punctuation stay wide
        {"ab 1", 4, 4},
        {"a\x81", 2, 2},  // a lead byte cut off at the end is one column
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textColumns(c.text, false), c.gbk) << c.text;
        EXPECT_EQ(textColumns(c.text, true), c.utf8) << c.text;
    }
}

// Every GBK character is given the columns the C library gives its Unicode form.
TEST(Columns, EveryGbkCharacterAsWcwidthMeasuresIt) {
    if (!wcwidthKnown()) GTEST_SKIP() << "no C.UTF-8 locale";
    int differences = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            std::string utf8;
            if (!utf8FromGbkExactly(pair, utf8)) continue;
            const int expected = wcwidthOf(utf8);
            if (expected < 1) continue;  // unassigned here: the terminal's guess
            if (charColumns(pair, 0, true) != expected && ++differences <= 10) {
                ADD_FAILURE() << std::hex << lead << trail << " " << expected;
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(Columns, CellsArePaddedToTheColumnsTheScreenShows) {
    const struct {
        bool utf8Screen;
        std::string text;
        int width;
        std::string cell;
    } cases[] = {
        {false, "“合格”", 10, "“合格”  "},  // a GBK console, a pipe or a file: bytes
        {true, "“合格”", 10, "“合格”    "},
        {true, "船长", 6, "船长  "},
        {true, "Петров", 12, "Петров      "},
        {true, "“合格”水手船员", 10, "“合格”水手船员"},  // never cut
    };
    for (const auto& c : cases) {
        setScreenShowsUtf8(c.utf8Screen);
        EXPECT_EQ(pad(c.text, c.width), c.cell) << c.utf8Screen << c.text;
        std::string row = "x";
        appendCell(row, c.text, c.width);
        EXPECT_EQ(row, "x" + c.cell);
    }
    setScreenShowsUtf8(false);
}
