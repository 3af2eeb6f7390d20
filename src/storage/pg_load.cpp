#include "storage/pg_load.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "auth/auth_manager.h"
#include "model/certificate.h"
#include "model/crew.h"
#include "model/crew_manager.h"
#include "model/journal.h"
#include "storage/pg_connection.h"

namespace {

std::string textOf(const CopyField& field) { return std::string(field.bytes); }

// Rows come in the table's own order, which is list order unless rows were changed in place; a
// scan without ORDER BY costs the server about half of one that walks the position index, so
// the order is checked here and put right only when it is not.
template <typename Row>
void putInListOrder(std::vector<Row>& rows) {
    const auto byPosition = [](const Row& a, const Row& b) { return a.position < b.position; };
    if (!std::is_sorted(rows.begin(), rows.end(), byPosition)) {
        std::sort(rows.begin(), rows.end(), byPosition);
    }
}

struct CrewRow {
    int64_t position;
    Crew* crew;
};

struct CertRow {
    int64_t position;
    Crew* owner;
    Certificate* cert;
};

bool readCrews(PgConnection& db, std::vector<Crew*>& crews, std::string& error) {
    std::vector<CrewRow> rows;
    const bool read = db.copyOut(
        "COPY brevinor.crew (list_position, staff_no, name, gender, birth_date, rank, phone) "
        "TO STDOUT (FORMAT binary)",
        [&](const std::vector<CopyField>& row) {
            rows.push_back({copyBigint(row[0].bytes),
                            new Crew(textOf(row[1]), textOf(row[2]), textOf(row[3]),
                                     copyDate(row[4].bytes), textOf(row[5]), textOf(row[6]))});
        },
        error);
    putInListOrder(rows);
    crews.reserve(rows.size());
    for (const CrewRow& row : rows) crews.push_back(row.crew);
    return read;
}

bool readCerts(PgConnection& db, const std::vector<Crew*>& crews, ExpiryDays& expiryDays,
               std::string& error) {
    std::unordered_map<std::string_view, Crew*> byId;
    byId.reserve(crews.size());
    for (Crew* crew : crews) byId.emplace(crew->id, crew);
    // A crew member's certificates usually follow one another, so the last owner is tried first.
    std::string_view lastId;
    Crew* lastOwner = nullptr;
    std::vector<CertRow> rows;
    const bool read = db.copyOut(
        "COPY brevinor.certificate (list_position, cert_no, staff_no, kind, name, issue_date, "
        "expiry_date, issuer, extra1, extra2) TO STDOUT (FORMAT binary)",
        [&](const std::vector<CopyField>& row) {
            if (lastOwner == nullptr || row[2].bytes != lastId) {
                const auto owner = byId.find(row[2].bytes);
                if (owner == byId.end()) return;  // the foreign key keeps this from happening
                lastOwner = owner->second;
                lastId = owner->first;
            }
            Certificate* cert =
                createCertificate(copyInteger(row[3].bytes), textOf(row[1]), textOf(row[2]),
                                  textOf(row[4]), textOf(row[7]), copyDate(row[5].bytes),
                                  copyDate(row[6].bytes), textOf(row[8]), textOf(row[9]));
            if (cert == nullptr) return;
            rows.push_back({copyBigint(row[0].bytes), lastOwner, cert});
            expiryDays.add(cert->expiryDate);
        },
        error);
    putInListOrder(rows);
    for (const CertRow& row : rows) row.owner->certs.push_back(row.cert);
    return read;
}

}  // namespace

bool loadRegister(PgConnection& db, CrewManager& manager, std::string& error) {
    // Both tables from one snapshot: no writer's change is seen in one and not the other. A
    // caller's open transaction is that snapshot already.
    const bool own = !db.inTransaction();
    if (own) {
        const PgResult begun = db.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        if (!begun.ok()) {
            error = begun.message();
            return false;
        }
    }
    std::vector<Crew*> crews;
    ExpiryDays expiryDays;
    const bool read = readCrews(db, crews, error) && readCerts(db, crews, expiryDays, error);
    if (own) db.run("COMMIT");
    if (!read) {
        for (Crew* crew : crews) delete crew;
        return false;
    }
    manager.replaceCrews(std::move(crews), std::move(expiryDays));
    manager.crewRejected.clear();
    manager.certRejected.clear();
    manager.crewRejectedLines.clear();
    manager.certRejectedLines.clear();
    manager.unreadableFile.clear();
    return true;
}

bool loadAccounts(PgConnection& db, AuthManager& auth, std::string& error) {
    // The rows as the account file's lines: one reader decides what a token, a damaged token
    // or a clear password is.
    std::string text;
    const bool read = db.copyOut(
        "COPY (SELECT account, token, role FROM brevinor.account ORDER BY list_position) "
        "TO STDOUT (FORMAT binary)",
        [&](const std::vector<CopyField>& row) {
            text += textOf(row[0]) + "\t" + textOf(row[1]) + "\t" +
                    std::to_string(copyInteger(row[2].bytes)) + "\n";
        },
        error);
    if (!read) return false;
    auth.loadText(text);
    return true;
}

bool loadJournal(PgConnection& db, std::string& text, std::string& error) {
    std::string lines;
    const bool read = db.copyOut(
        "COPY (SELECT changed_at, account, action, key, before, after FROM brevinor.journal "
        "ORDER BY id) TO STDOUT (FORMAT binary)",
        [&](const std::vector<CopyField>& row) {
            lines += timestampText(copyBigint(row[0].bytes));
            for (int i = 1; i <= 3; ++i) lines.append("\t").append(row[i].bytes);
            for (int i = 4; i <= 5; ++i) {
                if (!row[i].null) lines.append("\t").append(row[i].bytes);
            }
            lines += kLineEnd;
        },
        error);
    if (!read) return false;
    text = std::move(lines);
    return true;
}
