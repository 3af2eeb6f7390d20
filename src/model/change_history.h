#pragma once

#include <string>
#include <vector>

#include "model/change.h"
#include "model/journal.h"

// The history entries of a change, as every store writes them: one per record touched, in
// order, all at the time they are made.
std::vector<JournalEntry> historyOf(const std::vector<RecordChange>& records,
                                    const std::string& account);
// An account change's entry: it names the account and its role, never a password or its token.
JournalEntry historyOf(const AccountChange& change, const std::string& account);
