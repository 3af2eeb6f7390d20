#pragma once

// The program started without arguments: the login, then the main menu until the user leaves.
// Returns the exit status.
int runMenus();
