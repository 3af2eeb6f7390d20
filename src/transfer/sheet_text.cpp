#include "transfer/sheet_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/date.h"
#include "platform/encoding.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to `most` digits at pos; false when there are none or more than `most`.
bool readNumber(std::string_view text, size_t& pos, size_t fewest, size_t most, int& value) {
    const size_t start = pos;
    value = 0;
    while (pos < text.size() && isDigit(text[pos])) value = value * 10 + (text[pos++] - '0');
    const size_t count = pos - start;
    return count >= fewest && count <= most;
}

}  // namespace

FileKind fileKindOf(std::string_view firstBytes) {
    if (firstBytes.starts_with("PK\x03\x04") ||
        firstBytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        return FileKind::workbook;
    }
    if (firstBytes.starts_with("\xFF\xFE") || firstBytes.starts_with("\xFE\xFF")) {
        return FileKind::utf16;
    }
    // GBK and UTF-8 text has no NUL at all. UTF-16 has one in every ASCII character (the
    // commas, digits and line ends of a sheet), always on the same side of its byte pair; a
    // stray NUL or two in a text file are left for the rows to refuse.
    const std::string_view start =
        firstBytes.substr(0, std::min(firstBytes.size(), kFileKindBytes));
    const size_t pairs = start.size() / 2;
    size_t nulls[2] = {0, 0};
    for (size_t at = 0; at < pairs * 2; ++at) {
        if (start[at] == '\0') ++nulls[at % 2];
    }
    const size_t onOneSide = std::max(nulls[0], nulls[1]);
    if (std::min(nulls[0], nulls[1]) == 0 && onOneSide >= 2 && onOneSide * 8 >= pairs) {
        return FileKind::utf16;
    }
    return FileKind::text;
}

bool isUtf8(std::string_view bytes) {
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            // Mostly ASCII: eight bytes at a time.
            ++i;
            while (i + 8 <= size) {
                std::uint64_t word;
                std::memcpy(&word, bytes.data() + i, 8);
                if ((word & 0x8080808080808080ull) != 0) break;
                i += 8;
            }
            continue;
        }
        size_t width = 0;
        unsigned char low = 0x80;  // the range of the byte after the lead
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            width = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            width = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            width = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
        } else {
            return false;
        }
        if (i + width > size) return false;
        const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < width; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        i += width;
    }
    return true;
}

size_t utf8Cut(std::string_view bytes) {
    // A character is at most four bytes: its lead byte is among the last four.
    size_t cut = bytes.size();
    for (int back = 0; back < 4 && cut > 0; ++back) {
        const unsigned char c = static_cast<unsigned char>(bytes[cut - 1]);
        if (c < 0x80) return back == 0 ? cut : bytes.size();
        --cut;
        if ((c & 0xC0) == 0xC0) return cut;
    }
    return bytes.size();
}

SheetText sheetTextOf(std::string_view bytes) {
    SheetText text;
    if (bytes.starts_with(kUtf8Mark)) {
        text.gbk = gbkFromUtf8Marked(bytes.substr(kUtf8Mark.size()), text.unmapped);
    } else if (isUtf8(bytes)) {
        text.gbk = gbkFromUtf8Marked(bytes, text.unmapped);
    } else {
        text.gbk.assign(bytes);
    }
    return text;
}

SheetText sheetTextOf(std::string&& bytes) {
    SheetText text;
    const bool marked = bytes.starts_with(kUtf8Mark);
    if (marked || isUtf8(bytes)) {
        gbkFromUtf8MarkedInPlace(bytes, marked ? kUtf8Mark.size() : 0, text.unmapped);
    }
    text.gbk = std::move(bytes);
    return text;
}

size_t lineEnds(std::string_view text) {
    // memchr looks at many bytes at a time: a byte-by-byte count of a file of a hundred
    // megabytes costs more than reading it.
    size_t count = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const void* found = std::memchr(at, '\n', static_cast<size_t>(end - at));
        if (found == nullptr) break;
        ++count;
        at = static_cast<const char*>(found) + 1;
    }
    return count;
}

SheetDateRead readSheetDate(std::string_view text, Date& date) {
    constexpr SheetDateRead kWrong = SheetDateRead::wrongShape;
    if (text.size() < 8 || text.size() > 10) return kWrong;
    size_t pos = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    if (!readNumber(text, pos, 4, 4, year) || pos >= text.size()) return kWrong;
    const char separator = text[pos];
    if (separator != '-' && separator != '/') return kWrong;
    ++pos;
    if (!readNumber(text, pos, 1, 2, month) || pos >= text.size() || text[pos] != separator) {
        return kWrong;
    }
    ++pos;
    if (!readNumber(text, pos, 1, 2, day) || pos != text.size()) return kWrong;
    if (!isCalendarDay(year, month, day)) return SheetDateRead::noSuchDay;
    Date parsed;
    parsed.year = year;
    parsed.month = month;
    parsed.day = day;
    if (!parsed.isValid()) return kWrong;
    date = parsed;
    return SheetDateRead::ok;
}
