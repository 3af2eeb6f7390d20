#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_failure.h"

// What a dialogue asks of the register, by keys, so that it can be applied to whatever register
// is current when it is saved: another run may have saved in between.
struct Change {
    enum Kind { addCrew, editCrew, deleteCrew, addCert, editCert, deleteCert };
    Kind kind = addCrew;
    std::string key;  // the staff number, or the certificate number
    // The record's data-file fields in order: every one for an addition (a certificate's owner
    // is its second field); for an edit only those typed, an empty one keeping what the current
    // register holds. A deletion has none.
    std::vector<std::optional<std::string>> fields;
    // An addition that puts back a record as the history recorded it: the register once held it,
    // so it is not held to the rules a certificate typed in a dialogue must meet.
    bool asRecorded = false;
};

// An edit's fields: count of them (CrewField::count, CertField::count), each empty but those
// typed, given by their position: typedFields(CrewField::count, {{CrewField::rank, rank}}).
std::vector<std::optional<std::string>> typedFields(
    size_t count, std::initializer_list<std::pair<size_t, std::optional<std::string>>> typed);

// What the account screen asks of the account file, by account name.
struct AccountChange {
    enum Kind { addAccount, setPassword };
    Kind kind = addAccount;
    std::string account;
    std::string token;  // the new password's token
    int role = 2;       // for a new account
};

// How a change ended. Only `saved` changed the files.
enum class Outcome { saved, saveFailed, keyTaken, notFound, ownerNotFound, invalid };

// One record a change touched: its whole data-file line before and after (before is empty for
// an addition, after for a deletion).
struct RecordChange {
    Change::Kind kind;
    std::string key;
    std::string before;
    std::string after;
};

struct ChangeResult {
    Outcome outcome = Outcome::saved;
    std::string reason;  // why an edited certificate is not valid
    // Every record changed, a deleted crew member's certificates among them.
    std::vector<RecordChange> records;
    // Saved, but its lines are missing from the history.
    bool journalFailed = false;
    // Not saved because the store gave up waiting for another session (a lock held too long, a
    // statement past its time limit): a command tells to try again later.
    bool busy = false;
    // Of a list of changes, the one refused (its position in the list).
    size_t refusedChange = 0;
    // Why the save failed or its history lines could not be written, when a file step failed.
    FileFailure cause;
};
