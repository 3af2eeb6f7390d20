/*
 * Writes and reads the binary COPY stream and converts its dates and timestamps. A writer starts
 * with the header, then takes a row's field count followed by its fields, and ends with finish();
 * the reader takes one message at a time and hands out views into it. Both sides rest on the same
 * big-endian helpers and on epochDays(), which shifts between Date's day numbers and the format's.
 */
#include "storage/pg_copy.h"

#include <cstdio>

namespace {

constexpr char kSignature[] = "PGCOPY\n\377\r\n";  // eleven bytes with the closing NUL
// Signature, flags word and length of the header extension: 19 bytes.
constexpr size_t kHeaderSize = 11 + 4 + 4;
constexpr int64_t kMicrosPerDay = 86400LL * 1000000LL;

// Date's own day number of the format's day zero, worked out once. Only the year is set, so month
// and day are Date's defaults.
int epochDays() {
    static const int days = [] {
        Date epoch;
        epoch.year = 2000;
        return epoch.toDays();
    }();
    return days;
}

// The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the others.
// Bytes 01 02 give 258; no bytes give 0.
uint64_t bigEndian(std::string_view bytes) {
    uint64_t value = 0;
    for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

// Writes the lowest size bytes, highest first: 258 in four bytes is 00 00 01 02.
void putBigEndian(std::string& out, uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

CopyWriter::CopyWriter() {
    // The length is given because the closing NUL belongs to the signature.
    data_.assign(kSignature, 11);
    putBigEndian(data_, 0, 8);
}

void CopyWriter::length(int32_t value) { putBigEndian(data_, static_cast<uint32_t>(value), 4); }

// The caller must then write exactly this many fields, nulls included; nothing here counts them.
void CopyWriter::beginRow(int fields) { putBigEndian(data_, static_cast<uint16_t>(fields), 2); }

void CopyWriter::text(std::string_view value) {
    length(static_cast<int32_t>(value.size()));
    data_.append(value);
}

void CopyWriter::null() { length(-1); }

// Binary COPY converts no types, so the width written must be that of the column: 4 here, 8 for
// bigint, 2 for smallint.
void CopyWriter::integer(int32_t value) {
    length(4);
    putBigEndian(data_, static_cast<uint32_t>(value), 4);
}

void CopyWriter::bigint(int64_t value) {
    length(8);
    putBigEndian(data_, static_cast<uint64_t>(value), 8);
}

void CopyWriter::smallint(int16_t value) {
    length(2);
    putBigEndian(data_, static_cast<uint16_t>(value), 2);
}

void CopyWriter::date(const Date& value) { integer(value.toDays() - epochDays()); }

void CopyWriter::timestamp(int64_t microseconds) { bigint(microseconds); }

// A field count of -1 in place of a row's marks the end, so no row may follow.
void CopyWriter::finish() { putBigEndian(data_, 0xffff, 2); }

// Nothing is kept between calls but headerSeen_, so a message cut in two is refused. The views in
// row last only as long as the chunk's bytes.
bool CopyReader::feed(std::string_view chunk, std::vector<CopyField>& row, bool& rowReady,
                      bool& ended) {
    rowReady = false;
    ended = false;
    if (!headerSeen_) {
        if (chunk.size() < kHeaderSize || chunk.substr(0, 11) != std::string_view(kSignature, 11)) {
            return false;
        }
        const uint64_t extension = bigEndian(chunk.substr(15, 4));
        if (chunk.size() < kHeaderSize + extension) return false;
        chunk.remove_prefix(kHeaderSize + extension);
        headerSeen_ = true;
        if (chunk.empty()) return true;
    }
    if (chunk.size() < 2) return false;
    const int16_t fields = static_cast<int16_t>(bigEndian(chunk.substr(0, 2)));
    chunk.remove_prefix(2);
    // The trailer must be the last thing in its piece; ended is set even when bytes follow and the
    // result is false.
    if (fields == -1) {
        ended = true;
        return chunk.empty();
    }
    row.clear();
    for (int i = 0; i < fields; ++i) {
        if (chunk.size() < 4) return false;
        const int32_t size = static_cast<int32_t>(bigEndian(chunk.substr(0, 4)));
        chunk.remove_prefix(4);
        if (size < 0) {
            row.push_back({std::string_view(), true});
            continue;
        }
        if (chunk.size() < static_cast<size_t>(size)) return false;
        row.push_back({chunk.substr(0, static_cast<size_t>(size)), false});
        chunk.remove_prefix(static_cast<size_t>(size));
    }
    // Bytes left after the last field make the result false although rowReady is set, so the
    // result must be checked first.
    rowReady = true;
    return chunk.empty();
}

// Takes smallint too: two bytes go through int16_t to keep their sign, so FF FE is -2 and not
// 65534.
int32_t copyInteger(std::string_view bytes) {
    return bytes.size() == 4 ? static_cast<int32_t>(bigEndian(bytes))
                             : static_cast<int32_t>(static_cast<int16_t>(bigEndian(bytes)));
}

int64_t copyBigint(std::string_view bytes) { return static_cast<int64_t>(bigEndian(bytes)); }

Date copyDate(std::string_view bytes) { return Date::fromDays(copyInteger(bytes) + epochDays()); }

std::string timestampText(int64_t microseconds) {
    int64_t days = microseconds / kMicrosPerDay;
    int64_t rest = microseconds % kMicrosPerDay;
    // Division rounds toward zero, so a time before 2000 needs a day borrowed: -1 gives day 0 and
    // rest -1, which becomes day -1 and 23:59:59. Fractions of a second are dropped.
    if (rest < 0) {
        rest += kMicrosPerDay;
        --days;
    }
    const Date date = Date::fromDays(static_cast<int>(days) + epochDays());
    const int64_t seconds = rest / 1000000;
    char text[32];
    std::snprintf(text, sizeof text, " %02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return date.toString() + text;
}

// Takes exactly 19 characters; microseconds is left alone when the text is refused.
bool parseTimestamp(std::string_view text, int64_t& microseconds) {
    Date date;
    if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
        !Date::parse(text.substr(0, 10), date)) {
        return false;
    }
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const char a = text[11 + 3 * i], b = text[12 + 3 * i];
        if (a < '0' || a > '9' || b < '0' || b > '9') return false;
        parts[i] = (a - '0') * 10 + (b - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    const int64_t seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    // Widened before multiplying, as the product outgrows 32 bits: 2000-01-02 00:00:01 is (1 *
    // 86400 + 1) * 1000000 = 86401000000.
    microseconds = (static_cast<int64_t>(date.toDays() - epochDays()) * 86400 + seconds) * 1000000;
    return true;
}
