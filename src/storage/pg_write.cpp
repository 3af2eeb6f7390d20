/*
 * Writes changes of the register, the accounts and the journal to their tables, one row per
 * statement, and reads the journal back. Register changes arrive as record lines, which
 * recordParameters turns into statement parameters and writeRecord sends through oneRow; failed
 * translates a database error into an outcome. No transaction is begun or ended here: the caller
 * needs one open, so that row locks last until the write that follows and a failure halfway can be
 * rolled back. A change and its journal rows belong in the same transaction, because
 * changeCommitted takes a journal row as proof of the change.
 */
#include "storage/pg_write.h"

#include <cstdio>
#include <optional>

#include "model/fields.h"
#include "model/journal.h"
#include "model/records.h"
#include "platform/crypto.h"
#include "storage/pg_connection.h"

namespace {

using Parameters = std::vector<std::optional<std::string>>;

// These counts decide how many parameters a record yields, so they must match the placeholders: $1
// to $6 for crew, $1 to $9 for certificates.
constexpr size_t kCrewFields = CrewField::count;
constexpr size_t kCertFields = CertField::count;

const char* const kLockCrew = "SELECT 1 FROM brevinor.crew WHERE staff_no = $1 FOR UPDATE";
// KEY SHARE keeps the crew member from being deleted until the transaction ends, yet lets others
// edit the remaining columns.
const char* const kLockOwner = "SELECT 1 FROM brevinor.crew WHERE staff_no = $1 FOR KEY SHARE";
const char* const kLockCert = "SELECT 1 FROM brevinor.certificate WHERE cert_no = $1 FOR UPDATE";
// The aggregate yields one row even from an empty table, where coalesce makes the first position 0
// + 1 = 1. Two writers at once could read the same maximum, so this relies on writers following
// one another.
const char* const kAddCrew =
    "INSERT INTO brevinor.crew (staff_no, list_position, name, gender, birth_date, rank, phone) "
    "SELECT $1, coalesce(pg_catalog.max(list_position), 0) + 1, $2, $3, $4::pg_catalog.date, $5, "
    "$6 FROM brevinor.crew";
// A null parameter keeps the column's value, so an edit can set an empty text but never a null.
// The key only selects the row.
const char* const kEditCrew =
    "UPDATE brevinor.crew SET name = coalesce($2, name), gender = coalesce($3, gender), "
    "birth_date = coalesce($4::pg_catalog.date, birth_date), rank = coalesce($5, rank), "
    "phone = coalesce($6, phone) WHERE staff_no = $1";
const char* const kDeleteCrew = "DELETE FROM brevinor.crew WHERE staff_no = $1";
// The maximum is taken over the certificates of all crew members, so one member's positions rise
// but may have gaps.
const char* const kAddCert =
    "INSERT INTO brevinor.certificate (cert_no, staff_no, list_position, kind, name, issue_date, "
    "expiry_date, issuer, extra1, extra2) SELECT $1, $2, coalesce(pg_catalog.max(list_position), "
    "0) + 1, "
    "$3::smallint, $4, $5::pg_catalog.date, $6::pg_catalog.date, $7, $8, $9 FROM "
    "brevinor.certificate";
const char* const kEditCert =
    "UPDATE brevinor.certificate SET staff_no = coalesce($2, staff_no), "
    "kind = coalesce($3::smallint, kind), name = coalesce($4, name), "
    "issue_date = coalesce($5::pg_catalog.date, issue_date), expiry_date = "
    "coalesce($6::pg_catalog.date, expiry_date), "
    "issuer = coalesce($7, issuer), extra1 = coalesce($8, extra1), "
    "extra2 = coalesce($9, extra2) WHERE cert_no = $1";
const char* const kDeleteCert = "DELETE FROM brevinor.certificate WHERE cert_no = $1";
// The column xact is not named, so its default records the transaction.
const char* const kAddJournal =
    "INSERT INTO brevinor.journal (change_id, changed_at, account, action, key, before, after) "
    "VALUES ($1::pg_catalog.uuid, $2::timestamp, $3, $4, $5, $6, $7) RETURNING id";
const char* const kAddAccount =
    "INSERT INTO brevinor.account (account, list_position, token, role) "
    "SELECT $1, coalesce(pg_catalog.max(list_position), 0) + 1, $2, $3::integer FROM "
    "brevinor.account";
const char* const kLockAccount = "SELECT 1 FROM brevinor.account WHERE account = $1 FOR UPDATE";
const char* const kSetPassword = "UPDATE brevinor.account SET token = $2 WHERE account = $1";

// Why a statement failed, as a change's outcome.
bool failed(const PgResult& result, PgWriteFailure& failure) {
    // 40001 is a serialization failure and 40P01 a deadlock, both of which may succeed when the
    // transaction is run again. 23505 is a unique key already present, 23503 a reference to a
    // missing row. The result is always false, so that callers can return it directly.
    const std::string state = result.state();
    failure.message = result.message();
    failure.retry = state == "40001" || state == "40P01";
    failure.busy = isTimeLimit(state);
    if (state == "23505") {
        failure.outcome = Outcome::keyTaken;
    } else if (state == "23503") {
        failure.outcome = Outcome::ownerNotFound;
    } else {
        failure.outcome = Outcome::saveFailed;
    }
    return false;
}

// Runs a statement that must touch exactly one row; none is the refusal given.
bool oneRow(PgConnection& db, const char* sql, const Parameters& parameters, Outcome none,
            PgWriteFailure& failure) {
    const PgResult result = db.runNullable(sql, parameters);
    if (!result.ok()) return failed(result, failure);
    // A locking SELECT shows its row in rows(), a write in affectedRows(). Keys being unique, no
    // statement here touches more than one.
    const bool touched = result.rows() > 0 || result.affectedRows() > 0;
    if (touched) return true;
    failure.outcome = none;
    failure.message.clear();
    return false;
}

std::vector<std::string> fieldsOf(const std::string& line, size_t count) {
    // The views point into line, so the fields are copied before returning. A short line is filled
    // up with empty texts, and surplus fields are cut off.
    std::vector<std::string_view> views;
    splitFields(line, views);
    std::vector<std::string> fields(views.begin(), views.end());
    fields.resize(count);
    return fields;
}

// The record's fields as parameters: all of them for an addition; for an edit the key, then
// only those typed or changed by the record's own form (null keeps the column).
Parameters recordParameters(const RecordChange& record, const Change* change, size_t count) {
    const std::vector<std::string> after = fieldsOf(record.after, count);
    Parameters parameters(after.begin(), after.end());
    // An empty before line marks an addition, which needs every field.
    if (record.before.empty()) return parameters;
    const std::vector<std::string> before = fieldsOf(record.before, count);
    for (size_t i = 1; i < count; ++i) {
        // Field i is parameter $i+1. If only the phone, field 5, went from 100 to 200, $6 is 200
        // and $2 to $5 are null, so columns changed meanwhile by others survive. A typed field is
        // written even when it equals the old value.
        const bool typed = change != nullptr && i < change->fields.size() && change->fields[i];
        if (!typed && after[i] == before[i]) parameters[i].reset();
    }
    parameters[0] = record.key;
    return parameters;
}

// withOwner is true when the record is the change's own and false when it came along with another;
// only a certificate's deletion depends on it.
bool writeRecord(PgConnection& db, const RecordChange& record, const Change* change, bool withOwner,
                 PgWriteFailure& failure) {
    switch (record.kind) {
        case Change::addCrew:
            return oneRow(db, kAddCrew, recordParameters(record, nullptr, kCrewFields),
                          Outcome::saveFailed, failure);
        case Change::editCrew:
            return oneRow(db, kLockCrew, {record.key}, Outcome::notFound, failure) &&
                   oneRow(db, kEditCrew, recordParameters(record, change, kCrewFields),
                          Outcome::notFound, failure);
        case Change::deleteCrew:
            // The certificates go with their crew member.
            return oneRow(db, kLockCrew, {record.key}, Outcome::notFound, failure) &&
                   oneRow(db, kDeleteCrew, {record.key}, Outcome::notFound, failure);
        case Change::addCert: {
            // Parameter 1 is the staff number; a missing crew member is refused here, before the
            // insert.
            const Parameters parameters = recordParameters(record, nullptr, kCertFields);
            return oneRow(db, kLockOwner, {parameters[1]}, Outcome::ownerNotFound, failure) &&
                   oneRow(db, kAddCert, parameters, Outcome::saveFailed, failure);
        }
        case Change::editCert:
            return oneRow(db, kLockCert, {record.key}, Outcome::notFound, failure) &&
                   oneRow(db, kEditCert, recordParameters(record, change, kCertFields),
                          Outcome::notFound, failure);
        case Change::deleteCert:
            // A certificate deleted with its crew member went with the member's row.
            if (!withOwner) return true;
            return oneRow(db, kLockCert, {record.key}, Outcome::notFound, failure) &&
                   oneRow(db, kDeleteCert, {record.key}, Outcome::notFound, failure);
    }
    return true;
}

}  // namespace

std::string newChangeId() {
    unsigned char bytes[16];
    if (!randomBytes(bytes, sizeof bytes)) return "";
    // Sets the version 4 and variant bits of a random UUID: 0xff becomes 0x4f in byte 6 and 0xbf
    // in byte 8.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string text;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += hex;
    }
    return text;
}

bool writeRegisterChanges(PgConnection& db, const std::vector<Change>& changes,
                          const std::vector<RecordChange>& records, PgWriteFailure& failure) {
    // Each change's records begin with its own; a crew member's deletion is followed by those of
    // the certificates deleted with them.
    size_t next = 0;
    const Change* change = nullptr;
    for (const RecordChange& record : records) {
        // Changes and records must come in the same order. Deleting crew member A1 with
        // certificates C1 and C2 gives one change and three records: the first matches and moves
        // next on, the other two match nothing and are passed over in writeRecord. A change
        // without its record would hold next back, and later records would no longer count as own.
        const bool ownRecord = next < changes.size() && changes[next].kind == record.kind &&
                               changes[next].key == record.key;
        if (ownRecord) change = &changes[next++];
        if (!writeRecord(db, record, change, ownRecord, failure)) return false;
    }
    return true;
}

bool writeAccountChange(PgConnection& db, const AccountChange& change, PgWriteFailure& failure) {
    if (change.kind == AccountChange::addAccount) {
        return oneRow(db, kAddAccount, {change.account, change.token, std::to_string(change.role)},
                      Outcome::saveFailed, failure);
    }
    // Any kind other than addAccount sets the password token and leaves the role alone.
    return oneRow(db, kLockAccount, {change.account}, Outcome::notFound, failure) &&
           oneRow(db, kSetPassword, {change.account, change.token}, Outcome::notFound, failure);
}

bool writeJournalEntries(PgConnection& db, const std::string& changeId,
                         const std::vector<JournalEntry>& entries, long long& lastId,
                         PgWriteFailure& failure) {
    for (const JournalEntry& entry : entries) {
        const PgResult result =
            db.runNullable(kAddJournal, {changeId, entry.time, entry.account, entry.word, entry.key,
                                         entry.before, entry.after});
        if (!result.ok()) return failed(result, failure);
        // Ends as the id of the last entry; with no entries lastId keeps its value. After a
        // failure it may hold an id that is rolled back, so use it only on true.
        lastId = std::stoll(result.value(0, 0));
    }
    return true;
}

bool lastJournalId(PgConnection& db, long long& id, std::string& error) {
    // An empty journal gives 0, which journalRowsSince accepts as a start.
    const PgResult result = db.run("SELECT coalesce(pg_catalog.max(id), 0) FROM brevinor.journal");
    if (!result.ok()) {
        error = result.message();
        return false;
    }
    id = std::stoll(result.value(0, 0));
    return true;
}

bool changeCommitted(PgConnection& db, const std::string& changeId, bool& committed) {
    // The return value tells whether the question could be answered, committed the answer. A
    // transaction sees its own uncommitted rows, so ask from outside the one that wrote them.
    const PgResult result = db.run(
        "SELECT 1 FROM brevinor.journal WHERE change_id = $1::pg_catalog.uuid LIMIT 1", {changeId});
    if (!result.ok()) return false;
    committed = result.rows() > 0;
    return true;
}

bool journalRowsSince(PgConnection& db, long long id, std::vector<PgJournalRow>& rows,
                      std::string& error) {
    const PgResult result = db.run(
        "SELECT id, action, key, coalesce(before, ''), coalesce(after, '') FROM brevinor.journal "
        "WHERE id > $1::bigint ORDER BY id",
        {std::to_string(id)});
    if (!result.ok()) {
        error = result.message();
        return false;
    }
    // The caller's rows are replaced only once the query has succeeded. The row with the given id
    // is not among them: 41 yields 42 onwards, so the last id read can be passed next time.
    rows.clear();
    rows.reserve(static_cast<size_t>(result.rows()));
    for (int i = 0; i < result.rows(); ++i) {
        rows.push_back({std::stoll(result.value(i, 0)), result.value(i, 1), result.value(i, 2),
                        result.value(i, 3), result.value(i, 4)});
    }
    return true;
}
