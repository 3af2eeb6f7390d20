#pragma once

#include <string>
#include <string_view>

// The text without its leading and trailing spaces, tabs, CRs and LFs.
std::string trim(const std::string& text);

// Reads a whole decimal int; on failure returns false and leaves the output as it was.
bool strToInt(const std::string& text, int& out);

// The text filled with spaces on the right to the width in bytes; never cut.
std::string pad(const std::string& text, int width);

// The same filling, appended in place to a row being built: a table of a million rows needs no
// temporary string per cell.
void appendCell(std::string& row, std::string_view text, int width);
void appendNumberCell(std::string& row, long long value, int width);
