#pragma once

// The console services the screens need, with the same meaning on every system.

// True when standard input is an interactive terminal (not a file or a pipe).
bool stdinIsTerminal();

// Clears the terminal's screen and puts the cursor at the top left.
void clearTerminal();

// Reads one key without echo, as a key code: printable keys give their byte, Enter gives 13,
// Backspace gives 8, and a cursor or function key gives 224 followed by one more code on the
// next call. Returns -1 when the input has ended.
int readKey();

// While one of these lives, the terminal delivers single keys without echo. The terminal's
// own mode comes back when it is destroyed, and also when the program is interrupted.
class RawKeyboard {
public:
    RawKeyboard();
    ~RawKeyboard();
    RawKeyboard(const RawKeyboard&) = delete;
    RawKeyboard& operator=(const RawKeyboard&) = delete;
};
