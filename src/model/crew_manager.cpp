/*
 * Passes loads, saves and changes on to the store, together with this object as the register to
 * work on.
 */
#include "model/crew_manager.h"

// own_ is declared before store_, so the folder's store exists when the reference is bound to it.
CrewManager::CrewManager(const std::string& crewFile, const std::string& certFile)
    : crewFile(crewFile), certFile(certFile), own_(folderRegister()), store_(*own_) {}

CrewManager::CrewManager(RegisterStore& store, const std::string& crewFile,
                         const std::string& certFile)
    : crewFile(crewFile), certFile(certFile), store_(store) {}

CrewManager::~CrewManager() = default;

bool CrewManager::load() {
    // Clears the reason left by an earlier failed load.
    readFailure = ReadFailure();
    return store_.load(*this, readFailure);
}

bool CrewManager::save() { return store_.saveAll(*this); }

void CrewManager::refresh() {
    // The callback needs both a true catchUp and a rejected line in either list.
    if (store_.catchUp(*this) && (!crewRejected.empty() || !certRejected.empty()) &&
        onUnreadableLines) {
        onUnreadableLines();
    }
}

ChangeResult CrewManager::apply(const Change& change) { return apply(std::vector<Change>{change}); }

ChangeResult CrewManager::apply(const std::vector<Change>& changes) {
    return store_.apply(*this, changes);
}

ChangeResult CrewManager::apply(Additions& additions) { return store_.apply(*this, additions); }
