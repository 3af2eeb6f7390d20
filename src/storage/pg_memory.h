#pragma once

#include <string>
#include <vector>

#include "model/change.h"
#include "storage/pg_write.h"

class CrewManager;

// Keeping the register in memory in step with the database: the history rows of other runs'
// changes applied to it, and a change of this run taken back when its transaction did not
// commit.

// What takes a list of changes back out of memory once applied: where each deleted record
// stood. Taken before the changes are applied.
struct MemoryUndo {
    bool wholeText = false;  // a list of several changes that are not all additions
    std::string crewText;
    std::string certText;
    long long crewIndex = -1;  // a deleted crew member's place in the list
    std::string certOwner;     // a deleted certificate's crew member and place in their list
    long long certIndex = -1;
};
MemoryUndo undoFor(const CrewManager& manager, const std::vector<Change>& changes);
// Puts memory back as it was before the changes gave these records.
void undoInMemory(CrewManager& manager, const MemoryUndo& undo,
                  const std::vector<RecordChange>& records);

// Applies other runs' history rows to the register in memory, in order. True when an account
// row is among them (its token is not in the history: the accounts are read again).
bool applyJournalRows(CrewManager* manager, const std::vector<PgJournalRow>& rows);
