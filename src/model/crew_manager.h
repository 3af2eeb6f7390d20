#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/alert.h"
#include "model/change.h"
#include "model/crew.h"
#include "model/crew_register.h"

class RegisterDatabase;
class RegisterFiles;
struct Additions;

// The register of the working folder: what the screens read and the one entry they change it
// by. The register in memory and its pure changes are model/crew_register.h; the files and the
// transaction that saves a change are storage/ (file_store.h, transaction.h).
class CrewManager : public CrewRegister {
  public:
    std::string crewFile;
    std::string certFile;
    // After a failed load: the file that could not be read.
    std::string unreadableFile;
    // Who makes the changes, for the history.
    std::string account;
    // Called when a re-read finds lines that make no record: the screen names them before the
    // next save moves them.
    std::function<void()> onUnreadableLines;
    // The register was read from this database, which makes every change and brings memory up
    // to date (storage/pg_register.h): the data files beside it are neither read again nor
    // written. Null for the files.
    RegisterDatabase* database = nullptr;

    CrewManager(const std::string& crewFile, const std::string& certFile);
    ~CrewManager();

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
    // Applies a change to the current register and saves it, all while no other run can save
    // (storage/transaction.h has the steps).
    ChangeResult apply(const Change& change);
    // Applies several changes in order as one: one save, one line in the history per record.
    // When any of them is refused, none is applied (refusedChange says which one).
    ChangeResult apply(const std::vector<Change>& changes);
    // Adds records made and checked against this register as one change, as the list above
    // adds them but building nothing again (model/additions.cpp): under the lock only what
    // another run saved since is checked again. A key taken or an owner gone refuses them all
    // (refusedChange says which) and leaves them in the list; otherwise the register takes them
    // over, saved or, like a change whose save failed, kept in memory for the next save. The
    // result lists no records.
    ChangeResult addAll(Additions& additions);

    // The certificates with minDays <= remaining days <= maxDays, the most overdue first.
    std::vector<AlertItem> collectAlerts(int maxDays, int minDays) const;

  private:
    friend class RegisterFiles;
    std::unique_ptr<RegisterFiles> files_;
    // Changes in memory whose save failed: the history gets them with the next save.
    std::vector<RecordChange> unsaved_;
    // How many times the files were read: another run's save read in the middle of a change.
    size_t reads_ = 0;
};
