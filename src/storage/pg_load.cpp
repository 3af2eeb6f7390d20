#include "storage/pg_load.h"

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

bool readCrews(PgConnection& db, std::vector<Crew*>& crews, std::string& error) {
    return db.copyOut(
        "COPY (SELECT staff_no, name, gender, birth_date, rank, phone FROM brevinor.crew "
        "ORDER BY list_position) TO STDOUT (FORMAT binary)",
        [&](const std::vector<CopyField>& row) {
            crews.push_back(new Crew(textOf(row[0]), textOf(row[1]), textOf(row[2]),
                                     copyDate(row[3].bytes), textOf(row[4]), textOf(row[5])));
        },
        error);
}

bool readCerts(PgConnection& db, const std::vector<Crew*>& crews, std::string& error) {
    std::unordered_map<std::string_view, Crew*> byId;
    byId.reserve(crews.size());
    for (Crew* crew : crews) byId.emplace(crew->id, crew);
    return db.copyOut(
        "COPY (SELECT cert_no, staff_no, kind, name, issue_date, expiry_date, issuer, extra1, "
        "extra2 FROM brevinor.certificate ORDER BY list_position) TO STDOUT (FORMAT binary)",
        [&](const std::vector<CopyField>& row) {
            const auto owner = byId.find(row[1].bytes);
            if (owner == byId.end()) return;  // the foreign key keeps this from happening
            Certificate* cert =
                createCertificate(copyInteger(row[2].bytes), textOf(row[0]), textOf(row[1]),
                                  textOf(row[3]), textOf(row[6]), copyDate(row[4].bytes),
                                  copyDate(row[5].bytes), textOf(row[7]), textOf(row[8]));
            if (cert != nullptr) owner->second->certs.push_back(cert);
        },
        error);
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
    const bool read = readCrews(db, crews, error) && readCerts(db, crews, error);
    if (own) db.run("COMMIT");
    if (!read) {
        for (Crew* crew : crews) delete crew;
        return false;
    }
    for (Crew* crew : manager.crews) delete crew;
    manager.crews = std::move(crews);
    manager.crewRejected.clear();
    manager.certRejected.clear();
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
