#include "text/text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "text/columns.h"
#include "text/gbk.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// White space as a C++ stream skips it in the classic locale.
bool isStreamSpace(char c) { return isBlank(c) || c == '\v' || c == '\f'; }

void maskControlBytes(std::string& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        if (isControlByte(text[i])) text[i] = '?';
    }
}

// Whether the value holds a control byte other than a tab. Eight bytes at a time while none of
// them is below 0x20 or DEL (an import looks at a hundred million): in a word, a byte below
// 0x20 borrows in the subtraction and keeps its top bit clear in the word, and so does a DEL,
// once made 0 by the exclusive or; a byte above one of these may be marked wrongly, never one
// below. From the first word marked on, byte by byte.
bool holdsControlByte(std::string_view value) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kTops = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= value.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, value.data() + i, 8);
        const std::uint64_t del = word ^ (kOnes * 0x7F);
        if ((((word - kOnes * 0x20) & ~word) | ((del - kOnes) & ~del)) & kTops) break;
    }
    for (; i < value.size(); ++i) {
        if (value[i] != '\t' && isControlByte(value[i])) return true;
    }
    return false;
}

}  // namespace

const char* tabRefusal(std::initializer_list<std::string_view> values) {
    for (std::string_view value : values) {
        if (value.find('\t') != std::string_view::npos) return "输入内容不能包含制表符。";
    }
    return nullptr;
}

const char* controlRefusal(std::initializer_list<std::string_view> values) {
    for (std::string_view value : values) {
        if (holdsControlByte(value)) return "输入内容不能包含控制字符。";
    }
    return nullptr;
}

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
        if (value > 2147483648LL) return false;
        ++i;
    }
    if (i == digitsStart) return false;
    if (negative) value = -value;
    if (value > 2147483647LL) return false;
    while (i < n && isStreamSpace(text[i])) ++i;
    if (i != n) return false;
    out = static_cast<int>(value);
    return true;
}

std::string screenText(std::string_view text) {
    std::string shown(text);
    maskControlBytes(shown, 0);
    return shown;
}

bool containsWholeChars(std::string_view text, std::string_view key) {
    if (key.size() > text.size()) return false;
    for (size_t at = 0; at + key.size() <= text.size(); at += gbkCharBytes(text, at)) {
        if (text.compare(at, key.size(), key) != 0) continue;
        size_t end = at;
        while (end < at + key.size()) end += gbkCharBytes(text, end);
        if (end == at + key.size()) return true;
    }
    return false;
}

std::string pad(const std::string& text, int width) {
    std::string cell;
    appendCell(cell, text, width);
    return cell;
}

void appendCell(std::string& row, std::string_view text, int width) {
    const size_t from = row.size();
    row.append(text);
    maskControlBytes(row, from);
    // Filled to the width in the columns the screen shows, which are the bytes on a GBK
    // console and in files and pipes.
    const auto shown = static_cast<int64_t>(textColumns(text, screenShowsUtf8()));
    if (shown < width) row.append(static_cast<size_t>(width - shown), ' ');
}

void appendNumberCell(std::string& row, long long value, int width) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    appendCell(row, std::string_view(digits, static_cast<size_t>(end.ptr - digits)), width);
}
