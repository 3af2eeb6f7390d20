// Runs the real program on registers written by make_register and prints one row per action:
// the median processor time (user and system) of several runs, the ratio to an awk pass over the
// same two data files measured in the same run, and the program's peak resident memory per
// certificate. With two registers (a small one first) it also prints how each time grows from the
// one to the other. Before them it times three failed logins for an account that does not exist
// and for one that does (with a token of the rounds new passwords get): the two must cost the
// same, or the time would tell which accounts exist.
//
//   bench_driver PROGRAM RUNS DIR [DIR]
//
// Standard input is a file and standard output /dev/null, so the program neither clears the
// screen nor pauses. Each action's time is its run (the action repeated kRepeats times) less a
// run that only starts up and leaves on the same register, divided by the repetitions; start-up
// itself is measured less the same on an empty register, so the password hash does not count.
// The command "due 30" is one run less the same on an empty register; the rows above it sum the
// start-up and the alert screen's choices that show the same certificates.

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "auth/password.h"
#include "model/crew_manager.h"
#include "model/date.h"
#include "model/records.h"

namespace {

const char* const kDataFiles[] = {"crew.txt", "cert.txt", "user.txt"};
const char* const kLogin = "bench\nbenchpw\n";

struct Run {
    double seconds = 0;
    long maxRssKb = 0;
};

struct Action {
    std::string name;
    std::string menu;                        // the main-menu choice that leads to it
    std::function<std::string(int)> choice;  // the lines of its n-th repetition
    bool writes = false;
};

// Each run repeats its action this many times, so the action stands out from the start-up
// (whose own time varies by more than a short action takes).
constexpr int kRepeats = 4;

void fail(const std::string& what) {
    std::fprintf(stderr, "bench_driver: %s\n", what.c_str());
    std::exit(1);
}

// The exit status of the due command when it lists certificates.
constexpr int kDueListed = 3;
const char* const kAlert1 = "alert 1 expired";
const char* const kAlert2 = "alert 2 within 30 days";

// Runs argv in dir with stdin and stdout redirected; the child's own peak memory from wait4.
// Exit status 0, or alsoOk, is success.
Run runOnce(const std::vector<std::string>& argv, const std::string& dir, const std::string& in,
            const std::string& out, int alsoOk = 0) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) fail("fork failed");
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int input = open(in.c_str(), O_RDONLY);
        const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || output < 0) _exit(126);
        dup2(input, 0);
        dup2(output, 1);
        dup2(output, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) fail("wait4 failed");
    Run run;
    // Processor time of the child: the machine is shared, and waiting for it is not our cost.
    run.seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.maxRssKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != alsoOk)) {
        fail("a run of " + argv[0] + " failed");
    }
    return run;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) fail("cannot write " + path);
}

// The working copy: links to the register's three files, and nothing else (reports go).
void resetWorkdir(const std::string& source, const std::string& work) {
    mkdir(work.c_str(), 0755);
    if (DIR* dir = opendir(work.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((work + "/" + name).c_str());
        }
        closedir(dir);
    }
    for (const char* name : kDataFiles) {
        if (link((source + "/" + name).c_str(), (work + "/" + name).c_str()) != 0) {
            fail("cannot link " + source + "/" + name);
        }
    }
}

struct Measure {
    double seconds;
    long maxRssKb;
};

Measure median(std::vector<Run> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    long rss = 0;
    for (const Run& run : runs) rss = std::max(rss, run.maxRssKb);
    return Measure{runs[runs.size() / 2].seconds, rss};
}

std::string lastStaffNumber(const std::string& crewFile) {
    std::ifstream file(crewFile, std::ios::binary);
    std::string line;
    std::string last;
    while (std::getline(file, line)) {
        if (!line.empty()) last = line;
    }
    return last.substr(0, last.find('\t'));
}

long long countLines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    long long lines = 0;
    char buffer[1 << 16];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        lines += std::count(buffer, buffer + file.gcount(), '\n');
    }
    return lines;
}

struct Row {
    std::string name;
    double seconds;
    double reference;
    long maxRssKb;
};

struct Register {
    long long certs = 0;
    std::vector<Row> rows;
};

Register measure(const std::string& program, int runs, const std::string& dir) {
    Register result;
    result.certs = countLines(dir + "/cert.txt");
    const std::string work = dir + "/work";
    const std::string empty = dir + "/empty";
    const std::string inputs = dir + "/inputs";
    mkdir(inputs.c_str(), 0755);
    mkdir(empty.c_str(), 0755);
    writeText(empty + "/crew.txt", "");
    writeText(empty + "/cert.txt", "");
    unlink((empty + "/user.txt").c_str());
    if (link((dir + "/user.txt").c_str(), (empty + "/user.txt").c_str()) != 0) {
        fail("cannot link user.txt");
    }

    // The added certificate: a training certificate of the last crew member, valid today.
    const std::string staff = lastStaffNumber(dir + "/crew.txt");
    const int today = Date::today().toDays();
    const std::string addTail = "\n\n" + Date::fromDays(today - 10).toString() + "\n" +
                                Date::fromDays(today + 700).toString() + "\n上海海事局\n基本安全\n";
    auto same = [](const std::string& lines) { return [lines](int) { return lines; }; };
    const std::vector<Action> actions = {
        {kAlert1, "3", same("1")},
        {kAlert2, "3", same("2")},
        {"alert 3 within 90 days", "3", same("3")},
        {"alert 4 all by days", "3", same("4")},
        {"statistics 1 overview", "4", same("1")},
        {"statistics 2 by rank", "4", same("2")},
        {"statistics 3 by kind", "4", same("3")},
        {"statistics 4 one crew member", "4", same("4\n" + staff)},
        {"report 1 crew list", "5", same("1"), true},
        {"report 2 certificate list", "5", same("2"), true},
        {"report 3 alert list", "5", same("3"), true},
        {"report 4 summary", "5", same("4"), true},
        {"add one certificate (save)", "2",
         [&](int n) { return "2\n" + staff + "\n3\nBENCH000" + std::to_string(n) + addTail; },
         true},
    };

    auto repeat = [&](const std::vector<std::string>& argv, const std::string& in,
                      const std::string& out, const std::string& where, bool fresh,
                      int alsoOk = 0) {
        std::vector<Run> all;
        for (int i = 0; i < runs; ++i) {
            if (fresh) resetWorkdir(dir, work);
            all.push_back(runOnce(argv, where, in, out, alsoOk));
        }
        return median(all);
    };

    const std::vector<std::string> self = {program};
    const std::string startInput = inputs + "/start.in";
    writeText(startInput, std::string(kLogin) + "0\n");
    resetWorkdir(dir, work);

    const std::string null = "/dev/null";
    const Measure readRef =
        repeat({"awk", "-F\t", "{ n += NF } END { print n }", "crew.txt", "cert.txt"}, null, null,
               dir, false);
    const Measure writeRef =
        repeat({"awk", "-F\t", "-v", "OFS=\t", "{ $1 = $1; print }", "crew.txt", "cert.txt"}, null,
               work + "/awk-copy.txt", dir, false);
    const Measure emptyStart = repeat(self, startInput, null, empty, false);
    const Measure fullStart = repeat(self, startInput, null, work, true);
    result.rows.push_back({"start-up and leave", fullStart.seconds - emptyStart.seconds,
                           readRef.seconds, fullStart.maxRssKb});

    // The scheduler's command: one whole run, less a run of it on the empty register, against
    // the start-up and the alert screen's choice 2 that a clerk would need for the same check.
    const std::vector<std::string> due = {program, "due", "30"};
    const Measure emptyDue = repeat(due, null, null, empty, false);
    const Measure fullDue = repeat(due, null, null, work, true, kDueListed);

    int index = 0;
    for (const Action& action : actions) {
        const std::string in = inputs + "/action" + std::to_string(++index) + ".in";
        std::string input = std::string(kLogin) + action.menu + "\n";
        for (int n = 1; n <= kRepeats; ++n) input += action.choice(n) + "\n";
        writeText(in, input + "0\n0\n");
        const Measure m = repeat(self, in, null, work, true);
        result.rows.push_back({action.name, (m.seconds - fullStart.seconds) / kRepeats,
                               action.writes ? writeRef.seconds : readRef.seconds, m.maxRssKb});
    }
    auto row = [&](const char* name) {
        return *std::find_if(result.rows.begin(), result.rows.end(),
                             [name](const Row& r) { return r.name == name; });
    };
    const Row startUp = result.rows.front();
    const Row alert1 = row(kAlert1);
    const Row alert2 = row(kAlert2);
    result.rows.push_back({"start-up + alert 2 (sum)", startUp.seconds + alert2.seconds,
                           readRef.seconds, std::max(startUp.maxRssKb, alert2.maxRssKb)});
    // What "due 30" lists: the expired certificates of choice 1 and the due ones of choice 2.
    result.rows.push_back({"start-up + alerts 1, 2 (sum)",
                           startUp.seconds + alert1.seconds + alert2.seconds, readRef.seconds,
                           std::max(startUp.maxRssKb, alert1.maxRssKb)});
    result.rows.push_back(
        {"command due 30", fullDue.seconds - emptyDue.seconds, readRef.seconds, fullDue.maxRssKb});
    resetWorkdir(dir, work);
    std::printf(
        "\n%s: %lld certificates, median of %d runs, each action %d times a run; awk "
        "read %.3f s, awk write %.3f s\n",
        dir.c_str(), result.certs, runs, kRepeats, readRef.seconds, writeRef.seconds);
    std::printf("%-30s %10s %10s %8s %10s %8s\n", "action", "seconds", "awk s", "ratio", "peak MiB",
                "B/cert");
    for (const Row& row : result.rows) {
        std::printf("%-30s %10.3f %10.3f %8.2f %10.1f %8.0f\n", row.name.c_str(), row.seconds,
                    row.reference, row.seconds / row.reference, row.maxRssKb / 1024.0,
                    result.certs > 0 ? row.maxRssKb * 1024.0 / result.certs : 0.0);
    }
    std::fflush(stdout);
    return result;
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// What a run pays on a shared folder, measured inside this process on a copy of the register:
// the check before every screen when nobody has saved, and a change saved after another run's
// save (the register read again, the change applied, both files written), against a plain
// load, which is what start-up costs for the register.
void measureSharedFolder(const std::string& dir, int runs) {
    const std::string work = dir + "/work";
    const std::string crew = work + "/crew.txt";
    const std::string cert = work + "/cert.txt";
    const std::string staff = lastStaffNumber(dir + "/crew.txt");
    std::vector<double> loads, checks, applies;
    for (int i = 0; i < runs; ++i) {
        resetWorkdir(dir, work);
        CrewManager other(crew, cert);
        CrewManager mine(crew, cert);
        double start = processorSeconds();
        if (!mine.load()) fail("cannot load " + crew);
        loads.push_back(processorSeconds() - start);
        if (!other.load()) fail("cannot load " + crew);

        constexpr int kChecks = 10000;
        start = processorSeconds();
        for (int k = 0; k < kChecks; ++k) mine.refresh();
        checks.push_back((processorSeconds() - start) / kChecks);

        const Change phone{Change::editCrew, staff,
                           typedFields(CrewField::count, {{CrewField::phone, "13900000000"}})};
        if (other.apply(phone).outcome != Outcome::saved) fail("the other run's save failed");
        const Change rank{Change::editCrew, staff,
                          typedFields(CrewField::count, {{CrewField::rank, "船长"}})};
        start = processorSeconds();
        if (mine.apply(rank).outcome != Outcome::saved) fail("the save after it failed");
        applies.push_back(processorSeconds() - start);
    }
    resetWorkdir(dir, work);
    const auto mid = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%-30s %10.6f\n", "check before a screen", mid(checks));
    std::printf("%-30s %10.3f %10s %8.2f  (ratio to loading the register, %.3f s)\n",
                "save after another run's save", mid(applies), "", mid(applies) / mid(loads),
                mid(loads));
    std::fflush(stdout);
}

// A list of additions saved as one change (a restore, an import): one crew member and one
// certificate per entry, against a change of one record, on a copy of the register. Each
// addition is looked up in an index, so the list costs its save and a little per entry.
void measureChangeList(const std::string& dir, int runs) {
    const std::string work = dir + "/work";
    const auto listOf = [](int entries) {
        std::vector<Change> changes;
        for (int i = 0; i < entries; ++i) {
            const std::string id = "L" + std::to_string(i);
            const std::string certNo = "LC" + std::to_string(i);
            changes.push_back({Change::addCrew, id, {id, "张三", "男", "1990-01-02", "水手", "1"}});
            changes.push_back(
                {Change::addCert,
                 certNo,
                 {certNo, id, "3", "培训", "2024-01-01", "2029-01-01", "局", "消防", ""}});
        }
        return changes;
    };
    const int sizes[] = {1, 1000, 10000};
    double seconds[3] = {};
    for (int s = 0; s < 3; ++s) {
        const std::vector<Change> changes =
            sizes[s] == 1 ? std::vector<Change>{listOf(1).front()} : listOf(sizes[s]);
        std::vector<double> all;
        for (int i = 0; i < runs; ++i) {
            resetWorkdir(dir, work);
            CrewManager manager(work + "/crew.txt", work + "/cert.txt");
            if (!manager.load()) fail("cannot load " + work);
            const double start = processorSeconds();
            if (manager.apply(changes).outcome != Outcome::saved) fail("the list was not saved");
            all.push_back(processorSeconds() - start);
        }
        std::sort(all.begin(), all.end());
        seconds[s] = all[all.size() / 2];
        char name[64];
        std::snprintf(name, sizeof name, "%s (%zu records)",
                      sizes[s] == 1 ? "change of one record" : "list of additions", changes.size());
        std::printf("%-30s %10.3f %10s %8.2f  (ratio to a change of one record)\n", name,
                    seconds[s], "", seconds[s] / seconds[0]);
    }
    resetWorkdir(dir, work);
    std::fflush(stdout);
}

// The history command on a journal of one line per certificate of the register (edits of crew
// members' phones), with a key and without one, against awk picking the same lines.
void measureHistory(const std::string& program, const std::string& dir, int runs) {
    const std::string folder = dir + "/history";
    mkdir(folder.c_str(), 0755);
    const long long lines = countLines(dir + "/cert.txt");
    {
        std::ofstream journal(folder + "/journal.txt", std::ios::binary);
        for (long long i = 0; i < lines; ++i) {
            const std::string id = "C" + std::to_string(i % 100000);
            journal << "2026-01-02 03:04:05\tbench\t修改船员\t" << id << '\t' << id
                    << "\t张三\t男\t1980-01-01\t水手\t" << i << '\t' << id
                    << "\t张三\t男\t1980-01-01\t水手\t" << i + 1 << '\n';
        }
        if (!journal) fail("cannot write the journal");
    }
    const std::string null = "/dev/null";
    auto timed = [&](const std::vector<std::string>& argv) {
        std::vector<Run> all;
        for (int i = 0; i < runs; ++i) all.push_back(runOnce(argv, folder, null, null));
        return median(all).seconds;
    };
    const double awkKey = timed({"awk", "-F\t", "$4 == \"C123\"", "journal.txt"});
    const double awkAll = timed({"awk", "-F\t", "{ print $1, $2, $3, $4 }", "journal.txt"});
    const double oneKey = timed({program, "history", "C123"});
    const double all = timed({program, "history"});
    std::printf("%-30s %10.3f %10.3f %8.2f  (%lld journal lines)\n", "history of one key", oneKey,
                awkKey, oneKey / awkKey, lines);
    std::printf("%-30s %10.3f %10.3f %8.2f\n", "history, every line", all, awkAll, all / awkAll);
    unlink((folder + "/journal.txt").c_str());
}

// Loads the register of a folder once and prints the processor seconds the load took: run as
// a process of its own (bench_driver --load-once DIR), so the load pays for its memory as a
// run of the program does. A second load in the same process finds the memory of the first.
int loadOnce(const std::string& folder) {
    CrewManager manager(folder + "/crew.txt", folder + "/cert.txt");
    const double start = processorSeconds();
    if (!manager.load()) return 1;
    std::printf("%.6f\n", processorSeconds() - start);
    return 0;
}

// The processor seconds of loading the register in a process of this driver's own.
double loadInARunOfItsOwn(const std::string& folder, const std::string& output) {
    runOnce({"/proc/self/exe", "--load-once", folder}, folder, "/dev/null", output);
    std::ifstream in(output);
    double seconds = 0;
    if (!(in >> seconds)) fail("no loading time from " + output);
    return seconds;
}

// Export and import of the certificates as a spreadsheet's CSV file, each a whole run less the
// same command on an empty register, against loading the register in a run of its own (which,
// like these runs, pays for the records' memory; a load again in the same process, as the
// shared-folder rows measure it, is shown beside it): the export of the whole register, the
// check of that file and its import into a register that holds the crew members only, as one
// change.
void measureSheets(const std::string& program, const std::string& dir, int runs) {
    const std::string folder = dir + "/sheets";
    const std::string emptyFolder = dir + "/sheets-empty";
    const std::string file = dir + "/certs.csv";
    const std::string header = dir + "/header.csv";
    const std::string login = dir + "/inputs/sheet-login.in";
    writeText(login, kLogin);
    mkdir(emptyFolder.c_str(), 0755);
    writeText(emptyFolder + "/crew.txt", "");
    writeText(emptyFolder + "/cert.txt", "");
    unlink((emptyFolder + "/user.txt").c_str());
    if (link((dir + "/user.txt").c_str(), (emptyFolder + "/user.txt").c_str()) != 0) {
        fail("cannot link user.txt");
    }
    // The crew members of the register, with no certificates and no history.
    const auto crewOnly = [&]() {
        resetWorkdir(dir, folder);
        unlink((folder + "/cert.txt").c_str());
        writeText(folder + "/cert.txt", "");
    };
    const std::string null = "/dev/null";
    std::vector<double> loads, ownLoads;
    std::vector<Run> exports, emptyExports, checks, emptyChecks, imports, emptyImports;
    for (int i = 0; i < runs; ++i) {
        resetWorkdir(dir, folder);
        {
            // Gone before the runs: a child forked from a large process starts out large.
            CrewManager manager(folder + "/crew.txt", folder + "/cert.txt");
            const double start = processorSeconds();
            if (!manager.load()) fail("cannot load " + folder);
            loads.push_back(processorSeconds() - start);
        }
        ownLoads.push_back(loadInARunOfItsOwn(folder, dir + "/load.out"));
        exports.push_back(runOnce({program, "export", "certs", file}, folder, null, null));
        emptyExports.push_back(
            runOnce({program, "export", "certs", header}, emptyFolder, null, null));
        crewOnly();
        checks.push_back(
            runOnce({program, "import", "--check", "certs", file}, folder, null, null));
        emptyChecks.push_back(
            runOnce({program, "import", "--check", "certs", header}, emptyFolder, null, null));
        imports.push_back(runOnce({program, "import", "certs", file}, folder, login, null));
        emptyImports.push_back(
            runOnce({program, "import", "certs", header}, emptyFolder, login, null));
        unlink((emptyFolder + "/journal.txt").c_str());
    }
    if (countLines(folder + "/cert.txt") != countLines(dir + "/cert.txt")) {
        fail("the import did not add every certificate");
    }
    resetWorkdir(dir, folder);
    std::sort(loads.begin(), loads.end());
    std::sort(ownLoads.begin(), ownLoads.end());
    const double loadAgain = loads[loads.size() / 2];
    const double load = ownLoads[ownLoads.size() / 2];
    unlink((dir + "/load.out").c_str());
    const double emptyExport = median(emptyExports).seconds;
    const double emptyImport = median(emptyImports).seconds;
    const struct {
        const char* name;
        Measure measure;
        double empty;
    } rows[] = {
        {"export certs", median(exports), emptyExport},
        {"import --check certs", median(checks), median(emptyChecks).seconds},
        {"import certs (one change)", median(imports), emptyImport},
    };
    std::printf(
        "%-30s %10s %10s %8s %10s  (loading the register %.3f s in a run of its own, %.3f s again "
        "in one process)\n",
        "spreadsheet file", "seconds", "", "x load", "peak MiB", load, loadAgain);
    for (const auto& row : rows) {
        const double seconds = row.measure.seconds - row.empty;
        std::printf("%-30s %10.3f %10s %8.2f %10.1f\n", row.name, seconds, "", seconds / load,
                    row.measure.maxRssKb / 1024.0);
    }
    unlink(file.c_str());
    unlink(header.c_str());
    std::fflush(stdout);
}

// Three failed logins, then the program ends: for a name without an account, for an account
// of full cost and for one whose token has a low round count. Prints the rows and the ratio of
// the slowest to the fastest.
void measureLogins(const std::string& program, int runs, const std::string& base) {
    const std::string dir = base + "/logins";
    mkdir(dir.c_str(), 0755);
    const std::string token = hashPassword("right-pw");
    const std::string cheap = hashPassword("right-pw", 1000);
    if (token.empty() || cheap.empty()) fail("no password token");
    writeText(dir + "/user.txt", "known\t" + token + "\t2\ncheap\t" + cheap + "\t2\n");
    writeText(dir + "/crew.txt", "");
    writeText(dir + "/cert.txt", "");
    const struct {
        const char* name;
        const char* account;
    } cases[] = {{"3 failed logins, unknown account", "nobody"},
                 {"3 failed logins, known account", "known"},
                 {"3 failed logins, 1,000-round token", "cheap"}};
    constexpr int kCases = 3;
    double seconds[kCases];
    std::printf("\n%-34s %10s\n", "login", "seconds");
    for (int i = 0; i < kCases; ++i) {
        const std::string in = dir + "/login" + std::to_string(i) + ".in";
        std::string input;
        for (int attempt = 0; attempt < 3; ++attempt)
            input += std::string(cases[i].account) + "\nwrong\n";
        writeText(in, input);
        std::vector<Run> all;
        for (int r = 0; r < runs; ++r) all.push_back(runOnce({program}, dir, in, "/dev/null"));
        seconds[i] = median(all).seconds;
        std::printf("%-34s %10.3f\n", cases[i].name, seconds[i]);
    }
    const double ratio =
        *std::max_element(seconds, seconds + kCases) / *std::min_element(seconds, seconds + kCases);
    std::printf("%-34s %10.2f%s\n", "slower / faster", ratio,
                ratio > 1.5 ? "  above 1.5: the time tells which accounts exist" : "");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--load-once") return loadOnce(argv[2]);
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: bench_driver PROGRAM RUNS DIR [DIR]\n");
        return 2;
    }
    const std::string program = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    // BENCH_ONLY=sheets: only the spreadsheet rows, while working on them.
    const char* only = std::getenv("BENCH_ONLY");
    if (only != nullptr && std::string(only) == "sheets") {
        for (int i = 3; i < argc; ++i) {
            mkdir((std::string(argv[i]) + "/inputs").c_str(), 0755);
            std::printf("\n%s\n", argv[i]);
            measureSheets(program, argv[i], runs);
        }
        return 0;
    }
    measureLogins(program, runs, argv[3]);
    std::vector<Register> registers;
    for (int i = 3; i < argc; ++i) {
        registers.push_back(measure(program, runs, argv[i]));
        measureSharedFolder(argv[i], runs);
        measureChangeList(argv[i], runs);
        measureHistory(program, argv[i], runs);
        measureSheets(program, argv[i], runs);
    }
    if (registers.size() < 2) return 0;

    const Register& small = registers[0];
    const Register& large = registers[1];
    const double n = static_cast<double>(large.certs) / static_cast<double>(small.certs);
    const double nLogN =
        n * std::log(static_cast<double>(large.certs)) / std::log(static_cast<double>(small.certs));
    std::printf("\ngrowth from %lld to %lld certificates (n log n allows %.1f)\n", small.certs,
                large.certs, nLogN);
    std::printf("%-30s %10s %10s %8s\n", "action", "small s", "large s", "growth");
    for (size_t i = 0; i < large.rows.size(); ++i) {
        const double growth = large.rows[i].seconds / small.rows[i].seconds;
        std::printf("%-30s %10.3f %10.3f %8.1f%s\n", large.rows[i].name.c_str(),
                    small.rows[i].seconds, large.rows[i].seconds, growth,
                    growth > nLogN ? "  above n log n" : "");
    }
    return 0;
}
