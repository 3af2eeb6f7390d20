#pragma once

class AuthManager;
class CrewManager;
class Store;
struct ReadFailure;

// Opens the store brevinor.conf names, as the program's start does; false after the message.
bool openStore(Store& store, bool needTables = true);

// Loads the register as the program's start does; when it cannot be read, writes the start's
// message and returns false.
bool loadRegister(CrewManager& manager);
// Loads the accounts as the program's start does; false after the message.
bool loadAccounts(AuthManager& auth);
// Says why a store could not be read: a busy database, or the database's words.
void sayReadFailure(const ReadFailure& failure);

// Names each data file that holds lines no record was made of, as the start and the menus do;
// true when there was any.
bool noticeRejectedLines(const CrewManager& manager);

// The program started with arguments: a command for a script or a scheduler, with no menus.
// Returns the exit status.
int runCommand(int argc, char** argv);
