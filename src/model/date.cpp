/*
 * Reads and writes dates as YYYY-MM-DD text and converts them to and from a count of days in which
 * 1970-01-01 is 0. Parsing accepts only real calendar days of the years 1900 to 2200, while today
 * and fromDays fill the fields without that check. Writing tries the fixed ten characters of
 * writeTo first, and appendTo falls back on snprintf for values that do not fit them.
 */
#include "model/date.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"

namespace {

// "00" to "99", so that a date is written two digits at a time.
constexpr std::array<char, 200> digitPairs() {
    std::array<char, 200> text{};
    for (int i = 0; i < 100; ++i) {
        text[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        text[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return text;
}

constexpr std::array<char, 200> kDigitPairs = digitPairs();

// The value must be 0 to 99, or the copy reads outside the table: 7 copies the two characters at
// offset 14.
void writePair(char* at, int value) { std::memcpy(at, kDigitPairs.data() + 2 * value, 2); }

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthLength(int year, int month) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year)) return 29;
    // The month must be 1 to 12 here; isCalendarDay checks it before calling.
    return lengths[month - 1];
}

bool fieldsValid(int year, int month, int day) {
    if (year < 1900 || year > 2200) return false;
    return isCalendarDay(year, month, day);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digits(std::string_view text, size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

bool isCalendarDay(int year, int month, int day) {
    if (month < 1 || month > 12) return false;
    return day >= 1 && day <= monthLength(year, month);
}

bool Date::parse(std::string_view text, Date& target) {
    if (text.size() != 10) return false;
    if (text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isDigit(text[i])) return false;
    }
    const int y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
    if (!fieldsValid(y, m, d)) return false;
    // Set only after every check has passed, so a refused text leaves target as it was.
    target.year = y;
    target.month = m;
    target.day = d;
    return true;
}

Date Date::today() {
    const LocalTime now = localNow();
    Date date;
    date.year = now.year;
    date.month = now.month;
    date.day = now.day;
    return date;
}

// Days to a civil date and back, counting the year from 1 March so that the leap day is last.
int Date::toDays() const {
    const long long y = month <= 2 ? static_cast<long long>(year) - 1 : year;
    // Division truncates towards zero, so a negative year is shifted first to round down: year -1
    // falls in era -1 as its year 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long mp = month > 2 ? month - 3 : month + 9;
    // The month term gives the days before a month counted from March: 0 for March, 31 for April,
    // 61 for May.
    const long long doy = (153 * mp + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 2024-03-01 the era is 5 and doe is 8766, so the result is 730485 + 8766 - 719468 =
    // 19783.
    return static_cast<int>(era * 146097 + doe - 719468);
}

Date Date::fromDays(int days) {
    const long long z = static_cast<long long>(days) + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365: the last day of an era,
    // 146096, gives 145999 / 365 = 399, where a plain division would give 400.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    Date date;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the year that began in March, so they belong to the next calendar
    // year.
    date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

bool Date::isValid() const { return fieldsValid(year, month, day); }

std::string Date::toString() const {
    std::string text;
    appendTo(text);
    return text;
}

bool Date::writeTo(char* at) const {
    // Every save and report writes two dates a certificate: the usual case is spelt out by hand.
    if (year < 0 || year > 9999 || month < 0 || month > 99 || day < 0 || day > 99) return false;
    writePair(at, year / 100);
    writePair(at + 2, year % 100);
    at[4] = '-';
    writePair(at + 5, month);
    at[7] = '-';
    writePair(at + 8, day);
    return true;
}

void Date::appendTo(std::string& out) const {
    // Three ints of up to 11 characters, two dashes and the closing null need at most 36.
    char text[48];
    if (writeTo(text)) {
        out.append(text, 10);
        return;
    }
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    out += text;
}

std::ostream& operator<<(std::ostream& out, const Date& date) { return out << date.toString(); }
