#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text between UTF-8, in which spreadsheets are often saved, and GBK, in which the program
// stores and shows everything. Both systems convert with their own tables.

// The GBK form of UTF-8 text. Each character GBK has no form for, and each byte that does not
// belong to a UTF-8 character, becomes one "?", whose position in the result is appended to
// `unmapped` (in increasing order).
std::string utf8ToGbk(std::string_view utf8, std::vector<size_t>& unmapped);

// The UTF-8 form of GBK text; a byte that begins no GBK character becomes "?".
std::string gbkToUtf8(std::string_view gbk);
