// A list of records added as one change, by the steps of storage/transaction.h. The records
// were checked against the register as this run holds it, so under the lock only what another
// run saved since is checked again; nothing is built twice, and the history lines go to the
// store made in pieces as it writes them, never held whole.

#include "model/additions.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/crew_manager.h"
#include "model/fields.h"
#include "model/journal.h"
#include "model/records.h"
#include "model/register_database.h"
#include "platform/memory.h"
#include "storage/file_store.h"
#include "storage/transaction.h"

namespace {

// The first crew member of each staff number, as certificates attach to them.
using CrewIndex = std::unordered_map<std::string_view, Crew*>;

CrewIndex crewIndexOf(const std::vector<Crew*>& crews, size_t more) {
    CrewIndex index;
    index.reserve(crews.size() + more);
    for (Crew* crew : crews) index.emplace(crew->id, crew);
    return index;
}

// The additions as a list of changes, each with the fields of its record's line.
std::vector<Change> changesOf(const Additions& additions) {
    std::vector<Change> changes;
    changes.reserve(additions.size());
    std::vector<std::string_view> fields;
    const auto add = [&](Change::Kind kind, const std::string& key, const std::string& line) {
        splitFields(line, fields);
        Change change{kind, key, {}};
        for (std::string_view field : fields) change.fields.emplace_back(std::string(field));
        changes.push_back(std::move(change));
    };
    for (const auto& crew : additions.crews) add(Change::addCrew, crew->id, crewLineOf(*crew));
    for (const auto& cert : additions.certs) add(Change::addCert, cert->certNo, certLineOf(*cert));
    return changes;
}

// How many records ahead a walk over the additions asks for the next one.
constexpr size_t kAhead = 8;

void prefetch(const void* record) { __builtin_prefetch(record); }

ChangeResult refused(Outcome outcome, size_t position = 0) {
    ChangeResult result;
    result.outcome = outcome;
    result.refusedChange = position;
    return result;
}

}  // namespace

ChangeResult CrewManager::addAll(Additions& additions) {
    // A database writes the rows of changes: the records go to it as a list of additions.
    if (database != nullptr) {
        const ChangeResult result = apply(changesOf(additions));
        if (result.outcome == Outcome::saved) {
            additions.crews.clear();
            additions.certs.clear();
            additions.owners.clear();
        }
        return result;
    }
    const size_t readsBefore = reads_;
    std::vector<Crew*> certOwners;
    std::vector<const Certificate*> added;
    size_t crewCount = 0;
    bool applied = false;

    // Each record's place: the crew members' staff numbers are still free and each
    // certificate's owner is found, among them or in the register. The certificate numbers were
    // checked against this register; one another run saved is checked again.
    const auto placeAll = [&](bool reread) -> ChangeResult {
        CrewIndex owners = crewIndexOf(crews, additions.crews.size());
        for (size_t i = 0; i < additions.crews.size(); ++i) {
            Crew* crew = additions.crews[i].get();
            if (!owners.emplace(crew->id, crew).second) return refused(Outcome::keyTaken, i);
        }
        std::unordered_set<std::string_view> certNos;
        if (reread && !additions.certs.empty()) {
            size_t count = 0;
            for (const Crew* crew : crews) count += crew->certs.size();
            certNos.reserve(count);
            for (const Crew* crew : crews) {
                for (const Certificate* cert : crew->certs) certNos.insert(cert->certNo);
            }
        }
        reserveLarge(certOwners, additions.certs.size());
        for (size_t i = 0; i < additions.certs.size(); ++i) {
            // A million records lie far apart in memory: each is asked for a few rows ahead.
            if (i + kAhead < additions.certs.size()) prefetch(additions.certs[i + kAhead].get());
            const Certificate& cert = *additions.certs[i];
            const size_t position = additions.crews.size() + i;
            // A crew member's certificates usually follow one another: the owner of the one
            // above first.
            Crew* owner = certOwners.empty() ? nullptr : certOwners.back();
            if (owner == nullptr || owner->id != cert.crewId) {
                const auto found = owners.find(cert.crewId);
                if (found == owners.end()) return refused(Outcome::ownerNotFound, position);
                owner = found->second;
            }
            if (reread && certNos.count(cert.certNo) > 0) {
                return refused(Outcome::keyTaken, position);
            }
            certOwners.push_back(owner);
        }
        return ChangeResult();
    };

    // Step 3 of the transaction: every record is placed before the register changes, so a
    // refusal leaves it as it was.
    const auto apply = [&]() -> ChangeResult {
        const bool reread = reads_ != readsBefore;
        // Owners found in the register as it still is, with no crew member added beside them,
        // need nothing looked up.
        if (!reread && additions.crews.empty() &&
            additions.owners.size() == additions.certs.size()) {
            certOwners = std::move(additions.owners);
        } else {
            certOwners.clear();
            const ChangeResult placed = placeAll(reread);
            if (placed.outcome != Outcome::saved) return placed;
        }
        additions.owners.clear();
        for (std::unique_ptr<Crew>& crew : additions.crews) {
            countIn(*crew);
            crews.push_back(crew.release());
        }
        reserveLarge(added, additions.certs.size());
        for (size_t i = 0; i < additions.certs.size(); ++i) {
            if (i + kAhead < additions.certs.size()) prefetch(additions.certs[i + kAhead].get());
            // An owner's certificates come one after another: the list grows once for them all.
            std::vector<Certificate*>& list = certOwners[i]->certs;
            if (i == 0 || certOwners[i - 1] != certOwners[i]) {
                size_t run = 1;
                while (i + run < certOwners.size() && certOwners[i + run] == certOwners[i]) ++run;
                if (list.capacity() < list.size() + run) {
                    list.reserve(std::max(list.size() + run, 2 * list.capacity()));
                }
            }
            Certificate* cert = additions.certs[i].release();
            list.push_back(cert);
            expiryDays.add(cert->expiryDate);
            added.push_back(cert);
        }
        crewCount = additions.crews.size();
        additions.crews.clear();
        additions.certs.clear();
        applied = true;
        return ChangeResult();
    };

    // Step 4 writes a history line for each record, earlier changes whose save failed first.
    // The lines of the additions are made in pieces as the store writes them, from the records
    // in memory: the whole text would be as large as the data files.
    const auto toStore = [&](const ChangeResult&) {
        StoredChange stored;
        stored.records = &unsaved_;
        const std::string time = journalTime();
        for (const RecordChange& record : unsaved_) {
            stored.entries.push_back(journalEntry(time, account, actionOf(record.kind), record.key,
                                                  record.before, record.after));
        }
        if (crewCount + added.size() == 0) return stored;
        stored.moreLines = [this, time, crewCount,
                            &added](const std::function<void(std::string_view)>& take) {
            constexpr size_t kPiece = 1 << 20;
            std::string piece;
            piece.reserve(kPiece + 4096);
            const auto lineDone = [&]() {
                piece += kLineEnd;
                if (piece.size() >= kPiece) {
                    take(piece);
                    piece.clear();
                }
            };
            const std::string crewStart =
                journalLineStart(time, account, actionOf(Change::addCrew));
            for (size_t i = crews.size() - crewCount; i < crews.size(); ++i) {
                piece += crewStart;
                piece += crews[i]->id;
                piece += '\t';
                appendCrewLine(piece, *crews[i]);
                lineDone();
            }
            const std::string certStart =
                journalLineStart(time, account, actionOf(Change::addCert));
            for (const Certificate* cert : added) {
                piece += certStart;
                piece += cert->certNo;
                piece += '\t';
                appendCertLine(piece, *cert);
                lineDone();
            }
            if (!piece.empty()) take(piece);
        };
        return stored;
    };

    ChangeResult result = transact(*files_, apply, toStore);
    if (result.outcome == Outcome::saved) {
        unsaved_.clear();
    } else if (applied) {
        // A change that could not be saved stays in memory; the next save writes it.
        for (size_t i = crews.size() - crewCount; i < crews.size(); ++i) {
            unsaved_.push_back({Change::addCrew, crews[i]->id, "", crewLineOf(*crews[i])});
        }
        for (const Certificate* cert : added) {
            unsaved_.push_back({Change::addCert, cert->certNo, "", certLineOf(*cert)});
        }
    }
    return result;
}
