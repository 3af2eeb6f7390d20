#pragma once

class CrewManager;

// Loads the register as the program's start does; when a data file cannot be read, writes the
// start's message and returns false.
bool loadRegister(CrewManager& manager);

// The program started with arguments: a command for a script or a scheduler, with no login and
// no menus. Returns the exit status.
int runCommand(int argc, char** argv);
