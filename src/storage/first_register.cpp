// A new register in the working folder. The steps, in order:
//
//   1. lock    Take brevinor.lock exclusively (a new one gets the bits the register's files
//              will have); a save another run left half done is finished and the temporary
//              files of killed runs are removed.
//   2. check   None of user.txt, crew.txt, cert.txt and journal.txt, nor history lines
//              waiting beside the journal, may be there: a second run of init, waiting for
//              the lock, finds the first one's register and stops.
//   3. stage   user.txt, crew.txt and cert.txt are written under temporary names.
//   4. commit  The paired commit (storage/paired_commit.cpp) puts the three in place together,
//              user.txt first, and then writes the history lines.
//
// A crash before the commit's record is in place leaves the folder as it was but for temporary
// files that step 1 of the next run removes: init can simply be run again. A crash after it
// leaves the record, which the next run that takes the lock finishes: a start that finds user.txt
// finishes it when it reads the register, and init finishes it in step 1 and then finds the
// register there.

#include "storage/first_register.h"

#include "auth/auth_manager.h"
#include "model/crew_register.h"
#include "platform/files.h"
#include "storage/account_text.h"
#include "storage/paired_commit.h"
#include "storage/register_text.h"
#include "storage/shared_folder.h"

namespace {

const char* const kUserFile = "user.txt";
const char* const kCrewFile = "crew.txt";
const char* const kCertFile = "cert.txt";

}  // namespace

bool buildFirstRegister(const FirstRegister& first, CrewRegister& reg,
                        std::vector<RecordChange>& records, std::vector<JournalEntry>& entries) {
    const ChangeResult applied = applyChange(reg, first.additions);
    if (applied.outcome != Outcome::saved) return false;
    records = applied.records;
    // The history names the account and its role, never its token; the administrator makes
    // the additions.
    const std::string time = journalTime();
    entries.push_back(journalEntry(time, first.account, JournalAction::addAccount, first.account,
                                   "", first.account + "\t1"));
    for (const RecordChange& record : records) {
        entries.push_back(journalEntry(time, first.account, actionOf(record.kind), record.key,
                                       record.before, record.after));
    }
    return true;
}

bool folderHasRegister() {
    for (const char* name : {kUserFile, kCrewFile, kCertFile, "journal.txt"}) {
        if (entryExists(name)) return true;
    }
    // History lines waiting for the journal would be appended to the new one.
    return entryExists(pendingLinesPathFor(kCrewFile));
}

FirstRegisterResult makeFolderRegister(const FirstRegister& first) {
    FirstRegisterResult result;
    CrewRegister reg;
    std::vector<RecordChange> records;
    std::vector<JournalEntry> entries;
    if (!buildFirstRegister(first, reg, records, entries)) return result;
    std::string lines;
    for (const JournalEntry& entry : entries) {
        lines += journalLineOf(entry);
        lines += kLineEnd;
    }

    const std::vector<std::string> files = {kUserFile, kCrewFile, kCertFile};
    FileLock lock;
    if (!lockFolder(lock, kUserFile, true, newRegisterOwnership(kCrewFile, false))) return result;
    finishInterruptedSave(files);
    removeLeftovers(files);
    if (folderHasRegister()) {
        result.outcome = FirstRegisterOutcome::registerThere;
        return result;
    }

    // The account file holds a password token: the staged copy is this run's alone until it is
    // finished, and then has no bits for others.
    StagedFile users;
    const std::string accounts = accountsText({User{first.account, first.token, 1}});
    if (!users.open(kUserFile, newRegisterOwnership(kUserFile, true)) ||
        !users.write(accounts.data(), accounts.size()) || !users.finish()) {
        return result;
    }
    StagedFile crew;
    if (!crew.open(kCrewFile, newRegisterOwnership(kCrewFile, false)) ||
        !writeCrewFile(crew, reg)) {
        return result;
    }
    StagedFile certs;
    if (!certs.open(kCertFile, newRegisterOwnership(kCertFile, false)) ||
        !writeCertFile(certs, reg)) {
        return result;
    }
    // Nothing may have come in their place meanwhile, not even by hand.
    const SaveResult saved = commitSave(lock, kUserFile, {&users, &crew, &certs}, lines,
                                        [] { return !folderHasRegister(); });
    if (!saved.saved) return result;
    result.outcome = FirstRegisterOutcome::made;
    result.journalFailed = saved.journalFailed;
    return result;
}

#ifndef BREVINOR_DATABASE

// A build without the database store never opens one (storage/store.h).
bool prepareDatabase(PgConnection&, bool&, std::vector<std::string>&, std::string&, bool&) {
    return false;
}
bool databaseHasRegister(PgConnection&, bool&, std::string&) { return false; }
FirstRegisterResult makeDatabaseRegister(PgConnection&, const FirstRegister&) { return {}; }

#endif
