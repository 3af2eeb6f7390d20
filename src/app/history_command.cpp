#include "app/history_command.h"

#include <iostream>
#include <string_view>

#include "report/history.h"
#include "storage/line_reader.h"

int showHistory(const std::string& journalFile, const std::string& key, const std::string& by) {
    // A line another run is still appending is left for the next look.
    return showHistoryOf(linesOfFile(journalFile, true), key, by, journalFile);
}

int showHistoryOf(const LineSource& lines, const std::string& key, const std::string& by,
                  const std::string& journalName) {
    const HistoryListed listed = listHistory(lines, key, by, [](std::string_view text) {
        // Through the stream: a command in a UTF-8 locale converts what it writes.
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    });
    if (listed.read != OpenResult::ok && listed.read != OpenResult::missing) {
        std::cout << "无法读取变更记录 " << journalName << "。\n";
        return 1;
    }
    if (listed.changes == 0) std::cout << "  没有变更记录。\n";
    return 0;
}
