/*
 * Cuts a line into views without copying any text, so the fields are valid only while the line's
 * own characters are. Both splitters clear the caller's vector first, which lets one vector serve
 * line after line.
 */
#include "model/fields.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isSpace(char c) { return isBlank(c) || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && isBlank(text[first])) ++first;
    size_t last = text.size();
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace

void splitWords(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
}

void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only a tab keeps empty fields: "a\t\tb" gives "a", "" and "b", while "a  b" gives just two
    // fields.
    if (line.find('\t') == std::string_view::npos) {
        splitWords(line, fields);
        return;
    }
    fields.clear();
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            // The rest after the last tab is a field even when empty, so "a\t" gives two.
            fields.push_back(trimmed(line.substr(start)));
            return;
        }
        fields.push_back(trimmed(line.substr(start, tab - start)));
        start = tab + 1;
    }
}
