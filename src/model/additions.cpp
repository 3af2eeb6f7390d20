// A list of records added as one change. The records were checked against the register as
// this run holds it, so only what another run saved since is checked again; nothing is built
// twice, and the history lines are made in pieces as the store writes them, never held whole.

#include "model/additions.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/crew_register.h"
#include "model/fields.h"
#include "model/journal.h"
#include "model/records.h"
#include "platform/memory.h"

namespace {

// The first crew member of each staff number, as certificates attach to them.
using CrewIndex = std::unordered_map<std::string_view, Crew*>;

CrewIndex crewIndexOf(const std::vector<Crew*>& crews, size_t more) {
    CrewIndex index;
    index.reserve(crews.size() + more);
    for (Crew* crew : crews) index.emplace(crew->id, crew);
    return index;
}

// How many records ahead a walk over the additions asks for the next one.
constexpr size_t kAhead = 8;

ChangeResult refused(Outcome outcome, size_t position = 0) {
    ChangeResult result;
    result.outcome = outcome;
    result.refusedChange = position;
    return result;
}

// Each record's place: the crew members' staff numbers are still free and each certificate's
// owner is found, among them or in the register. With changedSince the certificate numbers are
// checked again.
ChangeResult placeAll(const CrewRegister& reg, const Additions& additions, bool changedSince,
                      std::vector<Crew*>& certOwners) {
    CrewIndex owners = crewIndexOf(reg.crews, additions.crews.size());
    for (size_t i = 0; i < additions.crews.size(); ++i) {
        Crew* crew = additions.crews[i].get();
        if (!owners.emplace(crew->id, crew).second) return refused(Outcome::keyTaken, i);
    }
    std::unordered_set<std::string_view> certNos;
    if (changedSince && !additions.certs.empty()) {
        size_t count = 0;
        for (const Crew* crew : reg.crews) count += crew->certs.size();
        certNos.reserve(count);
        for (const Crew* crew : reg.crews) {
            for (const Certificate* cert : crew->certs) certNos.insert(cert->certNo);
        }
    }
    reserveLarge(certOwners, additions.certs.size());
    for (size_t i = 0; i < additions.certs.size(); ++i) {
        // A million records lie far apart in memory: each is asked for a few rows ahead.
        if (i + kAhead < additions.certs.size()) prefetchRead(additions.certs[i + kAhead].get());
        const Certificate& cert = *additions.certs[i];
        const size_t position = additions.crews.size() + i;
        // A crew member's certificates usually follow one another: the owner of the one above
        // first.
        Crew* owner = certOwners.empty() ? nullptr : certOwners.back();
        if (owner == nullptr || owner->id != cert.crewId) {
            const auto found = owners.find(cert.crewId);
            if (found == owners.end()) return refused(Outcome::ownerNotFound, position);
            owner = found->second;
        }
        if (changedSince && certNos.count(cert.certNo) > 0) {
            return refused(Outcome::keyTaken, position);
        }
        certOwners.push_back(owner);
    }
    return ChangeResult();
}

}  // namespace

ChangeResult applyChange(CrewRegister& reg, Additions& additions, bool changedSince, Added& added) {
    std::vector<Crew*> certOwners;
    // Owners found in the register as it still is, with no crew member added beside them, need
    // nothing looked up.
    if (!changedSince && additions.crews.empty() &&
        additions.owners.size() == additions.certs.size()) {
        certOwners = std::move(additions.owners);
    } else {
        const ChangeResult placed = placeAll(reg, additions, changedSince, certOwners);
        if (placed.outcome != Outcome::saved) return placed;
    }
    // Every record is placed before the register changes, so a refusal leaves it as it was.
    additions.owners.clear();
    for (std::unique_ptr<Crew>& crew : additions.crews) {
        reg.countIn(*crew);
        reg.crews.push_back(crew.release());
    }
    added.crews = additions.crews.size();
    added.certs.clear();
    reserveLarge(added.certs, additions.certs.size());
    for (size_t i = 0; i < additions.certs.size(); ++i) {
        if (i + kAhead < additions.certs.size()) prefetchRead(additions.certs[i + kAhead].get());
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
        reg.expiryDays.add(cert->expiryDate);
        added.certs.push_back(cert);
    }
    additions.crews.clear();
    additions.certs.clear();
    return ChangeResult();
}

TextPieces historyOf(const CrewRegister& reg, const Added& added, const std::string& account) {
    if (added.crews + added.certs.size() == 0) return {};
    return [&reg, &added, account,
            time = journalTime()](const std::function<void(std::string_view)>& take) {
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
        const std::string crewStart = journalLineStart(time, account, actionOf(Change::addCrew));
        for (size_t i = reg.crews.size() - added.crews; i < reg.crews.size(); ++i) {
            piece += crewStart;
            piece += reg.crews[i]->id;
            piece += '\t';
            appendCrewLine(piece, *reg.crews[i]);
            lineDone();
        }
        const std::string certStart = journalLineStart(time, account, actionOf(Change::addCert));
        for (const Certificate* cert : added.certs) {
            piece += certStart;
            piece += cert->certNo;
            piece += '\t';
            appendCertLine(piece, *cert);
            lineDone();
        }
        if (!piece.empty()) take(piece);
    };
}

std::vector<RecordChange> recordsOf(const CrewRegister& reg, const Added& added) {
    std::vector<RecordChange> records;
    records.reserve(added.crews + added.certs.size());
    for (size_t i = reg.crews.size() - added.crews; i < reg.crews.size(); ++i) {
        records.push_back({Change::addCrew, reg.crews[i]->id, "", crewLineOf(*reg.crews[i])});
    }
    for (const Certificate* cert : added.certs) {
        records.push_back({Change::addCert, cert->certNo, "", certLineOf(*cert)});
    }
    return records;
}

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
