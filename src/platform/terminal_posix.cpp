#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace {

struct termios savedMode;
bool modeSaved = false;
struct sigaction oldInt;
struct sigaction oldTerm;
int pendingKey = -1;

void restoreMode() {
    if (modeSaved) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedMode);
}

// Puts the terminal back as it was, then lets the signal end the program as it would have.
void onFatalSignal(int sig) {
    restoreMode();
    signal(sig, SIG_DFL);
    raise(sig);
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

bool moreBytesSoon() {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, 30) > 0;
}

}  // namespace

bool stdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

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
    if (c != 27 || !moreBytesSoon()) return c;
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

RawKeyboard::RawKeyboard() {
    if (tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
    modeSaved = true;
    struct sigaction sa = {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt);
    sigaction(SIGTERM, &sa, &oldTerm);
    struct termios raw = savedMode;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
}

RawKeyboard::~RawKeyboard() {
    if (!modeSaved) return;
    restoreMode();
    modeSaved = false;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
}
