#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/alert.h"
#include "model/change.h"
#include "model/crew.h"
#include "model/crew_register.h"
#include "model/register_store.h"

struct Additions;

// The register of the working folder: what the screens read and the one entry they change it
// by. The register in memory and its pure changes are model/crew_register.h; where it is kept is
// its store (model/register_store.h), given when it is made.
class CrewManager : public CrewRegister {
  public:
    std::string crewFile;
    std::string certFile;
    // After a failed load: the file that could not be read.
    std::string unreadableFile;
    // After a failed load: why.
    ReadFailure readFailure;
    // Who makes the changes, for the history.
    std::string account;
    // Called when a re-read finds lines that make no record: the screen names them before the
    // next save moves them.
    std::function<void()> onUnreadableLines;

    // The register kept in these two files of a folder (the folder's store reads and writes
    // the files these fields name when it does).
    CrewManager(const std::string& crewFile, const std::string& certFile);
    // The register kept in this store, which outlives it; the file names are those a folder's
    // store uses and the messages show.
    explicit CrewManager(RegisterStore& store, const std::string& crewFile = "crew.txt",
                         const std::string& certFile = "cert.txt");
    ~CrewManager();

    // Replaces the register by what the store holds. False when it cannot be read (for the
    // files: the crew file, or a certificate file that exists); the register is then left as it
    // was and readFailure says why.
    bool load();
    // Replaces both files whole, together; on failure both keep their old content.
    bool save();
    // The register read from the two files' contents held in memory, and the contents a save
    // writes: the line formats without the file system (fuzzing; storage/register_text.cpp).
    void loadText(std::string_view crewText, std::string_view certText);
    std::string crewText() const;
    std::string certText() const;
    // Brings memory up to date when another run has saved since this run last read or wrote
    // the store.
    void refresh();
    // Applies a change to the current register and saves it, all while no other run can save
    // (storage/transaction.h has the steps).
    ChangeResult apply(const Change& change);
    // Applies several changes in order as one: one save, one line in the history per record.
    // When any of them is refused, none is applied (refusedChange says which one).
    ChangeResult apply(const std::vector<Change>& changes);
    // Adds records made and checked against this register as one change, building nothing
    // again (model/additions.h): under the lock only what another run saved since is checked
    // again. A key taken or an owner gone refuses them all (refusedChange says which) and
    // leaves them in the list; otherwise the register takes them over. The result lists no
    // records.
    ChangeResult apply(Additions& additions);

    // Whether the register is kept in a database rather than in files.
    bool inDatabase() const { return store_.database(); }
    // Empty while memory is up to date with the store; otherwise the time, HH:MM, it was last
    // read.
    std::string staleSince() const { return store_.staleSince(); }

    // The certificates with minDays <= remaining days <= maxDays, the most overdue first.
    std::vector<AlertItem> collectAlerts(int maxDays, int minDays) const;

  private:
    std::unique_ptr<RegisterStore> own_;  // the folder's, when made from file names
    RegisterStore& store_;
};
