/*
 * Keeps the register in memory in step with the database, in both directions. undoFor() notes,
 * before a change is made, what the change's records will not tell, chiefly list positions;
 * undoInMemory() uses that note and the records to take the change back. applyJournalRows()
 * replays journal rows onto memory in their order. They share the helpers above them, which parse
 * record lines into crew members and certificates, and which keep the manager's expiry day counts
 * matched to the certificates in the lists.
 */
#include "storage/pg_memory.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "model/certificate.h"
#include "model/crew.h"
#include "model/crew_manager.h"
#include "model/fields.h"
#include "model/journal.h"
#include "model/records.h"

namespace {

// The views point into line, which must outlive them.
std::vector<std::string_view> fieldsOf(const std::string& line) {
    std::vector<std::string_view> fields;
    splitFields(line, fields);
    return fields;
}

// The staff number and the certificates stay as they are, and so does the object itself, so
// pointers to the crew member held in lists and indexes remain good.
void copyCrewFields(Crew& crew, const Crew& from) {
    crew.name = from.name;
    crew.gender = from.gender;
    crew.birthDate = from.birthDate;
    crew.rank = from.rank;
    crew.phone = from.phone;
}

// A record line put in place of the record of its key, when it makes a record.
void replaceCrew(CrewManager& manager, const std::string& key, const std::string& line) {
    // Nothing changes when the key is unknown or the line makes no record. The parsed record only
    // lends its fields and is freed either way; deleting null does nothing.
    Crew* crew = findCrew(manager, key);
    Crew* from = crewFromFields(fieldsOf(line));
    if (crew != nullptr && from != nullptr) copyCrewFields(*crew, *from);
    delete from;
}

// A certificate's place, looked for first among the certificates of the owner its line in
// memory names: a walk over a hundred thousand crew members instead of a million certificates.
bool findCertOf(const CrewManager& manager, const std::string& key, const std::string& lineNow,
                CertPlace& place) {
    const std::vector<std::string_view> fields = fieldsOf(lineNow);
    if (fields.size() > CertField::owner) {
        if (Crew* owner = findCrew(manager, std::string(fields[CertField::owner]))) {
            for (size_t i = 0; i < owner->certs.size(); ++i) {
                if (owner->certs[i]->certNo == key) {
                    place.owner = owner;
                    place.index = i;
                    return true;
                }
            }
        }
    }
    // Reached when the line is too short, its owner is unknown or the owner does not hold the
    // certificate: then the whole register is searched.
    return findCert(manager, key, place);
}

// A record line put in place of the certificate of its key, which memory holds as lineNow.
void replaceCert(CrewManager& manager, const std::string& key, const std::string& lineNow,
                 const std::string& line) {
    CertPlace place;
    if (!findCertOf(manager, key, lineNow, place)) return;
    // Parsed before anything is touched, so a line that makes no certificate leaves the old one in
    // place.
    if (Certificate* cert = certFromFields(fieldsOf(line))) {
        Certificate*& slot = place.owner->certs[place.index];
        // The old expiry date must be read before the old certificate is deleted. The new one
        // takes over the same slot, which keeps its position in the owner's list.
        manager.expiryDays.remove(slot->expiryDate);
        manager.expiryDays.add(cert->expiryDate);
        delete slot;
        slot = cert;
    }
}

// The crew member must be in the list, since erasing at end() is undefined. They are counted out
// first, while the object still exists.
void eraseCrew(CrewManager& manager, Crew* crew) {
    manager.countOut(*crew);
    manager.crews.erase(std::find(manager.crews.begin(), manager.crews.end(), crew));
    delete crew;
}

// Later certificates of the owner move down by one, so a place found earlier for this owner may no
// longer hold.
void eraseCert(CrewManager& manager, const CertPlace& place) {
    std::vector<Certificate*>& certs = place.owner->certs;
    manager.expiryDays.remove(certs[place.index]->expiryDate);
    delete certs[place.index];
    certs.erase(certs.begin() + static_cast<std::ptrdiff_t>(place.index));
}

bool isAddition(Change::Kind kind) { return kind == Change::addCrew || kind == Change::addCert; }

}  // namespace

// Must run before memory is changed, as it looks up records that are about to go. A single
// addition or edit needs no note, because its record holds enough to reverse it; a single deletion
// needs the position it leaves.
MemoryUndo undoFor(const CrewManager& manager, const std::vector<Change>& changes) {
    MemoryUndo undo;
    if (changes.size() > 1) {
        const bool additionsOnly = std::all_of(changes.begin(), changes.end(),
                                               [](const Change& c) { return isAddition(c.kind); });
        // Several additions can be popped off the list ends again. Any other mix is undone by
        // keeping both texts of the register and loading them back, which costs memory but needs
        // no positions.
        if (!additionsOnly) {
            undo.wholeText = true;
            undo.crewText = manager.crewText();
            undo.certText = manager.certText();
        }
        return undo;
    }
    if (changes.empty()) return undo;
    const Change& change = changes.front();
    if (change.kind == Change::deleteCrew) {
        for (size_t i = 0; i < manager.crews.size(); ++i) {
            if (manager.crews[i]->id == change.key) {
                // Stays unset when the key is not found; undoInMemory() restores a deletion only
                // from an index of 0 or more.
                undo.crewIndex = static_cast<long long>(i);
                break;
            }
        }
    } else if (change.kind == Change::deleteCert) {
        CertPlace place;
        if (findCert(manager, change.key, place)) {
            // The index counts within the owner's own list, so it means nothing without the
            // owner's staff number.
            undo.certOwner = place.owner->id;
            undo.certIndex = static_cast<long long>(place.index);
        }
    }
    return undo;
}

// Expects the records in the order they were applied and memory as they left it, with the note
// undoFor() took for the same changes.
void undoInMemory(CrewManager& manager, const MemoryUndo& undo,
                  const std::vector<RecordChange>& records) {
    if (undo.wholeText) {
        manager.loadText(undo.crewText, undo.certText);
        return;
    }
    // Additions came off the ends of their lists: they go from the ends, the last first.
    std::unordered_map<std::string_view, Crew*> owners;
    // Backwards, so that each addition is at the end of its list when its turn comes: after adding
    // A then B, B is popped first and A is then last.
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        switch (record->kind) {
            case Change::addCrew:
                // The key is compared so that an addition that never reached memory does not cost
                // another crew member their place.
                if (!manager.crews.empty() && manager.crews.back()->id == record->key) {
                    manager.countOut(*manager.crews.back());
                    delete manager.crews.back();
                    manager.crews.pop_back();
                }
                break;
            case Change::addCert: {
                if (owners.empty()) {
                    for (Crew* crew : manager.crews) owners.emplace(crew->id, crew);
                }
                const std::vector<std::string_view> fields = fieldsOf(record->after);
                // Field 1 of a certificate line is the owner's staff number.
                const auto owner = fields.size() > 1 ? owners.find(fields[1]) : owners.end();
                if (owner == owners.end()) break;
                std::vector<Certificate*>& certs = owner->second->certs;
                if (!certs.empty() && certs.back()->certNo == record->key) {
                    manager.expiryDays.remove(certs.back()->expiryDate);
                    delete certs.back();
                    certs.pop_back();
                }
                break;
            }
            case Change::editCrew:
                replaceCrew(manager, record->key, record->before);
                break;
            case Change::editCert:
                // Memory still holds the certificate as the record's after line, so that line
                // names the owner to search, and the before line is what goes in.
                replaceCert(manager, record->key, record->after, record->before);
                break;
            case Change::deleteCrew:
            case Change::deleteCert:
                break;  // below: the crew member first, then their certificates in order
        }
    }
    // Deletions are put back from here on; for additions and edits the work is already done and
    // neither branch below applies.
    if (records.empty()) return;
    const RecordChange& first = records.front();
    if (first.kind == Change::deleteCrew && undo.crewIndex >= 0) {
        Crew* crew = crewFromFields(fieldsOf(first.before));
        if (crew == nullptr) return;
        // The records after the first are the certificates that went with the crew member,
        // appended in order so that their list comes back as it was.
        for (size_t i = 1; i < records.size(); ++i) {
            if (Certificate* cert = certFromFields(fieldsOf(records[i].before))) {
                crew->certs.push_back(cert);
            }
        }
        // Held to the list's size, as inserting past the end is undefined: index 5 in a list of 3
        // puts the crew member at the end.
        const size_t at = std::min(static_cast<size_t>(undo.crewIndex), manager.crews.size());
        manager.crews.insert(manager.crews.begin() + static_cast<std::ptrdiff_t>(at), crew);
        // Counted in only once the certificates are attached, so the count sees the crew member
        // complete.
        manager.countIn(*crew);
    } else if (first.kind == Change::deleteCert && undo.certIndex >= 0) {
        Crew* owner = findCrew(manager, undo.certOwner);
        Certificate* cert = certFromFields(fieldsOf(first.before));
        if (owner == nullptr || cert == nullptr) {
            // The certificate has no list to own it yet, so it is freed here when the owner is
            // missing.
            delete cert;
            return;
        }
        const size_t at = std::min(static_cast<size_t>(undo.certIndex), owner->certs.size());
        owner->certs.insert(owner->certs.begin() + static_cast<std::ptrdiff_t>(at), cert);
        manager.expiryDays.add(cert->expiryDate);
    }
}

// Returns whether a row concerned accounts; those rows change nothing here, so acting on them is
// left to the caller. With a null manager the rows are only looked through for that answer.
bool applyJournalRows(CrewManager* manager, const std::vector<PgJournalRow>& rows) {
    bool accounts = false;
    // A crew member's deletion is followed by rows of the certificates that went with them.
    std::unordered_set<std::string> deletedCrews;
    // Another run's import brings many additions: past a few rows the crew members are looked
    // up by staff number instead of by a walk over the register each.
    const bool indexed = rows.size() > 32 && manager != nullptr;
    std::unordered_map<std::string, Crew*> byId;
    if (indexed) {
        byId.reserve(manager->crews.size() + rows.size());
        for (Crew* crew : manager->crews) byId.emplace(crew->id, crew);
    }
    // Gives the same answer by index or by walk, as long as byId follows the additions and
    // deletions made below.
    const auto crewNamed = [&](const std::string& id) -> Crew* {
        if (!indexed) return findCrew(*manager, id);
        const auto found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    };
    CertPlace place;
    for (const PgJournalRow& row : rows) {
        // A change made in SQL changes memory as the program's own change does.
        const JournalAction action = registerEffect(actionOf(row.action));
        if (action == JournalAction::addAccount || action == JournalAction::setPassword) {
            accounts = true;
            continue;
        }
        if (manager == nullptr) continue;
        if (action == JournalAction::addCrew) {
            // A crew member already in memory is left alone, so a row whose addition is known does
            // not make a second one.
            if (crewNamed(row.key) != nullptr) continue;
            if (Crew* crew = crewFromFields(fieldsOf(row.after))) {
                manager->countIn(*crew);
                manager->crews.push_back(crew);
                if (indexed) byId.emplace(crew->id, crew);
            }
        } else if (action == JournalAction::editCrew) {
            replaceCrew(*manager, row.key, row.after);
        } else if (action == JournalAction::deleteCrew) {
            if (Crew* crew = crewNamed(row.key)) {
                // Dropped before the object is freed, or a later row could be handed a dangling
                // pointer. Without the index the map is empty and this does nothing.
                byId.erase(row.key);
                eraseCrew(*manager, crew);
            }
            // Noted even when the crew member was not in memory, so that the rows of their
            // certificates are still skipped.
            deletedCrews.insert(row.key);
        } else if (action == JournalAction::addCert) {
            const std::vector<std::string_view> fields = fieldsOf(row.after);
            Crew* owner = fields.size() > 1 ? crewNamed(std::string(fields[1])) : nullptr;
            // A certificate whose owner is not in memory has no list to go into, so the row is
            // passed over.
            if (owner == nullptr) continue;
            if (Certificate* cert = certFromFields(fields)) {
                owner->certs.push_back(cert);
                manager->expiryDays.add(cert->expiryDate);
            }
        } else if (action == JournalAction::editCert) {
            replaceCert(*manager, row.key, row.before, row.after);
        } else if (action == JournalAction::deleteCert) {
            const std::vector<std::string_view> fields = fieldsOf(row.before);
            // These certificates left with their owner. Looking for one would find no owner and
            // fall back to a search of the whole register, once for each such row.
            if (fields.size() > 1 && deletedCrews.count(std::string(fields[1])) > 0) continue;
            if (findCertOf(*manager, row.key, row.before, place)) eraseCert(*manager, place);
        }
    }
    return accounts;
}
