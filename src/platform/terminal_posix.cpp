#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "platform/terminal.h"

namespace {

struct termios savedMode;
struct termios rawMode;
bool modeSaved = false;
int pendingKey = -1;

// Signals that end the program, and the job-control pair: while keys are read one by one each
// of them must give the terminal its own mode back first.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction oldEnding[4];
struct sigaction oldStop;
struct sigaction oldCont;

// TCSANOW: keys typed ahead (a pasted account and password) stay to be read.
void restoreMode() {
    if (modeSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

// Puts the terminal back as it was, then lets the signal end the program as it would have.
void onEndingSignal(int sig) {
    restoreMode();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Ctrl-Z: the shell gets its own mode back while the program is stopped.
void onStop(int) {
    const int saved = errno;
    restoreMode();
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // stops here until continued
    struct sigaction again = {};
    again.sa_handler = onStop;
    sigemptyset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
    errno = saved;
}

// Continued (after Ctrl-Z or any stop): keys one by one again, once the program is in the
// foreground; a program continued in the background gets another SIGCONT when it is brought
// back.
void onContinue(int) {
    const int saved = errno;
    if (modeSaved && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &rawMode);
    }
    errno = saved;
}

// A signal the program was started with ignored (nohup, a shell without job control) stays
// ignored.
void handle(int sig, void (*handler)(int), struct sigaction* old) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, old);
    if (old->sa_handler == SIG_IGN) sigaction(sig, old, nullptr);
}

int readByte() {
    unsigned char c;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

bool moreBytesSoon(int waitMilliseconds) {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    for (;;) {
        const int n = poll(&p, 1, waitMilliseconds);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

}  // namespace

bool stdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool stderrApartFromStdout() {
    if (stderrIsTerminal()) return true;
    struct stat out;
    struct stat err;
    if (fstat(STDERR_FILENO, &err) != 0) return false;  // nowhere to write
    if (fstat(STDOUT_FILENO, &out) != 0) return true;
    return out.st_dev != err.st_dev || out.st_ino != err.st_ino;
}

void clearTerminal() { std::cout << "\x1b[H\x1b[2J" << std::flush; }

int readKey() {
    if (pendingKey >= 0) {
        int k = pendingKey;
        pendingKey = -1;
        return k;
    }
    int c = readByte();
    if (c < 0) return -1;
    if (modeSaved && c == savedMode.c_cc[VERASE]) return 8;
    if (c == 127 || c == 8) return 8;
    if (c == '\r' || c == '\n') return 13;
    if (c != 27 || !moreBytesSoon(30)) return c;
    // An escape sequence: a cursor or function key. It becomes one 224 and one code.
    int next = readByte();
    if (next == '[') {
        int b = readByte();
        while (b >= 0x20 && b < 0x40) b = readByte();  // parameters and intermediates
        pendingKey = b < 0 ? 0 : b;
    } else if (next == 'O') {
        int b = readByte();
        pendingKey = b < 0 ? 0 : b;
    } else {
        pendingKey = next < 0 ? 0 : next;
    }
    return 224;
}

bool terminalEditsLines() { return false; }

void holdKeysOneByOne() {
    static bool held = false;
    if (held) return;
    held = true;
    if (tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
    rawMode = savedMode;
    rawMode.c_lflag &= ~(ICANON | ECHO);
    rawMode.c_cc[VMIN] = 1;
    rawMode.c_cc[VTIME] = 0;
    modeSaved = true;
    for (size_t i = 0; i < 4; ++i) handle(kEndingSignals[i], onEndingSignal, &oldEnding[i]);
    handle(SIGTSTP, onStop, &oldStop);
    handle(SIGCONT, onContinue, &oldCont);
    std::atexit(restoreMode);
    tcsetattr(STDIN_FILENO, TCSANOW, &rawMode);
}

int readTerminalByte(int waitMilliseconds) {
    if (waitMilliseconds >= 0 && !moreBytesSoon(waitMilliseconds)) return kNoByteYet;
    return readByte();
}

int terminalColumns() {
    struct winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 0;
}
