#include "model/crew_register.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/certificate.h"
#include "model/crew.h"
#include "model/fields.h"
#include "model/records.h"
#include "model/restore_check.h"

namespace {

// The fields of a record's line with those typed put in.
std::vector<std::string> merged(const std::string& line,
                                const std::vector<std::optional<std::string>>& typed) {
    std::vector<std::string_view> current;
    splitFields(line, current);
    std::vector<std::string> fields(current.begin(), current.end());
    for (size_t i = 0; i < typed.size() && i < fields.size(); ++i) {
        if (typed[i]) fields[i] = *typed[i];
    }
    return fields;
}

std::vector<std::string> given(const std::vector<std::optional<std::string>>& typed) {
    std::vector<std::string> fields;
    for (const auto& value : typed) fields.push_back(value.value_or(std::string()));
    return fields;
}

std::vector<std::string_view> views(const std::vector<std::string>& fields) {
    return std::vector<std::string_view>(fields.begin(), fields.end());
}

// The staff and certificate numbers of the register, so that each addition of a long list is
// checked without a walk over the whole register. The keys are views of the records' own
// fields: an edit or a deletion may free them, so the index is then built again before use.
struct KeyIndex {
    std::unordered_map<std::string_view, Crew*> crews;  // the first crew member of each number
    std::unordered_set<std::string_view> certs;
    bool stale = true;

    void build(const std::vector<Crew*>& all) {
        crews.clear();
        certs.clear();
        // Sized once: a set that grows rehashes every number again at each step.
        size_t certCount = 0;
        for (const Crew* crew : all) certCount += crew->certs.size();
        crews.reserve(all.size());
        certs.reserve(certCount);
        for (Crew* crew : all) {
            crews.emplace(crew->id, crew);
            for (const Certificate* cert : crew->certs) certs.insert(cert->certNo);
        }
        stale = false;
    }
    Crew* crewOf(std::string_view id) const {
        const auto found = crews.find(id);
        return found == crews.end() ? nullptr : found->second;
    }
};

// The register's records as their lines, each crew member with their certificates, so that a
// refused list can put back exactly what was there.
struct Snapshot {
    std::vector<std::pair<std::string, std::vector<std::string>>> crews;

    explicit Snapshot(const CrewRegister& reg) {
        crews.reserve(reg.crews.size());
        for (const Crew* crew : reg.crews) {
            std::vector<std::string> certs;
            certs.reserve(crew->certs.size());
            for (const Certificate* cert : crew->certs) certs.push_back(certLineOf(*cert));
            crews.emplace_back(crewLineOf(*crew), std::move(certs));
        }
    }
    void restore(CrewRegister& reg) const {
        std::vector<Crew*> fresh;
        fresh.reserve(crews.size());
        std::vector<std::string_view> fields;
        for (const auto& [crewLine, certLines] : crews) {
            splitFields(crewLine, fields);
            Crew* crew = crewFromFields(fields);
            for (const std::string& certLine : certLines) {
                splitFields(certLine, fields);
                crew->certs.push_back(certFromFields(fields));
            }
            fresh.push_back(crew);
        }
        reg.replaceCrews(std::move(fresh));
    }
};

// A record put back as the history recorded it must be one the register's files could hold:
// true, with the reason, when it is not.
bool recordedProblem(const Change& change, std::string& reason) {
    if (!change.asRecorded) return false;
    reason = recordedRecordProblem(change.kind, change.key, given(change.fields));
    return !reason.empty();
}

ChangeResult applyOne(CrewRegister& reg, const Change& change, KeyIndex* index) {
    ChangeResult result;
    const auto refuse = [&](Outcome outcome) {
        result.outcome = outcome;
        return result;
    };
    const auto note = [&](Change::Kind kind, const std::string& key, std::string before,
                          std::string after) {
        result.records.push_back({kind, key, std::move(before), std::move(after)});
    };
    CertPlace place;
    // A list of changes looks its keys up in its index; a single change walks the register.
    const auto crewNamed = [&](const std::string& id) {
        return index != nullptr ? index->crewOf(id) : findCrew(reg, id);
    };
    const auto certTaken = [&](const std::string& certNo) {
        return index != nullptr ? index->certs.contains(certNo) : findCert(reg, certNo, place);
    };
    switch (change.kind) {
        case Change::addCrew: {
            if (recordedProblem(change, result.reason)) return refuse(Outcome::invalid);
            if (crewNamed(change.key) != nullptr) return refuse(Outcome::keyTaken);
            Crew* crew = crewFromFields(views(given(change.fields)));
            if (crew == nullptr) return refuse(Outcome::invalid);
            reg.crews.push_back(crew);
            if (index != nullptr) index->crews.emplace(crew->id, crew);
            note(change.kind, change.key, "", crewLineOf(*crew));
            break;
        }
        case Change::editCrew: {
            Crew* crew = findCrew(reg, change.key);
            if (crew == nullptr) return refuse(Outcome::notFound);
            const std::string before = crewLineOf(*crew);
            Crew* edited = crewFromFields(views(merged(before, change.fields)));
            if (edited == nullptr) return refuse(Outcome::invalid);
            crew->name = edited->name;
            crew->gender = edited->gender;
            crew->birthDate = edited->birthDate;
            crew->rank = edited->rank;
            crew->phone = edited->phone;
            delete edited;
            note(change.kind, change.key, before, crewLineOf(*crew));
            break;
        }
        case Change::deleteCrew: {
            Crew* crew = findCrew(reg, change.key);
            if (crew == nullptr) return refuse(Outcome::notFound);
            note(change.kind, change.key, crewLineOf(*crew), "");
            for (const Certificate* cert : crew->certs) {
                note(Change::deleteCert, cert->certNo, certLineOf(*cert), "");
            }
            reg.countOut(*crew);
            reg.crews.erase(std::find(reg.crews.begin(), reg.crews.end(), crew));
            delete crew;
            break;
        }
        case Change::addCert: {
            if (recordedProblem(change, result.reason)) return refuse(Outcome::invalid);
            const std::vector<std::string> fields = given(change.fields);
            Crew* owner =
                fields.size() > CertField::owner ? crewNamed(fields[CertField::owner]) : nullptr;
            if (owner == nullptr) return refuse(Outcome::ownerNotFound);
            if (certTaken(change.key)) return refuse(Outcome::keyTaken);
            Certificate* cert = certFromFields(views(fields));
            if (cert == nullptr) return refuse(Outcome::invalid);
            if (!change.asRecorded && !cert->validate(result.reason)) {
                delete cert;
                return refuse(Outcome::invalid);
            }
            owner->certs.push_back(cert);
            reg.expiryDays.add(cert->expiryDate);
            if (index != nullptr) index->certs.insert(cert->certNo);
            note(change.kind, change.key, "", certLineOf(*cert));
            break;
        }
        case Change::editCert: {
            if (!findCert(reg, change.key, place)) return refuse(Outcome::notFound);
            Certificate*& slot = place.owner->certs[place.index];
            const std::string before = certLineOf(*slot);
            // The new values are checked on a copy, so a refusal leaves the certificate as it is.
            Certificate* edited = certFromFields(views(merged(before, change.fields)));
            if (edited == nullptr) return refuse(Outcome::invalid);
            if (!edited->validate(result.reason)) {
                delete edited;
                return refuse(Outcome::invalid);
            }
            reg.expiryDays.remove(slot->expiryDate);
            reg.expiryDays.add(edited->expiryDate);
            delete slot;
            slot = edited;
            note(change.kind, change.key, before, certLineOf(*edited));
            break;
        }
        case Change::deleteCert: {
            if (!findCert(reg, change.key, place)) return refuse(Outcome::notFound);
            std::vector<Certificate*>& certs = place.owner->certs;
            note(change.kind, change.key, certLineOf(*certs[place.index]), "");
            reg.expiryDays.remove(certs[place.index]->expiryDate);
            delete certs[place.index];
            certs.erase(certs.begin() + static_cast<std::ptrdiff_t>(place.index));
            break;
        }
    }
    return result;
}

}  // namespace

std::vector<std::optional<std::string>> typedFields(
    size_t count, std::initializer_list<std::pair<size_t, std::optional<std::string>>> typed) {
    std::vector<std::optional<std::string>> fields(count);
    for (const auto& [position, value] : typed) fields.at(position) = value;
    return fields;
}

CrewRegister::~CrewRegister() { replaceCrews({}); }

void CrewRegister::replaceCrews(std::vector<Crew*> fresh) {
    ExpiryDays counted;
    for (const Crew* crew : fresh) {
        for (const Certificate* cert : crew->certs) counted.add(cert->expiryDate);
    }
    replaceCrews(std::move(fresh), std::move(counted));
}

void CrewRegister::replaceCrews(std::vector<Crew*> fresh, ExpiryDays counted) {
    for (Crew* crew : crews) delete crew;
    crews = std::move(fresh);
    expiryDays = std::move(counted);
}

void CrewRegister::countIn(const Crew& crew) {
    for (const Certificate* cert : crew.certs) expiryDays.add(cert->expiryDate);
}

void CrewRegister::countOut(const Crew& crew) {
    for (const Certificate* cert : crew.certs) expiryDays.remove(cert->expiryDate);
}

ChangeResult applyChange(CrewRegister& reg, const Change& change) {
    return applyOne(reg, change, nullptr);
}

ChangeResult applyChange(CrewRegister& reg, const std::vector<Change>& changes) {
    // A single change that is refused has changed nothing: there is nothing to undo.
    if (changes.size() == 1) return applyOne(reg, changes.front(), nullptr);
    const auto isAddition = [](const Change& change) {
        return change.kind == Change::addCrew || change.kind == Change::addCert;
    };
    // Additions are undone by taking the records off the ends of their lists again; anything
    // else by going back to the register as it was before the list.
    const bool additionsOnly = std::all_of(changes.begin(), changes.end(), isAddition);
    std::optional<Snapshot> before;
    if (!additionsOnly) before.emplace(reg);
    // Building the index costs about what a hundred walks over the register cost: a short list
    // (a restore) walks, a long one (an import) looks its keys up.
    const bool indexed = std::count_if(changes.begin(), changes.end(), isAddition) > 32;
    KeyIndex index;
    std::vector<Crew*> addedTo;  // per addition: the crew member added, or the certificate's owner
    ChangeResult all;
    all.records.reserve(changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        const bool adding = isAddition(change);
        if (adding && indexed && index.stale) index.build(reg.crews);
        ChangeResult one = applyOne(reg, change, adding && indexed ? &index : nullptr);
        if (one.outcome != Outcome::saved) {
            if (additionsOnly) {
                for (size_t k = addedTo.size(); k-- > 0;) {
                    std::vector<Certificate*>& certs = addedTo[k]->certs;
                    if (changes[k].kind == Change::addCrew) {
                        reg.countOut(*reg.crews.back());
                        delete reg.crews.back();
                        reg.crews.pop_back();
                    } else {
                        reg.expiryDays.remove(certs.back()->expiryDate);
                        delete certs.back();
                        certs.pop_back();
                    }
                }
            } else {
                before->restore(reg);
            }
            one.refusedChange = i;
            return one;
        }
        if (change.kind == Change::addCrew) {
            addedTo.push_back(reg.crews.back());
        } else if (adding) {
            const std::string owner = change.fields[CertField::owner].value_or(std::string());
            addedTo.push_back(indexed ? index.crewOf(owner) : findCrew(reg, owner));
        } else {
            index.stale = true;
        }
        for (RecordChange& record : one.records) all.records.push_back(std::move(record));
    }
    return all;
}

Crew* findCrew(const CrewRegister& reg, const std::string& id) {
    for (Crew* crew : reg.crews) {
        if (crew->id == id) return crew;
    }
    return nullptr;
}

bool findCert(const CrewRegister& reg, const std::string& certNo, CertPlace& place) {
    for (Crew* crew : reg.crews) {
        for (size_t i = 0; i < crew->certs.size(); ++i) {
            if (crew->certs[i]->certNo == certNo) {
                place.owner = crew;
                place.index = i;
                return true;
            }
        }
    }
    return false;
}

ExpiryCounts countExpiry(const CrewRegister& reg, int todayDays) {
    // Expired: expiry before today. Due: today to today + 90, both days included.
    ExpiryCounts counts;
    counts.certs = reg.expiryDays.total();
    counts.expired = reg.expiryDays.before(todayDays);
    counts.due90 = reg.expiryDays.before(todayDays + 91) - counts.expired;
    return counts;
}
