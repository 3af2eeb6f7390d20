#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/file_failure.h"
#include "platform/files.h"

// A save of one or more of a folder's data files together with the history lines it writes
// (the order of the steps and what a crash leaves are in paired_commit.cpp).

struct SaveResult {
    bool saved = false;
    // Saved, but its lines are not yet in the history: they are pending beside it.
    bool journalFailed = false;
    // The file step that failed the save or its lines, and the system's error; none when the
    // save failed because another run saved or took the lock.
    FileFailure cause;
};

// The file beside the data file that holds the history lines of saves whose journal append
// failed, until a later save appends them (paired_commit.cpp has the steps).
std::string pendingLinesPathFor(const std::string& dataFile);

// Removes what killed saves left beside the data files (their temporary files, a commit
// record's own): called under the exclusive lock only.
void removeLeftovers(const std::vector<std::string>& dataFiles);

// Finishes a save whose run was killed once its commit record was in place: its files are put
// in place and its history lines written. Only files named in dataFiles are ever replaced, and
// only by their own temporary files. Called under the exclusive lock only.
void finishInterruptedSave(const std::vector<std::string>& dataFiles);

// Puts the finished staged files in place together and appends their history lines to the
// journal beside the data file, after any lines left pending there; when the journal cannot be
// written they are all left pending (journalFailed). Nothing is put in place unless, when the
// commit record goes in place, the lock is still the folder's lock, no other save's record is
// there and stillCurrent (when given) says the files are still those the save was made from.
SaveResult commitSave(const FileLock& lock, const std::string& dataFile,
                      const std::vector<StagedFile*>& files,
                      const std::vector<std::string>& journalLines,
                      const std::function<bool()>& stillCurrent = {});
// The same with the lines as one text, each line with its line end.
SaveResult commitSave(const FileLock& lock, const std::string& dataFile,
                      const std::vector<StagedFile*>& files, const std::string& journalLines,
                      const std::function<bool()>& stillCurrent = {});
// The same with the lines made as they are written (none when journalLines is empty): they are
// made twice, for the record and for the journal, and must come out the same both times.
SaveResult commitSave(const FileLock& lock, const std::string& dataFile,
                      const std::vector<StagedFile*>& files, const TextPieces& journalLines,
                      const std::function<bool()>& stillCurrent = {});

// Appends the lines left pending beside the journal, when there are any, with the same steps
// as a save. Called under the exclusive lock only.
void writePendingLines(const FileLock& lock, const std::string& dataFile);
