#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/alert.h"
#include "model/change.h"
#include "model/crew.h"
#include "model/line_reader.h"
#include "platform/files.h"

struct KeyIndex;

class CrewManager {
  public:
    std::vector<Crew*> crews;  // owned
    std::string crewFile;
    std::string certFile;
    // Lines of the data files that make no record: kept as they were until a save moves them
    // to the side files (crew.txt.rejected, cert.txt.rejected).
    std::vector<std::string> crewRejected;
    std::vector<std::string> certRejected;
    // After a failed load: the file that could not be read.
    std::string unreadableFile;
    // Who makes the changes, for the history.
    std::string account;
    // Called when a re-read finds lines that make no record: the screen names them before the
    // next save moves them.
    std::function<void()> onUnreadableLines;
    // The register was read from a database, which this run does not write yet: the data
    // files beside it are neither read again nor written, and every change is refused as a
    // failed save with memory untouched.
    bool writesRefused = false;

    CrewManager(const std::string& crewFile, const std::string& certFile);
    ~CrewManager();
    CrewManager(const CrewManager&) = delete;
    CrewManager& operator=(const CrewManager&) = delete;

    // Replaces the register by what the two files hold. False when the crew file, or a
    // certificate file that exists, cannot be read; the register is then left as it was.
    bool load();
    // Replaces both files whole, together; on failure both keep their old content.
    bool save();
    // The register read from the two files' contents held in memory, and the contents a save
    // writes: the line formats without the file system (fuzzing).
    void loadText(std::string_view crewText, std::string_view certText);
    std::string crewText() const;
    std::string certText() const;
    // Reads the files again when another run has saved since this run last read or wrote them.
    void refresh();
    // Applies a change to the current register and saves it, all while no other run can save.
    ChangeResult apply(const Change& change);
    // Applies several changes in order as one: one save, one line in the history per record.
    // When any of them is refused, none is applied (refusedChange says which one).
    ChangeResult apply(const std::vector<Change>& changes);

    // The certificates with minDays <= remaining days <= maxDays, the most overdue first.
    std::vector<AlertItem> collectAlerts(int maxDays, int minDays) const;

  private:
    std::string commitPath() const;
    // The data files of the folder, whose interrupted saves this run may finish.
    std::vector<std::string> folderFiles() const;
    bool loadLocked();
    bool readRegister(const LineSource& crewLines, const LineSource& certLines);
    // Saves under the exclusive lock, with the history lines of the changes saved; lines moved
    // to the side files are journalled too. With checkCurrent, the register must have been
    // read from the files that are still there.
    bool saveLocked(const FileLock& lock, std::vector<std::string> lines, bool& journalFailed,
                    bool checkCurrent = false);
    bool changedOnDisk() const;
    ChangeResult applyInMemory(const Change& change, KeyIndex* index = nullptr);
    ChangeResult applyInMemory(const std::vector<Change>& changes);

    // Changes in memory whose save failed: the history gets them with the next save.
    std::vector<RecordChange> unsaved_;
    mutable FileStamp crewSeen_;
    mutable FileStamp certSeen_;
};

// Side files of the lines a save drops.
std::string rejectedFileOf(const std::string& dataFile);

// The first crew member with exactly this staff number, or null.
Crew* findCrew(const CrewManager& manager, const std::string& id);

// Where a certificate sits: its owner and its position in the owner's list.
struct CertPlace {
    Crew* owner = nullptr;
    size_t index = 0;
};
// The first certificate with exactly this number, crew member by crew member in list order.
bool findCert(const CrewManager& manager, const std::string& certNo, CertPlace& place);

// The headline figures of the register against today's day count: all certificates, those expired
// (remaining days below 0) and those due within 90 days (0 to 90, expired ones not among them).
struct ExpiryCounts {
    int certs = 0;
    int expired = 0;
    int due90 = 0;
};
ExpiryCounts countExpiry(const CrewManager& manager, int todayDays);
