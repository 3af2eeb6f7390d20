#pragma once

#include <string>
#include <vector>

#include "model/change.h"

class AuthManager;
class CrewManager;
struct AccountChange;

// A register, its accounts and its history kept in a database instead of the text files. Each
// change is made there first, in one transaction, and memory follows only what was committed;
// other runs' changes reach memory when it is brought up to date before a screen.
class RegisterDatabase {
  public:
    virtual ~RegisterDatabase() = default;
    // The changes applied to the register in memory and written as one; memory is as it was
    // unless the outcome is saved.
    virtual ChangeResult apply(CrewManager& manager, const std::vector<Change>& changes) = 0;
    virtual ChangeResult apply(AuthManager& auth, const AccountChange& change) = 0;
    // Replaces an account's token by one of the current round count, only while it is still
    // oldToken; false when it was not replaced.
    virtual bool renewToken(const std::string& account, const std::string& oldToken,
                            const std::string& token) = 0;
    // Brings the register and the accounts in memory up to date with what other runs saved.
    virtual void refresh() = 0;
    // Empty while the last try to bring memory up to date reached the database; otherwise the
    // local time, HH:MM, memory was last read from it: what the screens show is from then.
    virtual std::string staleSince() const = 0;
};
