#pragma once

#include <string>

class AuthManager;
class CrewManager;
class PgConnection;

// Reading the database into the program's memory, each table in one COPY: the same structures
// the text files give, in the same order. Each returns false with the first line of the
// server's message; what it was to fill is then left as it was.

// The crew members and their certificates, from one snapshot.
bool loadRegister(PgConnection& db, CrewManager& manager, std::string& error);
// The accounts, read as the account file's lines would be.
bool loadAccounts(PgConnection& db, AuthManager& auth, std::string& error);
// The history as journal.txt holds it: one line per row, each ended by the line end.
bool loadJournal(PgConnection& db, std::string& text, std::string& error);
