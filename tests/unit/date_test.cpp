/*
 * Checks Date::parse at the edges of its range, 1900-01-01 to 2200-12-31, and on malformed text,
 * then the day count and the text forms. toDays counts from 1970-01-01, negative before it, and
 * fromDays has to undo it.
 */
#include "model/date.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(Date, ParseAcceptsValidDates) {
    for (const char* text :
         {"2024-02-29", "2000-02-29", "1900-01-01", "2200-12-31", "2023-12-31"}) {
        Date d;
        EXPECT_TRUE(Date::parse(text, d)) << text;
        EXPECT_EQ(d.toString(), text);
        EXPECT_TRUE(d.isValid());
    }
}

TEST(Date, ParseRejectsAndKeepsTarget) {
    for (const char* text :
         {"2023-02-29", "1900-02-29", "2100-02-29", "1899-12-31", "2201-01-01", "2024-00-10",
          "2024-13-01", "2024-04-31", "2024-01-00", "2024/01/01", "2024-1-05", "20240105",
          " 2024-01-05", "2024-01-05 ", "2024-01-0a", "", "+024-01-05", "2024-01-05x"}) {
        Date d;
        // A date that differs from the fresh one, so a parse that stored the year before refusing
        // the month of 2024-13-01 would show.
        d.year = 2001;
        d.month = 2;
        d.day = 3;
        EXPECT_FALSE(Date::parse(text, d)) << text;
        EXPECT_EQ(d.toString(), "2001-02-03") << text;
    }
    Date fresh;
    EXPECT_FALSE(Date::parse("2023-02-29", fresh));
    EXPECT_EQ(fresh.toString(), "1900-01-01");
}

TEST(Date, DayCounts) {
    auto days = [](const char* text) {
        Date d;
        EXPECT_TRUE(Date::parse(text, d)) << text;
        return d.toDays();
    };
    EXPECT_EQ(days("1970-01-01"), 0);
    EXPECT_EQ(days("1970-01-02"), 1);
    EXPECT_EQ(days("1969-12-31"), -1);
    EXPECT_EQ(days("2024-01-01"), 19723);
    // The step over February is 2 in a leap year, with the 29th between, and 1 otherwise.
    EXPECT_EQ(days("2024-03-01") - days("2024-02-28"), 2);
    EXPECT_EQ(days("2023-03-01") - days("2023-02-28"), 1);
    EXPECT_EQ(days("2025-01-01") - days("2024-01-01"), 366);
    EXPECT_EQ(days("2026-01-01") - days("2025-01-01"), 365);
}

TEST(Date, FromDaysInvertsToDaysOverTheWholeRange) {
    Date first, last;
    ASSERT_TRUE(Date::parse("1900-01-01", first));
    ASSERT_TRUE(Date::parse("2200-12-31", last));
    int expected = first.toDays();
    // Both ends are included. Getting each n back also proves that no two counts share a date.
    for (int n = first.toDays(); n <= last.toDays(); ++n) {
        const Date d = Date::fromDays(n);
        ASSERT_TRUE(d.isValid()) << n;
        ASSERT_EQ(d.toDays(), expected++) << n;
    }
}

TEST(Date, TextForms) {
    Date d;
    EXPECT_EQ(d.toString(), "1900-01-01");
    d.year = 2024;
    d.month = 3;
    d.day = 5;
    EXPECT_EQ(d.toString(), "2024-03-05");
    std::ostringstream out;
    out << d;
    EXPECT_EQ(out.str(), "2024-03-05");
    // Four digits are the least width, so a longer year is written whole.
    d.year = 12345;
    EXPECT_EQ(d.toString(), "12345-03-05");
}
