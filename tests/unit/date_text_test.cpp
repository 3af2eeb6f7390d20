#include <gtest/gtest.h>

#include "model/date.h"

// The text form is written by hand for four-digit years and by the C library beyond them; both
// must give what "%04d-%02d-%02d" gives.
TEST(DateText, EveryRangeGivesThePrintfForm) {
    const struct {
        Date date;
        const char* text;
    } cases[] = {
        {{1900, 1, 1}, "1900-01-01"},   {{2024, 2, 29}, "2024-02-29"},
        {{2200, 12, 31}, "2200-12-31"}, {{0, 0, 0}, "0000-00-00"},
        {{9999, 99, 99}, "9999-99-99"}, {{10000, 1, 1}, "10000-01-01"},
        {{-5, 1, 1}, "-005-01-01"},     {{2024, 100, 7}, "2024-100-07"},
        {{2024, 1, -3}, "2024-01--3"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.date.toString(), c.text) << c.text;
}
