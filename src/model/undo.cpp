#include "model/undo.h"

#include <string_view>

#include "model/journal.h"
#include "model/line_reader.h"

namespace {

// A journal line's fields: time, account, action, key, then the record's data-file fields.
constexpr size_t kAction = 2;
constexpr size_t kKey = 3;
constexpr size_t kRecord = 4;
constexpr size_t kCertOwner = kRecord + 1;

void splitTabs(std::string_view line, std::vector<std::string_view>& fields) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fields.clear();
    for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return;
        start = tab + 1;
    }
}

// The addition that puts a deleted record's line back.
Change additionOf(Change::Kind kind, const std::vector<std::string_view>& fields) {
    Change change{kind, std::string(fields[kKey]), {}, true};
    for (size_t i = kRecord; i < fields.size(); ++i) change.fields.emplace_back(fields[i]);
    return change;
}

}  // namespace

UndoFound undoLatestDeletion(const std::string& journalFile, const std::string& key,
                             std::vector<Change>& changes) {
    const std::string_view deleteCrew = actionWord(Change::deleteCrew);
    const std::string_view deleteCert = actionWord(Change::deleteCert);
    std::vector<Change> latest;
    std::string owner;  // while the certificates deleted with a crew member follow
    std::vector<std::string_view> fields;
    const OpenResult read = forEachLine(
        journalFile,
        [&](std::string_view line) {
            if (owner.empty() && line.find(key) == std::string_view::npos) return;
            splitTabs(line, fields);
            const bool wellFormed = fields.size() > kRecord;
            if (!owner.empty()) {
                if (wellFormed && fields[kAction] == deleteCert && fields.size() > kCertOwner &&
                    fields[kCertOwner] == owner) {
                    latest.push_back(additionOf(Change::addCert, fields));
                    return;
                }
                owner.clear();
            }
            if (!wellFormed || fields[kKey] != key) return;
            if (fields[kAction] == deleteCrew) {
                latest = {additionOf(Change::addCrew, fields)};
                owner = key;
            } else if (fields[kAction] == deleteCert) {
                latest = {additionOf(Change::addCert, fields)};
            }
        },
        true);
    if (read != OpenResult::ok && read != OpenResult::missing) return UndoFound::unreadable;
    if (latest.empty()) return UndoFound::nothing;
    changes = std::move(latest);
    return UndoFound::changes;
}
