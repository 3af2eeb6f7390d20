/*
 * Turns an applied change into the journal entries that record it: one for each record touched, or
 * a single one for an account change.
 */
#include "model/change_history.h"

std::vector<JournalEntry> historyOf(const std::vector<RecordChange>& records,
                                    const std::string& account) {
    std::vector<JournalEntry> entries;
    entries.reserve(records.size());
    // Read once, so that the entries of one change carry the same time.
    const std::string time = journalTime();
    for (const RecordChange& record : records) {
        entries.push_back(journalEntry(time, account, actionOf(record.kind), record.key,
                                       record.before, record.after));
    }
    return entries;
}

JournalEntry historyOf(const AccountChange& change, const std::string& account) {
    const bool adding = change.kind == AccountChange::addAccount;
    // For a password change both the before and the after text stay empty.
    return journalEntry(
        journalTime(), account, adding ? JournalAction::addAccount : JournalAction::setPassword,
        change.account, "", adding ? change.account + "\t" + std::to_string(change.role) : "");
}
