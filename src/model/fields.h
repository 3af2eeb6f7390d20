#pragma once

#include <string_view>
#include <vector>

// Splits one line of a data file into its fields. A line with a tab is split at every tab and
// each field trimmed of blanks; a line without any tab (written by hand) is split at runs of
// white space. The line's own CR, if any, is dropped first.
void splitFields(std::string_view line, std::vector<std::string_view>& fields);

// Splits at runs of white space only, as the account file is read.
void splitWords(std::string_view line, std::vector<std::string_view>& words);
