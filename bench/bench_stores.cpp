// The text files and the database side by side on one register, in wall time (processor time
// does not see the server's work): start-up reading the register, one change, a screen after
// another run's change, and the due command. Prints one row per action with the median of
// several runs of each store and the ratio of the database's to the files'.
//
//   bench_stores PROGRAM RUNS REGISTER_DIR CONNECTION
//
// REGISTER_DIR holds what make_register wrote. CONNECTION is a libpq connection string without
// a database name, to a server where the benchmark may create and drop the database
// brevinor_bench. "Start-up" is opening the store and reading the register into memory, as the
// program's start does after the login (for the database, from the account's copy of the
// register brought up to date; "the account's first" start-up has no copy yet, reads the
// register from the server and writes the copy); "one change" is an edit of one crew member's
// phone, saved; "screen after another run's change" is another run (a second store of its own, in
// this process, with its own connection) saving one edit, then this run bringing memory up to
// date (printed apart too) and counting the main menu's figures; "due 30" is the whole command, run
// as a process.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/crew_manager.h"
#include "model/date.h"
#include "storage/pg_connection.h"
#include "storage/store.h"

namespace {

void fail(const std::string& what) {
    std::fprintf(stderr, "bench_stores: %s\n", what.c_str());
    std::exit(1);
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The wall time of the program run in dir with these arguments, its output dropped.
double runProgram(const std::string& program, const std::string& dir,
                  const std::vector<std::string>& arguments, int alsoOk = 0) {
    std::vector<char*> args{const_cast<char*>(program.c_str())};
    for (const std::string& arg : arguments) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const double start = now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != alsoOk)) {
        fail("a run of " + program + " " + arguments.front() + " failed");
    }
    return now() - start;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) fail("cannot write " + path);
}

// A copy of the register's files in a fresh folder.
void copyRegister(const std::string& from, const std::string& to) {
    mkdir(to.c_str(), 0755);
    for (const char* name : {"crew.txt", "cert.txt", "user.txt"}) {
        std::ifstream in(from + "/" + name, std::ios::binary);
        std::ofstream out(to + "/" + name, std::ios::binary);
        out << in.rdbuf();
        if (!out) fail(std::string("cannot copy ") + name);
    }
}

// The store of the working directory, with its register read; in the folder given.
struct Run {
    Store store;
    std::unique_ptr<CrewManager> manager;
};

std::unique_ptr<Run> start(const std::string& dir) {
    if (chdir(dir.c_str()) != 0) fail("cannot enter " + dir);
    auto run = std::make_unique<Run>();
    if (!run->store.open()) fail("cannot open the store of " + dir);
    run->manager = std::make_unique<CrewManager>(run->store.registerStore());
    if (!run->manager->load()) fail("cannot load " + dir);
    run->manager->account = "bench";
    return run;
}

Change phoneEdit(const std::string& id, int n) {
    Change change;
    change.kind = Change::editCrew;
    change.key = id;
    change.fields = {std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, "139" + std::to_string(n)};
    return change;
}

struct Row {
    double firstStartUp, startUp, change, catchUp, screen, due;
};

// Removes the account's copies of the register (the database's start-up keeps one in the cache
// folder), so that the next start-up reads the register from the server.
void removeCopies(const std::string& cacheFolder) {
    const std::string remove = "rm -rf '" + cacheFolder + "/brevinor'";
    if (std::system(remove.c_str()) != 0) fail("cannot remove the copies in " + cacheFolder);
}

Row measure(const std::string& program, const std::string& dir, const std::string& cacheFolder,
            int runs) {
    Row row{};
    std::vector<double> firstStartUps, startUps, changes, catchUps, screens, dues;
    for (int i = 0; i < runs; ++i) {
        const double begun = now();
        auto run = start(dir);
        startUps.push_back(now() - begun);
        const std::string id = run->manager->crews.back()->id;
        const double changed = now();
        if (run->manager->apply(phoneEdit(id, i)).outcome != Outcome::saved) fail("change failed");
        changes.push_back(now() - changed);
        // Another run saves one edit; this one then draws the main menu's figures.
        auto other = start(dir);
        if (other->manager->apply(phoneEdit(id, 1000 + i)).outcome != Outcome::saved) {
            fail("the other run's change failed");
        }
        const int today = Date::today().toDays();
        const double drawn = now();
        run->manager->refresh();
        catchUps.push_back(now() - drawn);
        const ExpiryCounts counts = countExpiry(*run->manager, today);
        screens.push_back(now() - drawn);
        if (counts.certs == 0 ||
            run->manager->crews.back()->phone != "139" + std::to_string(1000 + i)) {
            fail("the screen did not see the other run's change");
        }
        dues.push_back(runProgram(program, dir, {"due", "30"}, 3));
    }
    // After the changes above, so that the history has a row to mark the copy with.
    // The first start-up of an account, which has no copy of the register yet (and writes one).
    for (int i = 0; i < runs; ++i) {
        removeCopies(cacheFolder);
        const double begun = now();
        const auto run = start(dir);
        firstStartUps.push_back(now() - begun);
    }
    row.firstStartUp = median(firstStartUps);
    row.startUp = median(startUps);
    row.change = median(changes);
    row.catchUp = median(catchUps);
    row.screen = median(screens);
    row.due = median(dues);
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_stores PROGRAM RUNS REGISTER_DIR CONNECTION\n");
        return 2;
    }
    const std::string program = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    const std::string source = argv[3];
    const std::string connection = argv[4];

    char folder[] = "/tmp/brevinor-stores-XXXXXX";
    if (mkdtemp(folder) == nullptr) fail("no temporary folder");
    const std::string files = std::string(folder) + "/files";
    const std::string database = std::string(folder) + "/database";
    copyRegister(source, files);
    copyRegister(source, database);
    const std::string cacheFolder = std::string(folder) + "/cache";
    setenv("XDG_CACHE_HOME", cacheFolder.c_str(), 1);

    PgConnection admin;
    std::string error;
    if (!admin.open(connection + " dbname=postgres", error)) fail("no server: " + error);
    admin.run("SET client_min_messages = warning");
    admin.run("DROP DATABASE IF EXISTS brevinor_bench");
    if (!admin.run("CREATE DATABASE brevinor_bench ENCODING 'UTF8' TEMPLATE template0").ok()) {
        fail("cannot create the database brevinor_bench");
    }
    writeText(database + "/brevinor.conf", "database = " + connection + " dbname=brevinor_bench\n");
    runProgram(program, database, {"db", "init"});
    const double imported = runProgram(program, database, {"db", "import"});
    for (const char* name : {"crew.txt", "cert.txt", "user.txt"}) {
        unlink((database + "/" + name).c_str());
    }

    const Row fromFiles = measure(program, files, cacheFolder, runs);
    const Row fromDatabase = measure(program, database, cacheFolder, runs);
    std::printf("db import of the register: %.2f s\n", imported);
    std::printf("%-36s %10s %10s %8s\n", "wall seconds, median of runs", "files", "database",
                "ratio");
    const auto print = [](const char* name, double a, double b) {
        std::printf("%-36s %10.4f %10.4f %8.3f\n", name, a, b, b / a);
    };
    print("start-up, the account's first", fromFiles.firstStartUp, fromDatabase.firstStartUp);
    print("start-up (open, read the register)", fromFiles.startUp, fromDatabase.startUp);
    print("one change", fromFiles.change, fromDatabase.change);
    print("  of which bringing memory up to date", fromFiles.catchUp, fromDatabase.catchUp);
    print("screen after another run's change", fromFiles.screen, fromDatabase.screen);
    print("due 30", fromFiles.due, fromDatabase.due);

    admin.run("DROP DATABASE IF EXISTS brevinor_bench WITH (FORCE)");
    const std::string remove = std::string("rm -rf ") + folder;
    if (std::system(remove.c_str()) != 0) fail("cannot remove " + std::string(folder));
    return 0;
}
