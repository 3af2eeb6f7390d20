#pragma once

#include <string>
#include <vector>

#include "model/register_store.h"
#include "platform/files.h"
#include "storage/transaction.h"

// The text files of the working folder as a store: crew.txt and cert.txt for the register,
// user.txt for the accounts, journal.txt for the history, all under brevinor.lock, saved
// together by the paired commit (storage/paired_commit.cpp). Memory is brought up to date by
// reading the files again when their stamps show another run's save.

// Finishes what saves left for the next run that takes the folder's lock: a save killed once its
// commit record was in place, and history lines whose append failed. The lock is taken only
// when something is left, and let go again; a run that cannot take it (a folder it may only
// read) leaves everything as it stands. `folderFiles`: the data files, the first naming the
// folder.
void finishLeftSaves(const std::vector<std::string>& folderFiles);

// What the register's and the accounts' files share: the folder's lock, the finishing of a
// save another run left half done, reading again what another run saved, and a save of the
// whole content from memory with the history lines of the change.
class FolderStore : public ChangeStore {
  public:
    bool lock() override;
    void unlock() override { lock_.unlock(); }
    bool catchUp() override;
    bool write(StoredChange& change, bool& journalFailed) override;
    // Writes the whole content from memory, with no history lines.
    bool saveWhole();

  protected:
    // `ownFiles`: how many of the folder's files, first in folderFiles(), this store reads.
    explicit FolderStore(size_t ownFiles) : seen_(ownFiles), ownFiles_(ownFiles) {}

    // The data files of the folder, whose interrupted saves this run may finish: this store's
    // own first, the first of them naming the folder.
    virtual std::vector<std::string> folderFiles() const = 0;
    // The stamps of this store's own files as they are now.
    std::vector<FileStamp> ownStamps() const;
    // Whether another run saved since this run last read or wrote its files.
    bool stale() const { return ownStamps() != seen_; }
    // Reads the files into memory, under a lock already held.
    virtual bool loadLocked() = 0;
    // Saves under the exclusive lock with the history lines given as one text, each line with
    // its line end, then those `more` makes (when given). With checkCurrent, memory must have
    // been read from the files that are still there.
    virtual bool saveLocked(std::string lines, const TextPieces& more, bool& journalFailed,
                            bool checkCurrent) = 0;

    FileLock lock_;
    // The stamps of this store's own files when it last read or wrote them.
    std::vector<FileStamp> seen_;

  private:
    size_t ownFiles_;
};

// The register's files, those the manager names (crew.txt and cert.txt), beside the accounts'
// user.txt.
class RegisterFiles : public FolderStore, public RegisterStore {
  public:
    RegisterFiles() : FolderStore(2) {}

    // Reads both files under the folder's shared lock, finishing first what saves left for the
    // next run (finishLeftSaves). False when the crew file, or a certificate file that exists,
    // cannot be read.
    bool load(CrewManager& manager, ReadFailure& failure) override;
    // Reads the files again when another run has saved since this run last read or wrote
    // them: true when it did and they were read.
    bool catchUp(CrewManager& manager) override;
    // A change whose save failed stays in memory: the next save writes it and its history.
    ChangeResult apply(CrewManager& manager, const std::vector<Change>& changes) override;
    ChangeResult apply(CrewManager& manager, Additions& additions) override;
    bool saveAll(CrewManager& manager) override;
    bool database() const override { return false; }

  protected:
    using FolderStore::catchUp;
    std::vector<std::string> folderFiles() const override;
    bool loadLocked() override;
    // Lines moved out of the data files to the side files are journalled too.
    bool saveLocked(std::string lines, const TextPieces& more, bool& journalFailed,
                    bool checkCurrent) override;

  private:
    // Reads the files, under the shared lock.
    bool read(ReadFailure& failure);

    const std::string& crewFile() const;
    const std::string& certFile() const;

    // The register being read or written, for the steps of the transaction.
    CrewManager* manager_ = nullptr;
    // Changes in memory whose save failed: the history gets them with the next save.
    std::vector<RecordChange> unsaved_;
    // How many times the files were read: another run's save read in the middle of a change.
    size_t reads_ = 0;
};

// The account file the accounts name (user.txt).
class AccountFiles : public FolderStore, public AccountStore {
  public:
    AccountFiles() : FolderStore(1) {}

    // Reads the account file; a clear password found there is hashed at once and the file
    // rewritten without it (clearPasswordsKept says when it could not be).
    bool load(AuthManager& auth, ReadFailure& failure) override;
    void catchUp(AuthManager& auth) override;
    ChangeResult apply(AuthManager& auth, const AccountChange& change) override;
    // Only in the file this run read: a file another run changed meanwhile keeps the old token
    // until the next login.
    void renewToken(AuthManager& auth, User& user, const std::string& token) override;
    bool saveAll(AuthManager& auth) override;
    bool database() const override { return false; }

  protected:
    using FolderStore::catchUp;
    std::vector<std::string> folderFiles() const override;
    bool loadLocked() override;
    bool saveLocked(std::string lines, const TextPieces& more, bool& journalFailed,
                    bool checkCurrent) override;

  private:
    const std::string& userFile() const;

    AuthManager* auth_ = nullptr;
    bool upgraded_ = false;
    // Every line read that is not blank was an account line.
    bool onlyAccountLines_ = true;
};
