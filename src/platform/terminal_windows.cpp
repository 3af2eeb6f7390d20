#include "platform/terminal.h"

#include <conio.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

bool stdinIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

void clearTerminal() {
    std::cout.flush();
    // A fixed command: nothing from the user ever reaches the shell.
    if (std::system("cls") != 0) return;
}

// The console's own key codes already are the ones the callers expect: 13, 8, and 0 or 224
// before the code of a cursor or function key.
int readKey() { return _getch(); }

// _getch reads the console without line editing and without echo, so there is no mode to set.
RawKeyboard::RawKeyboard() {}

RawKeyboard::~RawKeyboard() {}
