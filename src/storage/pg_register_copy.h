#pragma once

#include <string>

class CrewManager;
class PgConnection;

// A copy of the register in the account's own cache folder, with the history row it is up to.
// Start-up reads it as fast as the text files and then applies only the history rows since,
// where reading the whole register from the server costs three times as long. The database
// stays the register: a copy is used only when the row it is up to is still the same row of
// the same database, and otherwise read again from the server and written anew.

// The copy's file for this connection string; empty when the account has no cache folder.
std::string registerCopyPath(const std::string& connection);

// What tells history row `id` of this database from any other: the row's inserting
// transaction and change id, the history table's and the database's object ids. Empty when the
// row is not there (or the query failed).
std::string journalRowMark(PgConnection& db, long long id);

// The register of a copy, put in memory, with the row it is up to and that row's mark. False,
// with memory left as it was, when there is no copy or it is damaged or of another form.
bool readRegisterCopy(const std::string& path, CrewManager& manager, long long& id,
                      std::string& mark);

// Writes memory as the copy of row `id`; false when it could not be written (the old copy, if
// any, stays).
bool writeRegisterCopy(const std::string& path, const CrewManager& manager, long long id,
                       const std::string& mark);
