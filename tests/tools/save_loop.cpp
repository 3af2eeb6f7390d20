// Loads a register once, then on each request forks a child that saves it into another
// directory over and over, switching between two states, until the crash-safety test kills the
// child at a random moment during its saves.
//
// State A is what was loaded. State B lacks the last crew member (and so their certificates)
// and has "*" appended to every certificate's issuer. Children take turns in starting with B
// or with A, so that a kill in a first save meets either state on disk.
//
// Protocol on standard input and output: "ready" once loaded; then for every "g" read, the
// child's pid on a line, and once that child has ended "killed" or "ended" on a line.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "model/certificate.h"
#include "model/crew_manager.h"

namespace {

// State B made from a loaded state A.
void makeStateB(CrewManager& manager) {
    delete manager.crews.back();
    manager.crews.pop_back();
    for (Crew* crew : manager.crews) {
        for (Certificate* cert : crew->certs) cert->issuer += "*";
    }
}

// Both states are built before the fork, so a child only reads them while it saves.
[[noreturn]] void saveForever(CrewManager& first, CrewManager& second) {
    for (;;) {
        if (!first.save() || !second.save()) _exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_loop FROM_DIR TO_DIR\n");
        return 2;
    }
    const std::string from = argv[1];
    const std::string to = argv[2];
    CrewManager a(from + "/crew.txt", from + "/cert.txt");
    CrewManager b(from + "/crew.txt", from + "/cert.txt");
    if (!a.load() || a.crews.empty() || !b.load()) return 1;
    makeStateB(b);
    a.crewFile = b.crewFile = to + "/crew.txt";
    a.certFile = b.certFile = to + "/cert.txt";
    std::printf("ready\n");
    std::fflush(stdout);

    int request;
    bool startWithB = true;
    while ((request = std::getchar()) != EOF) {
        if (request != 'g') continue;
        const pid_t child = fork();
        if (child == 0) {
            if (startWithB) saveForever(b, a);
            saveForever(a, b);
        }
        startWithB = !startWithB;
        std::printf("%d\n", static_cast<int>(child));
        std::fflush(stdout);
        int status = 0;
        waitpid(child, &status, 0);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        std::printf(killed ? "killed\n" : "ended\n");
        std::fflush(stdout);
    }
    return 0;
}
