#pragma once

class CrewManager;

// Loads the register as the program's start does; when a data file cannot be read, writes the
// start's message and returns false.
bool loadRegister(CrewManager& manager);

// Names each data file that holds lines no record was made of, as the start and the menus do;
// true when there was any.
bool noticeRejectedLines(const CrewManager& manager);

// The program started with arguments: a command for a script or a scheduler, with no menus.
// Returns the exit status.
int runCommand(int argc, char** argv);
