/*
 * Serves lines from memory through the same callback a file reader would use.
 */
#include "model/line_source.h"

void forEachLineIn(std::string_view text, const std::function<void(std::string_view)>& onLine) {
    size_t start = 0;
    for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
        onLine(text.substr(start, lf - start));
        start = lf + 1;
    }
    // Text ending in LF yields no extra empty line.
    if (start < text.size()) onLine(text.substr(start));
}

LineSource linesOfText(std::string_view text) {
    // Captures the view, not the characters: they must outlive the source.
    return [text](const std::function<void(std::string_view)>& onLine) {
        forEachLineIn(text, onLine);
        return OpenResult::ok;
    };
}
