#include "platform/terminal.h"

#define WIN32_LEAN_AND_MEAN
#include <conio.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

bool stdinIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

bool stdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool stderrApartFromStdout() {
    if (stderrIsTerminal()) return true;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return false;
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return true;
    if (out == err) return false;
    // Files on disk are told apart by volume and index; two pipes or devices cannot be, and
    // count as the same.
    BY_HANDLE_FILE_INFORMATION outInfo;
    BY_HANDLE_FILE_INFORMATION errInfo;
    if (GetFileType(out) != FILE_TYPE_DISK || GetFileType(err) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(out, &outInfo) || !GetFileInformationByHandle(err, &errInfo)) {
        return GetFileType(out) != GetFileType(err);
    }
    return outInfo.dwVolumeSerialNumber != errInfo.dwVolumeSerialNumber ||
           outInfo.nFileIndexHigh != errInfo.nFileIndexHigh ||
           outInfo.nFileIndexLow != errInfo.nFileIndexLow;
}

void clearTerminal() {
    std::cout.flush();
    // A fixed command: nothing from the user ever reaches the shell.
    if (std::system("cls") != 0) return;
}

// The console's own key codes already are the ones the callers expect: 13, 8, and 0 or 224
// before the code of a cursor or function key.
int readKey() { return _getch(); }

// In code page 936 the console's own line input erases and moves over double-byte characters
// whole.
bool terminalEditsLines() { return true; }

// _getch reads the console without line editing and without echo, so there is no mode to set.
void holdKeysOneByOne() {}

int readTerminalByte(int waitMilliseconds) {
    for (int waited = 0; waitMilliseconds >= 0 && !_kbhit(); waited += 5) {
        if (waited >= waitMilliseconds) return kNoByteYet;
        Sleep(5);
    }
    return _getch();
}

// Lines are edited by the console itself, which knows its own width.
int terminalColumns() { return 0; }
