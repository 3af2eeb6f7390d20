#include "model/journal.h"

#include <cstdio>

#include "model/shared_folder.h"
#include "platform/clock.h"
#include "platform/files.h"

const char* actionWord(Change::Kind kind) {
    switch (kind) {
        case Change::addCrew:
            return "新增船员";
        case Change::editCrew:
            return "修改船员";
        case Change::deleteCrew:
            return "删除船员";
        case Change::addCert:
            return "新增证书";
        case Change::editCert:
            return "修改证书";
        case Change::deleteCert:
            return "删除证书";
    }
    return "";
}

std::string journalTime() {
    const LocalTime t = localNow();
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

std::string journalFileBeside(const std::string& dataFile) {
    return fileBeside(dataFile, "journal.txt");
}

std::string journalLine(const std::string& time, const std::string& account, const char* action,
                        const std::string& key, const std::string& before,
                        const std::string& after) {
    std::string line = time + "\t" + account + "\t" + action + "\t" + key;
    if (!before.empty()) line += "\t" + before;
    if (!after.empty()) line += "\t" + after;
    return line;
}

bool appendJournal(const std::string& path, const std::vector<std::string>& lines,
                   const FileOwnership& created, long long cutTo) {
    std::string text;
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += kLineEnd;
    }
    return appendWhole(path, text, created, false, cutTo);
}
