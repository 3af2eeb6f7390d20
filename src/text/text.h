#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The text without its leading and trailing spaces, tabs, CRs and LFs.
std::string trim(const std::string& text);

// Reads a whole decimal int; on failure returns false and leaves the output as it was.
bool strToInt(const std::string& text, int& out);

// A byte below 0x20, or DEL: in a value it could drive the terminal (retitle it, clear it,
// move the cursor), so no typed value may hold one and none is shown as it is.
inline bool isControlByte(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }

// A typed value with a tab would split a data file's line: the refusal of the first such value
// (without its leading blanks and line end), or null.
const char* tabRefusal(std::initializer_list<std::string_view> values);
// The same for a control byte other than a tab.
const char* controlRefusal(std::initializer_list<std::string_view> values);

// A stored value as the screen shows it: every control byte as "?". Files and reports keep the
// bytes themselves.
std::string screenText(std::string_view text);

// True when the key occurs in the text as whole characters: a GBK lead byte (0x81 to 0xFE)
// and the byte after it are one character, and a match may neither begin nor end inside one.
bool containsWholeChars(std::string_view text, std::string_view key);

// A table cell on screen: the text as screenText shows it, filled with spaces on the right to
// the width in columns (bytes, but where the screen is a UTF-8 terminal); never cut.
std::string pad(const std::string& text, int width);

// The same cell, appended in place to a row being built: a table of a million rows needs no
// temporary string per cell.
void appendCell(std::string& row, std::string_view text, int width);
void appendNumberCell(std::string& row, long long value, int width);
