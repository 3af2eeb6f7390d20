#include "model/crew_manager.h"

#include "model/journal.h"
#include "model/register_database.h"
#include "storage/file_store.h"
#include "storage/register_text.h"
#include "storage/transaction.h"

CrewManager::CrewManager(const std::string& crewFile, const std::string& certFile)
    : crewFile(crewFile), certFile(certFile), files_(std::make_unique<RegisterFiles>(*this)) {}

CrewManager::~CrewManager() = default;

bool CrewManager::load() { return files_->load(); }

bool CrewManager::save() { return database == nullptr && files_->saveAll(); }

void CrewManager::loadText(std::string_view crewText, std::string_view certText) {
    if (readRegister(linesOfText(crewText), linesOfText(certText), *this) == RegisterRead::ok) {
        unsaved_.clear();
    }
}

std::string CrewManager::crewText() const { return crewTextOf(*this); }
std::string CrewManager::certText() const { return certTextOf(*this); }

void CrewManager::refresh() {
    if (database != nullptr) return database->refresh();
    if (files_->refresh() && (!crewRejected.empty() || !certRejected.empty()) &&
        onUnreadableLines) {
        onUnreadableLines();
    }
}

ChangeResult CrewManager::apply(const Change& change) { return apply(std::vector<Change>{change}); }

ChangeResult CrewManager::apply(const std::vector<Change>& changes) {
    if (database != nullptr) return database->apply(*this, changes);
    const auto toStore = [&](const ChangeResult& result) {
        unsaved_.insert(unsaved_.end(), result.records.begin(), result.records.end());
        StoredChange stored;
        stored.changes = &changes;
        stored.records = &unsaved_;
        const std::string time = journalTime();
        stored.entries.reserve(unsaved_.size());
        for (const RecordChange& record : unsaved_) {
            stored.entries.push_back(journalEntry(time, account, actionOf(record.kind), record.key,
                                                  record.before, record.after));
        }
        return stored;
    };
    ChangeResult result = transact(
        *files_, [&] { return applyChange(*this, changes); }, toStore);
    if (result.outcome == Outcome::saved) unsaved_.clear();
    return result;
}
