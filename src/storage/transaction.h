#pragma once

#include <functional>
#include <vector>

#include "model/change.h"
#include "model/journal.h"
#include "platform/files.h"

// One change, from the dialogue's request to the store, in the same steps for the register and
// for the accounts:
//
//   1. lock      The store's write lock is taken, and a save another run left half done is
//                finished (the text files: storage/paired_commit.cpp).
//   2. catch up  What another run saved since this run last read or wrote the store is brought
//                into memory, so the change is checked against the store as it is now. When
//                that cannot be read the change fails as a save, memory untouched.
//   3. apply     The change is applied to memory: a pure function of the register (or the
//                accounts) and the change, which may refuse it (a key taken, a record gone).
//                A refused change ends here with nothing changed.
//   4. write     The store writes the records the change touched and its history entries,
//                together: a change is in the history exactly when it is in the store.
//   5. unlock
//
// A store that cannot be locked or written leaves the change applied in memory and the outcome
// saveFailed; the register's next save writes it.

// What the store is given to write: the change as asked, what it did to the records, and the
// history entries of those records. The store writes these, not a register dumped whole
// (though the text files, having no other way, write their whole content from memory).
struct StoredChange {
    const std::vector<Change>* changes = nullptr;  // a change of the register, or
    const AccountChange* account = nullptr;        // of the accounts
    // Every record changed since the store last saved (changes whose save failed among them).
    const std::vector<RecordChange>* records = nullptr;
    std::vector<JournalEntry> entries;
    // History lines after the entries' own, made as they are written, each with its line end:
    // the lines of a million additions (an import), which no entry is built for and which are
    // never held whole. A store may make them more than once; they come out the same each time.
    TextPieces moreLines;
};

// The store side of a change: the text files of the folder (storage/file_store.h), or a
// database.
class ChangeStore {
  public:
    virtual ~ChangeStore() = default;
    // Step 1; false when the lock cannot be had.
    virtual bool lock() = 0;
    // Step 2; false when what another run saved cannot be read.
    virtual bool catchUp() = 0;
    // Step 4; false when nothing was written. journalFailed: written, but the history lines
    // could not be. The store may take the change's text of lines over.
    virtual bool write(StoredChange& change, bool& journalFailed) = 0;
    // Step 5.
    virtual void unlock() = 0;
};

// Runs steps 1 to 5: apply is step 3, toStore builds what step 4 writes from its result.
ChangeResult transact(ChangeStore& store, const std::function<ChangeResult()>& apply,
                      const std::function<StoredChange(const ChangeResult&)>& toStore);
