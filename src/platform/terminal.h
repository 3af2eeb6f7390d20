#pragma once

// The console services the screens need, with the same meaning on every system.

// True when standard input is an interactive terminal (not a file or a pipe).
bool stdinIsTerminal();

// True when standard output is an interactive terminal, where a line may be overwritten.
bool stdoutIsTerminal();

// True when standard error is an interactive terminal.
bool stderrIsTerminal();

// True when what is written to standard error cannot land among standard output's bytes:
// standard error is a terminal, or it is not the same open file, pipe or device as standard
// output (`2>&1` makes them the same). False when that cannot be told.
bool stderrApartFromStdout();

// Clears the terminal's screen and puts the cursor at the top left.
void clearTerminal();

// True where the terminal's own line input already edits GBK characters whole (the Windows
// console in code page 936): lines are read as it delivers them. Elsewhere the program edits
// lines itself, key by key.
bool terminalEditsLines();

// From the first call until the program ends, the terminal delivers single keys without echo,
// so that keys typed ahead are shown once, when they are read. The terminal's own mode comes
// back when the program ends, when it is interrupted or hung up, and while it is stopped.
void holdKeysOneByOne();

// Reads one key without echo, as a key code: printable keys give their byte, Enter gives 13,
// Backspace gives 8, and a cursor or function key gives 224 followed by one more code on the
// next call. Returns -1 when the input has ended.
int readKey();

// One byte from the terminal as it was sent, waiting for it at most the given time when that is
// not negative. Returns the byte, kNoByteYet when none came in time, or -1 when input has ended.
inline constexpr int kNoByteYet = -2;
int readTerminalByte(int waitMilliseconds);

// The terminal's width in columns, or 0 when it cannot be told.
int terminalColumns();
