#pragma once

#include <ostream>
#include <string>
#include <string_view>

struct Date {
    int year = 1900;
    int month = 1;
    int day = 1;

    static bool parse(std::string_view text, Date& target);
    static Date today();
    // The date of a day count, the inverse of toDays.
    static Date fromDays(int days);

    bool isValid() const;
    int toDays() const;
    std::string toString() const;
    // The same text appended to a line being built.
    void appendTo(std::string& out) const;
    // The ten characters of a date of four-digit year and two-digit month and day, written at
    // `at`; false, and nothing written, for any other.
    bool writeTo(char* at) const;
};

// Whether the month and the day name a day of that year's calendar, whatever the year (a date
// the register keeps is also of a year from 1900 to 2200).
bool isCalendarDay(int year, int month, int day);

std::ostream& operator<<(std::ostream& out, const Date& date);
