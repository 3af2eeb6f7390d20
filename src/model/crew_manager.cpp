#include "model/crew_manager.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/certificate.h"
#include "model/fields.h"
#include "model/folder_save.h"
#include "model/journal.h"
#include "model/line_reader.h"
#include "model/records.h"
#include "model/shared_folder.h"

namespace {

bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

std::string withoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
}

// The lines a save drops, appended as they were under a line with the time of the save, whole
// or not at all: a save whose lines could not be kept keeps them in the data file.
bool keepRejected(const std::string& dataFile, const std::vector<std::string>& lines,
                  const std::string& time) {
    if (lines.empty()) return true;
    std::string text = "# " + time + kLineEnd;
    for (const std::string& line : lines) {
        text += line;
        text += kLineEnd;
    }
    return appendWhole(rejectedFileOf(dataFile), text, sideFileOwnership(dataFile), true);
}

// The history line of a line moved out of a data file.
std::string movedLine(const std::string& time, const std::string& account,
                      const std::string& line) {
    return journalLine(time, account, kMovedLineWord, line.substr(0, line.find('\t')), line, "");
}

bool writeLines(StagedFile& file, const std::vector<Crew*>& crews, bool certs) {
    StagedWriter writer(file);
    const size_t lineEnd = std::strlen(kLineEnd);
    for (const Crew* crew : crews) {
        if (!certs) {
            writer.append(crewLineOf(*crew));
            writer.append(kLineEnd, lineEnd);
            continue;
        }
        for (const Certificate* cert : crew->certs) {
            writer.append(certLineOf(*cert));
            writer.append(kLineEnd, lineEnd);
        }
    }
    return writer.flush() && file.finish();
}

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

}  // namespace

std::string rejectedFileOf(const std::string& dataFile) { return dataFile + ".rejected"; }

CrewManager::CrewManager(const std::string& crewFile, const std::string& certFile)
    : crewFile(crewFile), certFile(certFile) {}

CrewManager::~CrewManager() {
    for (Crew* crew : crews) delete crew;
    crews.clear();
}

std::string CrewManager::commitPath() const { return fileBeside(crewFile, "brevinor.commit"); }

std::vector<std::string> CrewManager::folderFiles() const {
    return {crewFile, certFile, fileBeside(crewFile, "user.txt")};
}

bool CrewManager::load() {
    if (stampOf(commitPath()).exists) {
        FileLock exclusive;
        if (lockFolder(exclusive, crewFile, true)) finishInterruptedSave(folderFiles());
    }
    // Readers share the lock, so no save replaces one file while the other is read. Where no
    // lock can be had (a folder no one may write), no one can save either.
    FileLock shared;
    lockFolder(shared, crewFile, false);
    return loadLocked();
}

bool CrewManager::loadLocked() {
    const FileStamp crewStamp = stampOf(crewFile);
    const FileStamp certStamp = stampOf(certFile);
    if (!readRegister(linesOfFile(crewFile), linesOfFile(certFile))) return false;
    crewSeen_ = crewStamp;
    certSeen_ = certStamp;
    return true;
}

void CrewManager::loadText(std::string_view crewText, std::string_view certText) {
    readRegister(linesOfText(crewText), linesOfText(certText));
}

std::string CrewManager::crewText() const {
    std::string text;
    for (const Crew* crew : crews) text += crewLineOf(*crew) + kLineEnd;
    return text;
}

std::string CrewManager::certText() const {
    std::string text;
    for (const Crew* crew : crews) {
        for (const Certificate* cert : crew->certs) text += certLineOf(*cert) + kLineEnd;
    }
    return text;
}

bool CrewManager::readRegister(const LineSource& crewLines, const LineSource& certLines) {
    std::vector<Crew*> fresh;
    std::vector<std::string> crewSkipped;
    std::vector<std::string> certSkipped;
    const auto refuse = [&](const std::string& file) {
        for (Crew* crew : fresh) delete crew;
        unreadableFile = file;
        return false;
    };

    std::vector<std::string_view> fields;
    const OpenResult crewRead = crewLines([&](std::string_view line) {
        splitFields(line, fields);
        if (Crew* crew = crewFromFields(fields)) {
            fresh.push_back(crew);
        } else if (!isBlankLine(line)) {
            crewSkipped.push_back(withoutCr(line));
        }
    });
    if (crewRead != OpenResult::ok) return refuse(crewFile);

    // Certificates attach to the first crew member with their staff number. The index is built
    // once the count is known, so it never grows while it is filled.
    std::unordered_map<std::string_view, Crew*> byId;
    byId.reserve(fresh.size());
    for (Crew* crew : fresh) byId.emplace(crew->id, crew);

    // A crew member's certificates usually follow one another, so the last owner is tried first.
    std::string_view lastId;
    Crew* lastOwner = nullptr;
    const OpenResult certRead = certLines([&](std::string_view line) {
        splitFields(line, fields);
        Crew* owner = nullptr;
        if (fields.size() >= 7 && !fields[0].empty()) {
            if (lastOwner != nullptr && fields[1] == lastId) {
                owner = lastOwner;
            } else if (const auto found = byId.find(fields[1]); found != byId.end()) {
                owner = lastOwner = found->second;
                lastId = found->first;
            }
        }
        Certificate* cert = owner != nullptr ? certFromFields(fields) : nullptr;
        if (cert != nullptr) {
            owner->certs.push_back(cert);
        } else if (!isBlankLine(line)) {
            certSkipped.push_back(withoutCr(line));
        }
    });
    if (certRead != OpenResult::ok && certRead != OpenResult::missing) return refuse(certFile);

    for (Crew* crew : crews) delete crew;
    crews = std::move(fresh);
    unsaved_.clear();  // another run's register replaces changes that were never saved
    crewRejected = std::move(crewSkipped);
    certRejected = std::move(certSkipped);
    unreadableFile.clear();
    return true;
}

bool CrewManager::changedOnDisk() const {
    return stampOf(crewFile) != crewSeen_ || stampOf(certFile) != certSeen_;
}

void CrewManager::refresh() {
    if (writesRefused) return;
    if (!changedOnDisk() && !stampOf(commitPath()).exists) return;
    if (load() && (!crewRejected.empty() || !certRejected.empty()) && onUnreadableLines) {
        onUnreadableLines();
    }
}

bool CrewManager::save() {
    if (writesRefused) return false;
    FileLock lock;
    if (!lockFolder(lock, crewFile, true)) return false;
    finishInterruptedSave(folderFiles());
    bool journalFailed = false;
    return saveLocked(lock, {}, journalFailed);
}

bool CrewManager::saveLocked(const FileLock& lock, std::vector<std::string> lines,
                             bool& journalFailed, bool checkCurrent) {
    removeLeftovers(folderFiles());

    // Both files are complete on disk before either replaces its old self.
    StagedFile crewOut;
    if (!crewOut.open(crewFile, dataFileOwnership(crewFile)) ||
        !writeLines(crewOut, crews, false)) {
        return false;
    }
    StagedFile certOut;
    if (!certOut.open(certFile, dataFileOwnership(certFile)) || !writeLines(certOut, crews, true)) {
        return false;
    }
    // Lines no record was made of leave the data files only once they are kept elsewhere, and
    // only by a run that still holds the folder's lock.
    const std::string time = journalTime();
    if (!lock.stillHeld() || !keepRejected(crewFile, crewRejected, time) ||
        !keepRejected(certFile, certRejected, time)) {
        return false;
    }
    for (const std::string& line : crewRejected) lines.push_back(movedLine(time, account, line));
    for (const std::string& line : certRejected) lines.push_back(movedLine(time, account, line));

    // A save made from a register read under this lock is made from the files still there.
    const std::function<bool()> stillCurrent = [this] { return !changedOnDisk(); };
    const SaveResult saved = commitSave(lock, crewFile, {&crewOut, &certOut}, lines,
                                        checkCurrent ? stillCurrent : std::function<bool()>());
    if (!saved.saved) return false;
    journalFailed = saved.journalFailed;
    crewRejected.clear();
    certRejected.clear();
    crewSeen_ = stampOf(crewFile);
    certSeen_ = stampOf(certFile);
    return true;
}

ChangeResult CrewManager::apply(const Change& change) { return apply(std::vector<Change>{change}); }

ChangeResult CrewManager::apply(const std::vector<Change>& changes) {
    if (writesRefused) {
        ChangeResult refused;
        refused.outcome = Outcome::saveFailed;
        return refused;
    }
    FileLock lock;
    const bool locked = lockFolder(lock, crewFile, true);
    if (locked) {
        finishInterruptedSave(folderFiles());
        // Another run's save comes first: the change is checked against the register it made.
        if (changedOnDisk() && !loadLocked()) {
            ChangeResult failed;
            failed.outcome = Outcome::saveFailed;
            return failed;
        }
    }
    ChangeResult result = applyInMemory(changes);
    if (result.outcome != Outcome::saved) return result;
    unsaved_.insert(unsaved_.end(), result.records.begin(), result.records.end());
    // The history lines go into the save's commit record: a change is in the history exactly
    // when it is on disk.
    const std::string time = journalTime();
    std::vector<std::string> lines;
    lines.reserve(unsaved_.size());
    for (const RecordChange& record : unsaved_) {
        lines.push_back(journalLine(time, account, actionWord(record.kind), record.key,
                                    record.before, record.after));
    }
    // A change that could not be saved stays in memory; the next save writes it.
    if (!locked || !saveLocked(lock, lines, result.journalFailed, true)) {
        result.outcome = Outcome::saveFailed;
        return result;
    }
    unsaved_.clear();
    return result;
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

ChangeResult CrewManager::applyInMemory(const std::vector<Change>& changes) {
    // A single change that is refused has changed nothing: there is nothing to undo.
    if (changes.size() == 1) return applyInMemory(changes.front());
    const auto isAddition = [](const Change& change) {
        return change.kind == Change::addCrew || change.kind == Change::addCert;
    };
    // Additions are undone by taking the records off the ends of their lists again; anything
    // else by going back to the register as it was before the list.
    const bool additionsOnly = std::all_of(changes.begin(), changes.end(), isAddition);
    std::string crewBefore;
    std::string certBefore;
    if (!additionsOnly) {
        crewBefore = crewText();
        certBefore = certText();
    }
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
        if (adding && indexed && index.stale) index.build(crews);
        ChangeResult one = applyInMemory(change, adding && indexed ? &index : nullptr);
        if (one.outcome != Outcome::saved) {
            if (additionsOnly) {
                for (size_t k = addedTo.size(); k-- > 0;) {
                    std::vector<Certificate*>& certs = addedTo[k]->certs;
                    if (changes[k].kind == Change::addCrew) {
                        delete crews.back();
                        crews.pop_back();
                    } else {
                        delete certs.back();
                        certs.pop_back();
                    }
                }
            } else {
                // The register is read back from its own lines; what is not in them is kept.
                std::vector<std::string> crewSkipped = std::move(crewRejected);
                std::vector<std::string> certSkipped = std::move(certRejected);
                std::vector<RecordChange> unsaved = std::move(unsaved_);
                loadText(crewBefore, certBefore);
                crewRejected = std::move(crewSkipped);
                certRejected = std::move(certSkipped);
                unsaved_ = std::move(unsaved);
            }
            one.refusedChange = i;
            return one;
        }
        if (change.kind == Change::addCrew) {
            addedTo.push_back(crews.back());
        } else if (adding) {
            const std::string owner = change.fields[1].value_or(std::string());
            addedTo.push_back(indexed ? index.crewOf(owner) : findCrew(*this, owner));
        } else {
            index.stale = true;
        }
        for (RecordChange& record : one.records) all.records.push_back(std::move(record));
    }
    return all;
}

ChangeResult CrewManager::applyInMemory(const Change& change, KeyIndex* index) {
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
        return index != nullptr ? index->crewOf(id) : findCrew(*this, id);
    };
    const auto certTaken = [&](const std::string& certNo) {
        return index != nullptr ? index->certs.contains(certNo) : findCert(*this, certNo, place);
    };
    switch (change.kind) {
        case Change::addCrew: {
            if (crewNamed(change.key) != nullptr) return refuse(Outcome::keyTaken);
            Crew* crew = crewFromFields(views(given(change.fields)));
            if (crew == nullptr) return refuse(Outcome::invalid);
            crews.push_back(crew);
            if (index != nullptr) index->crews.emplace(crew->id, crew);
            note(change.kind, change.key, "", crewLineOf(*crew));
            break;
        }
        case Change::editCrew: {
            Crew* crew = findCrew(*this, change.key);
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
            Crew* crew = findCrew(*this, change.key);
            if (crew == nullptr) return refuse(Outcome::notFound);
            note(change.kind, change.key, crewLineOf(*crew), "");
            for (const Certificate* cert : crew->certs) {
                note(Change::deleteCert, cert->certNo, certLineOf(*cert), "");
            }
            crews.erase(std::find(crews.begin(), crews.end(), crew));
            delete crew;
            break;
        }
        case Change::addCert: {
            const std::vector<std::string> fields = given(change.fields);
            Crew* owner = fields.size() > 1 ? crewNamed(fields[1]) : nullptr;
            if (owner == nullptr) return refuse(Outcome::ownerNotFound);
            if (certTaken(change.key)) return refuse(Outcome::keyTaken);
            Certificate* cert = certFromFields(views(fields));
            if (cert == nullptr) return refuse(Outcome::invalid);
            if (!change.asRecorded && !cert->validate(result.reason)) {
                delete cert;
                return refuse(Outcome::invalid);
            }
            owner->certs.push_back(cert);
            if (index != nullptr) index->certs.insert(cert->certNo);
            note(change.kind, change.key, "", certLineOf(*cert));
            break;
        }
        case Change::editCert: {
            if (!findCert(*this, change.key, place)) return refuse(Outcome::notFound);
            Certificate*& slot = place.owner->certs[place.index];
            const std::string before = certLineOf(*slot);
            // The new values are checked on a copy, so a refusal leaves the certificate as it is.
            Certificate* edited = certFromFields(views(merged(before, change.fields)));
            if (edited == nullptr) return refuse(Outcome::invalid);
            if (!edited->validate(result.reason)) {
                delete edited;
                return refuse(Outcome::invalid);
            }
            delete slot;
            slot = edited;
            note(change.kind, change.key, before, certLineOf(*edited));
            break;
        }
        case Change::deleteCert: {
            if (!findCert(*this, change.key, place)) return refuse(Outcome::notFound);
            std::vector<Certificate*>& certs = place.owner->certs;
            note(change.kind, change.key, certLineOf(*certs[place.index]), "");
            delete certs[place.index];
            certs.erase(certs.begin() + static_cast<std::ptrdiff_t>(place.index));
            break;
        }
    }
    return result;
}

Crew* findCrew(const CrewManager& manager, const std::string& id) {
    for (Crew* crew : manager.crews) {
        if (crew->id == id) return crew;
    }
    return nullptr;
}

bool findCert(const CrewManager& manager, const std::string& certNo, CertPlace& place) {
    for (Crew* crew : manager.crews) {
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

ExpiryCounts countExpiry(const CrewManager& manager, int todayDays) {
    ExpiryCounts counts;
    for (const Crew* crew : manager.crews) {
        for (const Certificate* cert : crew->certs) {
            const int days = cert->remainDays(todayDays);
            ++counts.certs;
            if (days < 0)
                ++counts.expired;
            else if (days <= 90)
                ++counts.due90;
        }
    }
    return counts;
}
