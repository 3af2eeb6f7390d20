/*
 * Trims text, parses whole numbers and fills table cells with spaces. Widths count bytes, not
 * columns on the screen, and a text wider than its cell is kept whole rather than cut. The parser
 * writes its result only on success.
 */
#include "console/text.h"

#include <charconv>
#include <cstdint>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// White space as a C++ stream skips it in the classic locale.
bool isStreamSpace(char c) { return isBlank(c) || c == '\v' || c == '\f'; }

}  // namespace

std::string trim(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && isBlank(text[first])) ++first;
    if (first == text.size()) return std::string();
    size_t last = text.size() - 1;
    while (isBlank(text[last])) --last;
    return text.substr(first, last - first + 1);
}

bool strToInt(const std::string& text, int& out) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && isStreamSpace(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t digitsStart = i;
    int64_t value = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value never grows far enough to overflow 64 bits. The limit
        // lets 2147483648 through because -2147483648 is a valid int.
        if (value > 2147483648LL) return false;
        ++i;
    }
    if (i == digitsStart) return false;
    if (negative) value = -value;
    // Without a minus sign, 2147483648 is still one too large.
    if (value > 2147483647LL) return false;
    while (i < n && isStreamSpace(text[i])) ++i;
    if (i != n) return false;
    out = static_cast<int>(value);
    return true;
}

std::string pad(const std::string& text, int width) {
    const int64_t length = static_cast<int64_t>(text.size());
    if (length >= width) return text;
    return text + std::string(static_cast<size_t>(width - length), ' ');
}

void appendCell(std::string& row, std::string_view text, int width) {
    row.append(text);
    if (static_cast<int64_t>(text.size()) < width) {
        row.append(static_cast<size_t>(width - static_cast<int64_t>(text.size())), ' ');
    }
}

void appendNumberCell(std::string& row, long long value, int width) {
    char digits[24];
    // to_chars writes no terminating zero, so the length comes from end.ptr. The longest 64-bit
    // value takes 20 characters, sign included.
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    appendCell(row, std::string_view(digits, static_cast<size_t>(end.ptr - digits)), width);
}
