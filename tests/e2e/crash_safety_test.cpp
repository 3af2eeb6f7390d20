// Saves of a large register are killed at random moments: after each kill, once the next run
// has read the register, both data files must be whole and come from the same save, and the
// history must hold each change on disk exactly once.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "model/additions.h"
#include "model/certificate.h"
#include "model/crew_manager.h"
#include "model/records.h"
#include "platform/files.h"

namespace {

struct Register {
    std::string crew;
    std::string cert;
    size_t crews = 0;
    size_t certs = 0;
};

// 20,000 crew members with 10 certificates each. State B is what save_loop makes of state A.
Register makeRegister(bool stateB) {
    constexpr int kCrews = 20000;
    constexpr int kCertsEach = 10;
    Register r;
    const int crews = stateB ? kCrews - 1 : kCrews;
    const std::string star = stateB ? "*" : "";
    for (int i = 0; i < crews; ++i) {
        const std::string id = "C" + std::to_string(100000 + i);
        r.crew += crewLine(id, "船员" + std::to_string(i), i % 2 ? "男" : "女", "1985-04-12",
                           "二副", "139" + std::to_string(i));
        for (int k = 0; k < kCertsEach; ++k) {
            const std::string no = id + "-" + std::to_string(k);
            const int type = k % 3 + 1;
            r.cert +=
                certLine(no, id, type, "证书" + std::to_string(k), "2020-01-01", "2030-01-01",
                         "海事局" + star, type == 2 ? "某医院" : "远洋", type == 3 ? "" : "合格");
        }
        ++r.crews;
        r.certs += kCertsEach;
    }
    return r;
}

double seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void napSeconds(double s) {
    timespec t;
    t.tv_sec = static_cast<time_t>(s);
    t.tv_nsec = static_cast<long>((s - static_cast<double>(t.tv_sec)) * 1e9);
    nanosleep(&t, nullptr);
}

// save_loop, started once: each round forks a child that saves until it is killed.
class SaveLoop {
  public:
    SaveLoop(const std::string& from, const std::string& to) {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[0]);
            close(toChild[1]);
            close(fromChild[0]);
            close(fromChild[1]);
            execl(SAVE_LOOP_EXE, SAVE_LOOP_EXE, from.c_str(), to.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        requests_ = fdopen(toChild[1], "w");
        replies_ = fdopen(fromChild[0], "r");
    }
    ~SaveLoop() {
        if (requests_) std::fclose(requests_);
        if (replies_) std::fclose(replies_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    SaveLoop(const SaveLoop&) = delete;
    SaveLoop& operator=(const SaveLoop&) = delete;

    std::string reply() {
        char line[64] = {};
        if (replies_ == nullptr || std::fgets(line, sizeof line, replies_) == nullptr) return "";
        return line;
    }
    // Starts a saving child; its pid, or -1.
    pid_t startSaving() {
        if (requests_ == nullptr) return -1;
        std::fputc('g', requests_);
        std::fflush(requests_);
        return static_cast<pid_t>(std::atoi(reply().c_str()));
    }

  private:
    pid_t pid_ = -1;
    FILE* requests_ = nullptr;
    FILE* replies_ = nullptr;
};

ino_t inodeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

size_t certsOf(const CrewManager& manager) {
    size_t count = 0;
    for (const Crew* crew : manager.crews) count += crew->certs.size();
    return count;
}

}  // namespace

TEST(CrashSafety, KilledSavesLeaveOldOrNewFilesWhole) {
    const Register a = makeRegister(false);
    const Register b = makeRegister(true);
    Workdir source;
    source.write("crew.txt", a.crew);
    source.write("cert.txt", a.cert);
    Workdir dir;
    dir.write("crew.txt", a.crew);
    dir.write("cert.txt", a.cert);

    {
        CrewManager manager(dir.path + "/crew.txt", dir.path + "/cert.txt");
        ASSERT_TRUE(manager.load());
        ASSERT_EQ(manager.crews.size(), a.crews);
        ASSERT_EQ(certsOf(manager), a.certs);
        ASSERT_TRUE(manager.save());
    }
    ASSERT_EQ(dir.read("crew.txt"), a.crew);
    ASSERT_EQ(dir.read("cert.txt"), a.cert);

    const unsigned seed = static_cast<unsigned>(time(nullptr));
    std::mt19937 random(seed);
    SaveLoop saver(source.path, dir.path);
    ASSERT_EQ(saver.reply(), "ready\n");

    // How long one save of the saving child takes sets the range of the moments to kill at:
    // each rename puts a new file in cert.txt's place.
    double saveTime = 0;
    {
        const pid_t child = saver.startSaving();
        ASSERT_GT(child, 0);
        ino_t seen = inodeOf(dir.path + "/cert.txt");
        const double start = seconds();
        int saves = 0;
        while (saves < 4 && seconds() - start < 60) {
            napSeconds(0.001);
            const ino_t now = inodeOf(dir.path + "/cert.txt");
            if (now != seen) ++saves;
            seen = now;
        }
        saveTime = (seconds() - start) / saves;
        ::kill(child, SIGKILL);
        ASSERT_EQ(saver.reply(), "killed\n");
        ASSERT_EQ(saves, 4) << "the saving child does not save";
    }
    std::uniform_real_distribution<double> moment(0.0, 2.0 * saveTime);
    int seenA = 0;
    int seenB = 0;
    int leftTemp = 0;
    int interruptedPairs = 0;
    bool loadChecked[2] = {};
    constexpr int kKills = 55;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(kill));
        const pid_t child = saver.startSaving();
        ASSERT_GT(child, 0) << "save_loop gave no child";
        napSeconds(moment(random));
        ::kill(child, SIGKILL);
        ASSERT_EQ(saver.reply(), "killed\n") << "the saving child ended by itself: a save failed";

        const bool interrupted = dir.exists("brevinor.commit");
        if (interrupted) ++interruptedPairs;
        for (const auto& [name, content] : dir.files()) {
            if (isTempOf(name, "crew.txt") || isTempOf(name, "cert.txt") ||
                isTempOf(name, "brevinor.commit")) {
                ++leftTemp;
                continue;
            }
            ASSERT_TRUE(name == "crew.txt" || name == "cert.txt" || name == "brevinor.commit")
                << "stray file " << name;
        }

        // The next run finishes an interrupted save before it reads; without a commit record
        // the two files must already come from one save.
        if (interrupted) {
            CrewManager next(dir.path + "/crew.txt", dir.path + "/cert.txt");
            ASSERT_TRUE(next.load());
            EXPECT_FALSE(dir.exists("brevinor.commit"));
        }
        const std::string crew = dir.read("crew.txt");
        const std::string cert = dir.read("cert.txt");
        const bool crewA = crew == a.crew;
        const bool certA = cert == a.cert;
        ASSERT_TRUE(crewA || crew == b.crew)
            << "crew.txt is neither state, " << crew.size() << " bytes";
        ASSERT_TRUE(certA || cert == b.cert)
            << "cert.txt is neither state, " << cert.size() << " bytes";
        ASSERT_EQ(crewA, certA) << "crew.txt and cert.txt come from different saves";
        (crewA ? seenA : seenB) += 1;

        // Loading is checked once for each state met; equal bytes load the same.
        if (!loadChecked[crewA ? 0 : 1]) {
            loadChecked[crewA ? 0 : 1] = true;
            CrewManager loaded(dir.path + "/crew.txt", dir.path + "/cert.txt");
            ASSERT_TRUE(loaded.load());
            EXPECT_EQ(loaded.crews.size(), crewA ? a.crews : b.crews);
            EXPECT_EQ(certsOf(loaded), crewA ? a.certs : b.certs);
        }
    }
    std::printf(
        "one save %.3f s; %d kills: state A/B %d/%d, temporary files left %d times, "
        "interrupted between the renames %d times\n",
        saveTime, kKills, seenA, seenB, leftTemp, interruptedPairs);
    // Evidence that the kills landed inside saves.
    EXPECT_GT(leftTemp, 0);

    // A later successful save leaves only the two data files.
    {
        CrewManager manager(dir.path + "/crew.txt", dir.path + "/cert.txt");
        ASSERT_TRUE(manager.load());
        ASSERT_TRUE(manager.save());
    }
    const auto files = dir.files();
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(files.count("crew.txt"), 1u);
    EXPECT_EQ(files.count("cert.txt"), 1u);
}

namespace {

// The tab-separated fields of a journal line.
std::vector<std::string> tabFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

std::string joined(const std::vector<std::string>& fields, size_t from, size_t count) {
    std::string line;
    for (size_t i = from; i < from + count; ++i) line += (i == from ? "" : "\t") + fields[i];
    return line;
}

// A change of C1's telephone through the register's one change entry.
Change telephoneChange(long n) {
    Change change;
    change.kind = Change::editCrew;
    change.key = "C1";
    change.fields = typedFields(CrewField::count, {{CrewField::phone, std::to_string(n)}});
    return change;
}

// A child that edits C1's telephone over and over, each time to a number of its own, until it
// is killed. It writes one byte to `loaded` once the register is read, so the kill is timed
// from the first save on, however slow loading is in this build.
[[noreturn]] void editForever(const std::string& folder, long first, int loaded) {
    CrewManager manager(folder + "/crew.txt", folder + "/cert.txt");
    manager.account = "loop";
    if (!manager.load()) _exit(1);
    if (write(loaded, "x", 1) != 1) _exit(1);
    for (long n = first;; ++n) {
        if (manager.apply(telephoneChange(n)).outcome != Outcome::saved) _exit(2);
    }
}

}  // namespace

TEST(CrashSafety, KilledChangesAreInTheHistoryExactlyWhenTheyAreOnDisk) {
    // Enough crew members that a save takes a few milliseconds, so the kills land all over it.
    Workdir dir;
    std::string crew = "C1\t甲\t男\t1985-04-12\t船长\t0\n";
    for (int i = 2; i <= 3000; ++i) {
        crew += "C" + std::to_string(i) + "\t乙\t男\t1985-04-12\t水手\t139\n";
    }
    dir.write("crew.txt", crew);
    dir.write("cert.txt", "");
    const std::string initial = "C1\t甲\t男\t1985-04-12\t船长\t0";

    // One change timed here, so the kills spread over a few saves in any build; it becomes the
    // first line of the history the kills are checked against.
    double changeTime = 0;
    {
        CrewManager manager(dir.path + "/crew.txt", dir.path + "/cert.txt");
        manager.account = "loop";
        ASSERT_TRUE(manager.load());
        const double start = seconds();
        ASSERT_EQ(manager.apply(telephoneChange(1)).outcome, Outcome::saved);
        changeTime = seconds() - start;
    }

    const unsigned seed = static_cast<unsigned>(time(nullptr));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> moment(0.0, 3.0 * changeTime);
    int recordsLeft = 0;
    constexpr int kKills = 40;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(kill));
        int loaded[2];
        ASSERT_EQ(pipe(loaded), 0);
        const pid_t child = fork();
        if (child == 0) editForever(dir.path, 1000000L * (kill + 1), loaded[1]);
        ASSERT_GT(child, 0);
        close(loaded[1]);
        char byte = 0;
        const bool childLoaded = read(loaded[0], &byte, 1) == 1;
        close(loaded[0]);
        if (childLoaded) napSeconds(moment(random));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the editing child ended by itself: a save failed";
        if (dir.exists("brevinor.commit")) ++recordsLeft;

        // The next run finishes what was committed; then every change on disk is in the history
        // once, in order: each line's "before" is the previous line's "after".
        CrewManager next(dir.path + "/crew.txt", dir.path + "/cert.txt");
        ASSERT_TRUE(next.load());
        ASSERT_FALSE(dir.exists("brevinor.commit"));
        const std::string journal = dir.exists("journal.txt") ? dir.read("journal.txt") : "";
        ASSERT_TRUE(journal.empty() || journal.back() == '\n') << "a torn journal line";
        std::string last = initial;
        size_t start = 0;
        while (start < journal.size()) {
            const size_t end = journal.find('\n', start);
            const std::vector<std::string> fields = tabFields(journal.substr(start, end - start));
            start = end + 1;
            ASSERT_EQ(fields.size(), 16u);
            ASSERT_EQ(fields[2], "修改船员");
            ASSERT_EQ(joined(fields, 4, 6), last)
                << "a change missing from or doubled in the history";
            last = joined(fields, 10, 6);
        }
        EXPECT_EQ(dir.read("crew.txt").substr(0, last.size() + 1), last + "\n");
    }
    std::printf("one change %.3f s; %d kills, a commit record left by %d of them\n", changeTime,
                kKills, recordsLeft);
    EXPECT_GT(recordsLeft, 0);
}

namespace {

constexpr int kImportCrews = 2000;
constexpr int kImportCerts = 20000;

// The certificates of an import of a spreadsheet's rows, as the import makes them: a run of
// each crew member's certificates.
Additions importedCerts() {
    Additions additions;
    Date issue;
    Date expiry;
    Date::parse("2020-01-01", issue);
    Date::parse("2030-01-01", expiry);
    for (int i = 0; i < kImportCerts; ++i) {
        const std::string owner = "C" + std::to_string(1 + i * kImportCrews / kImportCerts);
        const int type = i % 3 + 1;
        additions.certs.emplace_back(createCertificate(
            type, "K" + std::to_string(i), owner, "证书" + std::to_string(i), "海事局", issue,
            expiry, type == 2 ? "某医院" : "远洋", type == 3 ? "" : "合格"));
    }
    return additions;
}

// A child that adds those certificates as one change, as an import does. It writes one byte to
// `ready` once the register is read and the records made, so the kill is timed from the save.
[[noreturn]] void importOnce(const std::string& folder, int ready) {
    CrewManager manager(folder + "/crew.txt", folder + "/cert.txt");
    manager.account = "loop";
    if (!manager.load()) _exit(1);
    Additions additions = importedCerts();
    if (write(ready, "x", 1) != 1) _exit(1);
    _exit(manager.apply(additions).outcome == Outcome::saved ? 0 : 2);
}

// The lines of a text, sorted.
std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

TEST(CrashSafety, KilledImportsAreInTheHistoryWholeExactlyWhenTheyAreOnDisk) {
    Workdir dir;
    std::string crew;
    for (int i = 1; i <= kImportCrews; ++i) {
        crew += "C" + std::to_string(i) + "\t乙\t男\t1985-04-12\t水手\t139\n";
    }
    const auto reset = [&] {
        dir.write("crew.txt", crew);
        dir.write("cert.txt", "");
        if (dir.exists("journal.txt")) dir.remove("journal.txt");
    };

    // One import timed here, so the kills spread over its save in any build; its files are
    // what each killed import either reaches or leaves untouched.
    double importTime = 0;
    std::string imported;
    {
        reset();
        CrewManager manager(dir.path + "/crew.txt", dir.path + "/cert.txt");
        manager.account = "loop";
        ASSERT_TRUE(manager.load());
        Additions additions = importedCerts();
        const double start = seconds();
        ASSERT_EQ(manager.apply(additions).outcome, Outcome::saved);
        importTime = seconds() - start;
        imported = dir.read("cert.txt");
        ASSERT_EQ(sortedLines(imported).size(), static_cast<size_t>(kImportCerts));
    }

    const unsigned seed = static_cast<unsigned>(time(nullptr));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> moment(0.0, 1.5 * importTime);
    int recordsLeft = 0;
    int reached = 0;
    constexpr int kKills = 30;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(kill));
        reset();
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) importOnce(dir.path, ready[1]);
        ASSERT_GT(child, 0);
        close(ready[1]);
        char byte = 0;
        const bool childReady = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        if (childReady) napSeconds(moment(random));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "the importing child failed";
        if (dir.exists("brevinor.commit")) ++recordsLeft;

        // The next run finishes what was committed. Then either nothing of the import is on
        // disk or in the history, or all of it is in both: one 新增证书 line for each
        // certificate in cert.txt, ending in its line.
        CrewManager next(dir.path + "/crew.txt", dir.path + "/cert.txt");
        ASSERT_TRUE(next.load());
        ASSERT_FALSE(dir.exists("brevinor.commit"));
        ASSERT_EQ(dir.read("crew.txt"), crew);
        const std::string cert = dir.read("cert.txt");
        const std::string journal = dir.exists("journal.txt") ? dir.read("journal.txt") : "";
        if (cert.empty()) {
            ASSERT_EQ(journal, "") << "history of an import that is not on disk";
            continue;
        }
        ++reached;
        ASSERT_EQ(cert, imported) << "part of an import on disk";
        ASSERT_TRUE(!journal.empty() && journal.back() == '\n') << "a torn journal line";
        std::string tails;
        size_t start = 0;
        while (start < journal.size()) {
            const size_t end = journal.find('\n', start);
            const std::vector<std::string> fields = tabFields(journal.substr(start, end - start));
            start = end + 1;
            ASSERT_GE(fields.size(), 5u);
            ASSERT_EQ(fields[1], "loop");
            ASSERT_EQ(fields[2], "新增证书");
            ASSERT_EQ(fields[3], fields[4]);
            tails += joined(fields, 4, fields.size() - 4) + "\n";
        }
        ASSERT_EQ(sortedLines(tails), sortedLines(imported))
            << "an addition missing from or doubled in the history";
    }
    std::printf("one import %.3f s; %d kills: reached disk %d, a commit record left by %d\n",
                importTime, kKills, reached, recordsLeft);
    EXPECT_GT(recordsLeft, 0);
}
