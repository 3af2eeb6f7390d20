#pragma once

#include <string>

// The text without its leading and trailing spaces, tabs, CRs and LFs.
std::string trim(const std::string& text);

// Reads a whole decimal int; on failure returns false and leaves the output as it was.
bool strToInt(const std::string& text, int& out);

// The text filled with spaces on the right to the width in bytes; never cut.
std::string pad(const std::string& text, int width);
