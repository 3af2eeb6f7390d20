/*
 * Cuts a file into lines block by block, holding one block and any unfinished line; the views
 * handed to onLine point into reused storage, so a callback must copy what it keeps.
 */
#include "storage/line_reader.h"

#include <vector>

OpenResult forEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine,
                       bool wholeLinesOnly) {
    InputFile file;
    const OpenResult opened = file.open(path);
    if (opened != OpenResult::ok) return opened;
    constexpr size_t kBlock = 1 << 20;
    std::vector<char> buffer(kBlock);
    std::string carry;  // the start of a line that runs past the end of a block
    for (;;) {
        const long long got = file.read(buffer.data(), kBlock);
        // Lines from earlier blocks have already been handed over by now.
        if (got < 0) return OpenResult::unreadable;
        if (got == 0) break;
        std::string_view block(buffer.data(), static_cast<size_t>(got));
        size_t start = 0;
        for (;;) {
            const size_t lf = block.find('\n', start);
            if (lf == std::string_view::npos) break;
            if (carry.empty()) {
                onLine(block.substr(start, lf - start));
            } else {
                // Blocks "ab\ncd" and "ef\n" give "ab" straight from the buffer, then "cdef" from
                // carry.
                carry.append(block.substr(start, lf - start));
                onLine(carry);
                carry.clear();
            }
            start = lf + 1;
        }
        carry.append(block.substr(start));
    }
    // A file ending in LF leaves carry empty, so no extra empty line follows.
    if (!carry.empty() && !wholeLinesOnly) onLine(carry);
    return OpenResult::ok;
}

LineSource linesOfFile(const std::string& path, bool wholeLinesOnly) {
    // Captured by value, since the source may outlive the caller's path; each call reopens the
    // file.
    return [path, wholeLinesOnly](const std::function<void(std::string_view)>& onLine) {
        return forEachLine(path, onLine, wholeLinesOnly);
    };
}
