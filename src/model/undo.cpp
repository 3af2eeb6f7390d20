#include "model/undo.h"

#include <string_view>

#include "model/journal.h"
#include "model/records.h"
#include "model/restore_check.h"

namespace {

// The addition that puts a deleted record's line back, its fields split as a data file's line
// is (the register checks them when it applies the addition).
Change additionOf(Change::Kind kind, const JournalEntry& entry) {
    Change change{kind, entry.key, {}, true};
    for (std::string& field : recordedFields(*entry.before))
        change.fields.emplace_back(std::move(field));
    return change;
}

// The staff number a deleted certificate belonged to.
std::string_view ownerOf(const JournalEntry& entry) {
    std::string_view rest = *entry.before;
    for (size_t i = 0; i < CertField::owner; ++i) {
        const size_t tab = rest.find('\t');
        if (tab == std::string_view::npos) return {};
        rest.remove_prefix(tab + 1);
    }
    return rest.substr(0, rest.find('\t'));
}

}  // namespace

UndoFound undoLatestDeletion(const LineSource& journal, const std::string& key,
                             std::vector<Change>& changes) {
    std::vector<Change> latest;
    std::string owner;  // while the certificates deleted with a crew member follow
    JournalEntry entry;
    const OpenResult read = journal([&](std::string_view line) {
        if (owner.empty() && line.find(key) == std::string_view::npos) return;
        // A deletion made in SQL, which the database journals itself, is undone the same way.
        const bool read = readJournalLine(line, entry);
        const JournalAction effect = registerEffect(entry.action);
        const bool deletion =
            read && entry.before &&
            (effect == JournalAction::deleteCrew || effect == JournalAction::deleteCert);
        if (!owner.empty()) {
            if (deletion && effect == JournalAction::deleteCert && ownerOf(entry) == owner) {
                latest.push_back(additionOf(Change::addCert, entry));
                return;
            }
            owner.clear();
        }
        if (!deletion || entry.key != key) return;
        if (effect == JournalAction::deleteCrew) {
            latest = {additionOf(Change::addCrew, entry)};
            owner = key;
        } else {
            latest = {additionOf(Change::addCert, entry)};
        }
    });
    if (read != OpenResult::ok && read != OpenResult::missing) return UndoFound::unreadable;
    if (latest.empty()) return UndoFound::nothing;
    changes = std::move(latest);
    return UndoFound::changes;
}
