#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct Date;

// The text of a spreadsheet file as the program holds text: GBK.
struct SheetText {
    std::string gbk;
    // Where a character of a UTF-8 file that GBK has no form for became "?", in increasing order.
    std::vector<size_t> unmapped;
};

// What a file is taken for by its first bytes: text, or one of the files a clerk may give for a
// sheet by mistake, which are refused before anything in them is read as rows.
enum class FileKind { text, workbook, utf16 };
// An Excel workbook by its signature (.xlsx is a zip, .xls an OLE2 compound file); UTF-16 text
// by its byte order mark or, without one, by NUL bytes on one side of each byte pair only.
FileKind fileKindOf(std::string_view firstBytes);
// How many first bytes fileKindOf looks at, at most.
inline constexpr size_t kFileKindBytes = 1024;

// A file that begins with the UTF-8 byte order mark, or that is valid UTF-8 throughout, is
// UTF-8 (as spreadsheets save "CSV UTF-8") and is converted, without its mark; any other file is
// taken to be GBK already.
SheetText sheetTextOf(std::string_view bytes);
// The same, converting the bytes in their own place.
SheetText sheetTextOf(std::string&& bytes);

// Whether the bytes are UTF-8 throughout (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool isUtf8(std::string_view bytes);

// A place near the end of UTF-8 bytes where they may be cut without splitting a character:
// after a last ASCII byte, else before the last lead byte; the end when the last bytes can be
// no part of any character.
size_t utf8Cut(std::string_view bytes);

// The number of LF bytes in the text.
size_t lineEnds(std::string_view text);

// A date as spreadsheets write it: YYYY-MM-DD, or YYYY-M-D or YYYY/M/D with one- or two-digit
// month and day. Anything else is refused as of the wrong shape, and so is a calendar day the
// register keeps no date of (a year before 1900 or after 2200); a month or day of the right shape
// that no calendar has is told apart. The target is changed only for a date.
enum class SheetDateRead { ok, wrongShape, noSuchDay };
SheetDateRead readSheetDate(std::string_view text, Date& date);
inline bool parseSheetDate(std::string_view text, Date& date) {
    return readSheetDate(text, date) == SheetDateRead::ok;
}
