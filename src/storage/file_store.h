#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "storage/transaction.h"

class AuthManager;
class CrewManager;
struct User;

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
    bool saveAll();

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

class RegisterFiles : public FolderStore {
  public:
    explicit RegisterFiles(CrewManager& manager) : FolderStore(2), manager_(manager) {}

    // Reads both files under the folder's shared lock, finishing first what saves left for the
    // next run (finishLeftSaves). False when the crew file, or a certificate file that exists,
    // cannot be read.
    bool load();
    // Reads the files again when another run has saved since this run last read or wrote
    // them: true when it did and they were read.
    bool refresh();

  protected:
    std::vector<std::string> folderFiles() const override;
    bool loadLocked() override;
    // Lines moved out of the data files to the side files are journalled too.
    bool saveLocked(std::string lines, const TextPieces& more, bool& journalFailed,
                    bool checkCurrent) override;

  private:
    CrewManager& manager_;
};

class AccountFiles : public FolderStore {
  public:
    explicit AccountFiles(AuthManager& auth) : FolderStore(1), auth_(auth) {}

    // Reads the account file; a clear password found there is hashed at once and the file
    // rewritten without it (clearPasswordsKept says when it could not be).
    bool load();
    void refresh();
    // Puts a new token in place of the user's, only in the file this run read; on failure the
    // user keeps the old one.
    void renewToken(User& user, const std::string& token);

  protected:
    std::vector<std::string> folderFiles() const override;
    bool loadLocked() override;
    bool saveLocked(std::string lines, const TextPieces& more, bool& journalFailed,
                    bool checkCurrent) override;

  private:
    AuthManager& auth_;
    bool upgraded_ = false;
    // Every line read that is not blank was an account line.
    bool onlyAccountLines_ = true;
};
