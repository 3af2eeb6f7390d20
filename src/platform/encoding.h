#pragma once

#include <string>
#include <string_view>
#include <vector>

// The system's character set beside the program's own GBK.

// True when the locale the environment names (LC_ALL, LC_CTYPE, LANG) uses UTF-8. Always false
// on Windows, whose console and ANSI file names are GBK (code page 936).
bool systemUsesUtf8();

// The UTF-8 form of a GBK text; a byte or pair of bytes that is no GBK character becomes "?".
std::string utf8FromGbk(std::string_view gbk);

// The GBK form of a UTF-8 text, or false when the text is not UTF-8 or holds a character that
// GBK has not.
bool gbkFromUtf8(std::string_view utf8, std::string& gbk);

// The strict UTF-8 form of a GBK text, or false when any of it is not GBK.
bool utf8FromGbkExactly(std::string_view gbk, std::string& utf8);

// The GBK form of a UTF-8 text, whatever it holds: each character GBK has not, and each run of
// bytes that is no UTF-8 character, becomes one "?", whose position in the result is appended
// to `unmapped` (in increasing order).
std::string gbkFromUtf8Marked(std::string_view utf8, std::vector<size_t>& unmapped);
// The same for the text from `from` on, converted in the text's own place: a spreadsheet file
// of a hundred megabytes needs no second copy.
void gbkFromUtf8MarkedInPlace(std::string& text, size_t from, std::vector<size_t>& unmapped);

// The bytes of the UTF-8 character at the start of a text that is not empty. A character cut
// short counts as far as it goes, and a byte that begins no character counts alone, so that
// what follows is read anew.
size_t utf8CharWidth(std::string_view text);
