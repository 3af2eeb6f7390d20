#include "storage/file_store.h"

#include <functional>
#include <memory>
#include <utility>

#include "auth/auth_manager.h"
#include "model/additions.h"
#include "model/change_history.h"
#include "model/crew_manager.h"
#include "storage/account_text.h"
#include "storage/paired_commit.h"
#include "storage/register_text.h"
#include "storage/shared_folder.h"

namespace {

// The entries' lines.
std::string linesOf(const StoredChange& change) {
    std::string lines;
    for (const JournalEntry& entry : change.entries) {
        lines += journalLineOf(entry);
        lines += kLineEnd;
    }
    return lines;
}

// The texts one after another, then what `more` makes; none when there is nothing.
TextPieces allLines(const std::string& first, const TextPieces& more, const std::string& last) {
    if (first.empty() && !more && last.empty()) return {};
    return [&first, &more, &last](const std::function<void(std::string_view)>& take) {
        if (!first.empty()) take(first);
        if (more) more(take);
        if (!last.empty()) take(last);
    };
}

// The history entry of a line moved out of a data file.
JournalEntry movedLine(const std::string& time, const std::string& account,
                       const std::string& line) {
    return journalEntry(time, account, JournalAction::movedLine, line.substr(0, line.find('\t')),
                        line, "");
}

std::string commitPathOf(const std::string& dataFile) {
    return fileBeside(dataFile, "brevinor.commit");
}

}  // namespace

void finishLeftSaves(const std::vector<std::string>& folderFiles) {
    const std::string& first = folderFiles.front();
    if (!stampOf(commitPathOf(first)).exists && !stampOf(pendingLinesPathFor(first)).exists) {
        return;
    }
    FileLock exclusive;
    if (!lockFolder(exclusive, first, true)) return;
    finishInterruptedSave(folderFiles);
    writePendingLines(exclusive, first);
}

bool FolderStore::lock() {
    const std::vector<std::string> files = folderFiles();
    if (!lockFolder(lock_, files.front(), true)) return false;
    finishInterruptedSave(files);
    return true;
}

std::vector<FileStamp> FolderStore::ownStamps() const {
    const std::vector<std::string> files = folderFiles();
    std::vector<FileStamp> stamps;
    for (size_t i = 0; i < ownFiles_; ++i) stamps.push_back(stampOf(files[i]));
    return stamps;
}

bool FolderStore::catchUp() { return !stale() || loadLocked(); }

bool FolderStore::write(StoredChange& change, bool& journalFailed) {
    return saveLocked(linesOf(change), change.moreLines, journalFailed, true);
}

bool FolderStore::saveWhole() {
    if (!lock()) return false;
    bool journalFailed = false;
    const bool saved = saveLocked({}, {}, journalFailed, false);
    unlock();
    return saved;
}

std::unique_ptr<RegisterStore> folderRegister() { return std::make_unique<RegisterFiles>(); }

std::unique_ptr<AccountStore> folderAccounts() { return std::make_unique<AccountFiles>(); }

// The register.

const std::string& RegisterFiles::crewFile() const { return manager_->crewFile; }
const std::string& RegisterFiles::certFile() const { return manager_->certFile; }

std::vector<std::string> RegisterFiles::folderFiles() const {
    return {crewFile(), certFile(), fileBeside(crewFile(), "user.txt")};
}

bool RegisterFiles::load(CrewManager& manager, ReadFailure& failure) {
    manager_ = &manager;
    return read(failure);
}

bool RegisterFiles::read(ReadFailure& failure) {
    finishLeftSaves(folderFiles());
    // Readers share the lock, so no save replaces one file while the other is read. Where no
    // lock can be had (a folder no one may write), no one can save either.
    FileLock shared;
    lockFolder(shared, crewFile(), false);
    if (loadLocked()) return true;
    failure.kind =
        manager_->unreadableFile == certFile() ? ReadFailure::certFile : ReadFailure::crewFile;
    return false;
}

bool RegisterFiles::loadLocked() {
    const std::vector<FileStamp> stamps = ownStamps();
    const RegisterRead read =
        readRegister(linesOfFile(crewFile()), linesOfFile(certFile()), *manager_);
    if (read != RegisterRead::ok) {
        manager_->unreadableFile = read == RegisterRead::crewUnreadable ? crewFile() : certFile();
        return false;
    }
    unsaved_.clear();  // another run's register replaces changes that were never saved
    ++reads_;
    manager_->unreadableFile.clear();
    seen_ = stamps;
    return true;
}

bool RegisterFiles::catchUp(CrewManager& manager) {
    manager_ = &manager;
    if (!stale() && !stampOf(commitPathOf(crewFile())).exists) return false;
    ReadFailure failure;
    return read(failure);
}

ChangeResult RegisterFiles::apply(CrewManager& manager, const std::vector<Change>& changes) {
    manager_ = &manager;
    const auto toStore = [&](const ChangeResult& result) {
        unsaved_.insert(unsaved_.end(), result.records.begin(), result.records.end());
        StoredChange stored;
        stored.changes = &changes;
        stored.records = &unsaved_;
        stored.entries = historyOf(unsaved_, manager.account);
        return stored;
    };
    ChangeResult result = transact(
        *this, [&] { return applyChange(manager, changes); }, toStore);
    if (result.outcome == Outcome::saved) unsaved_.clear();
    return result;
}

ChangeResult RegisterFiles::apply(CrewManager& manager, Additions& additions) {
    manager_ = &manager;
    const size_t readsBefore = reads_;
    Added added;
    bool applied = false;
    // Earlier changes whose save failed are written first, then a line for each record added.
    const auto toStore = [&](const ChangeResult&) {
        StoredChange stored;
        stored.records = &unsaved_;
        stored.entries = historyOf(unsaved_, manager.account);
        stored.moreLines = historyOf(manager, added, manager.account);
        return stored;
    };
    ChangeResult result = transact(
        *this,
        [&] {
            const ChangeResult placed =
                applyChange(manager, additions, reads_ != readsBefore, added);
            applied = placed.outcome == Outcome::saved;
            return placed;
        },
        toStore);
    if (result.outcome == Outcome::saved) {
        unsaved_.clear();
    } else if (applied) {
        // A change that could not be saved stays in memory; the next save writes it.
        const std::vector<RecordChange> records = recordsOf(manager, added);
        unsaved_.insert(unsaved_.end(), records.begin(), records.end());
    }
    return result;
}

bool RegisterFiles::saveAll(CrewManager& manager) {
    manager_ = &manager;
    return saveWhole();
}

bool RegisterFiles::saveLocked(std::string lines, const TextPieces& more, bool& journalFailed,
                               bool checkCurrent) {
    CrewManager& manager = *manager_;
    removeLeftovers(folderFiles());

    // Both files are complete on disk before either replaces its old self.
    StagedFile crewOut;
    if (!crewOut.open(crewFile(), dataFileOwnership(crewFile())) ||
        !writeCrewFile(crewOut, manager)) {
        return false;
    }
    StagedFile certOut;
    if (!certOut.open(certFile(), dataFileOwnership(certFile())) ||
        !writeCertFile(certOut, manager)) {
        return false;
    }
    // Lines no record was made of leave the data files only once they are kept elsewhere, and
    // only by a run that still holds the folder's lock.
    const std::string time = journalTime();
    if (!lock_.stillHeld() || !keepRejected(crewFile(), manager.crewRejected, time) ||
        !keepRejected(certFile(), manager.certRejected, time)) {
        return false;
    }
    std::string moved;
    for (const std::vector<std::string>* rejected :
         {&manager.crewRejected, &manager.certRejected}) {
        for (const std::string& line : *rejected) {
            moved += journalLineOf(movedLine(time, manager.account, line));
            moved += kLineEnd;
        }
    }

    // A save made from a register read under this lock is made from the files still there.
    const std::function<bool()> stillCurrent = [this] { return !stale(); };
    const SaveResult saved =
        commitSave(lock_, crewFile(), {&crewOut, &certOut}, allLines(lines, more, moved),
                   checkCurrent ? stillCurrent : std::function<bool()>());
    if (!saved.saved) return false;
    journalFailed = saved.journalFailed;
    manager.crewRejected.clear();
    manager.certRejected.clear();
    manager.crewRejectedLines.clear();
    manager.certRejectedLines.clear();
    seen_ = ownStamps();
    return true;
}

// The accounts.

const std::string& AccountFiles::userFile() const { return auth_->userFile; }

std::vector<std::string> AccountFiles::folderFiles() const {
    return {userFile(), fileBeside(userFile(), "crew.txt"), fileBeside(userFile(), "cert.txt")};
}

bool AccountFiles::loadLocked() {
    const std::vector<FileStamp> stamps = ownStamps();
    AccountsRead read;
    if (!readAccounts(linesOfFile(userFile()), read)) return false;
    auth_->users = std::move(read.users);
    auth_->lockedAccounts = std::move(read.locked);
    upgraded_ = read.upgraded;
    onlyAccountLines_ = read.onlyAccountLines;
    seen_ = stamps;
    return true;
}

bool AccountFiles::load(AuthManager& auth, ReadFailure& failure) {
    auth_ = &auth;
    {
        FileLock shared;
        lockFolder(shared, userFile(), false);
        if (!loadLocked()) {
            failure.kind = ReadFailure::accountFile;
            return false;
        }
    }
    if (!upgraded_) return true;
    // A clear password must not stay on disk; when it has to, the login screen says so. A file
    // with a line that is no account line is not an account file that lost its way: it is
    // never rewritten.
    bool journalFailed = false;
    auth.clearPasswordsKept = !onlyAccountLines_ || !lockFolder(lock_, userFile(), true) ||
                              (stale() && !loadLocked()) || !onlyAccountLines_ ||
                              !saveLocked({}, {}, journalFailed, true);
    unlock();
    return true;
}

void AccountFiles::catchUp(AuthManager& auth) {
    auth_ = &auth;
    if (!stale()) return;
    FileLock shared;
    lockFolder(shared, userFile(), false);
    loadLocked();
}

ChangeResult AccountFiles::apply(AuthManager& auth, const AccountChange& change) {
    auth_ = &auth;
    const auto toStore = [&](const ChangeResult&) {
        StoredChange stored;
        stored.account = &change;
        stored.entries.push_back(historyOf(change, auth.account));
        return stored;
    };
    return transact(
        *this, [&] { return applyAccountChange(auth.users, change); }, toStore);
}

void AccountFiles::renewToken(AuthManager& auth, User& user, const std::string& token) {
    auth_ = &auth;
    if (!lock()) return;
    // Only the file this run read: a file another run changed meanwhile keeps the old token
    // until the next login.
    if (!stale()) {
        const std::string old = user.password;
        user.password = token;
        bool journalFailed = false;
        if (!saveLocked({}, {}, journalFailed, true)) user.password = old;
    }
    unlock();
}

bool AccountFiles::saveAll(AuthManager& auth) {
    auth_ = &auth;
    return saveWhole();
}

bool AccountFiles::saveLocked(std::string lines, const TextPieces& more, bool& journalFailed,
                              bool checkCurrent) {
    removeLeftovers(folderFiles());
    // The account file holds password tokens: no bits for others, and the staged copy is this
    // run's alone until it is finished.
    StagedFile out;
    const std::string content = accountsText(auth_->users);
    if (!out.open(userFile(), accountFileOwnership(userFile())) ||
        !out.write(content.data(), content.size()) || !out.finish()) {
        return false;
    }
    const std::string none;
    // The file must still be the one this run read (another run's save came first, or
    // someone replaced it while the lock was lost).
    const SaveResult saved =
        commitSave(lock_, userFile(), {&out}, allLines(lines, more, none),
                   checkCurrent ? std::function<bool()>([this] { return !stale(); })
                                : std::function<bool()>());
    if (!saved.saved) return false;
    journalFailed = saved.journalFailed;
    seen_ = ownStamps();
    return true;
}
