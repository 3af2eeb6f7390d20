// Two real runs of the program on one folder, started together again and again with random
// delays: whatever order their loads and saves fall in, every change a run reports as saved is
// on disk, nothing it reports as refused or failed is, and no line is torn or doubled.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "model/crew_manager.h"
#include "model/fields.h"

namespace {

// A register big enough that a save takes a few milliseconds: 300 crew members, 3000
// certificates.
void writeRegister(const Workdir& dir) {
    std::string crew;
    std::string cert;
    for (int i = 1; i <= 300; ++i) {
        const std::string id = "C" + std::to_string(1000 + i);
        crew += crewLine(id, "船员" + std::to_string(i), "男", "1985-04-12", "水手", "139");
        for (int k = 0; k < 10; ++k) {
            cert += certLine(id + "-" + std::to_string(k), id, 3, "培训合格证", "2024-01-01",
                             dayFromToday(100 + k), "海事局", "消防", "");
        }
    }
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crew);
    dir.write("cert.txt", cert);
}

// Each line of a data file and the number of its fields; a torn line has too few.
std::vector<std::vector<std::string>> linesOf(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string_view> fields;
        splitFields(std::string_view(text).substr(start, end - start), fields);
        lines.emplace_back(fields.begin(), fields.end());
        start = end + 1;
    }
    return lines;
}

// Every line whole, every key once; the crew line of a staff number, if there is one.
struct Register {
    std::vector<std::vector<std::string>> crews;
    std::vector<std::vector<std::string>> certs;

    const std::vector<std::string>* crew(const std::string& id) const {
        for (const auto& fields : crews) {
            if (fields[0] == id) return &fields;
        }
        return nullptr;
    }
    bool hasCert(const std::string& certNo) const {
        for (const auto& fields : certs) {
            if (fields[0] == certNo) return true;
        }
        return false;
    }
};

Register checkedRegister(const Workdir& dir) {
    Register r;
    r.crews = linesOf(dir.read("crew.txt"));
    r.certs = linesOf(dir.read("cert.txt"));
    std::set<std::string> keys;
    for (const auto& fields : r.crews) {
        EXPECT_EQ(fields.size(), 6u) << "torn crew line";
        EXPECT_TRUE(keys.insert("crew " + fields[0]).second) << "crew " << fields[0] << " twice";
    }
    for (const auto& fields : r.certs) {
        EXPECT_EQ(fields.size(), 9u) << "torn certificate line";
        EXPECT_TRUE(keys.insert("cert " + fields[0]).second) << "cert " << fields[0] << " twice";
    }
    CrewManager loaded(dir.path + "/crew.txt", dir.path + "/cert.txt");
    EXPECT_TRUE(loaded.load());
    EXPECT_TRUE(loaded.crewRejected.empty() && loaded.certRejected.empty());
    return r;
}

std::string crewAdd(const std::string& id, const std::string& name) {
    return std::string(kAdminLogin) + "1\n3\n" + id + "\n" + name + "\n男\n1990-01-02\n水手\n138\n";
}

// Both inputs run side by side, each after a random delay of up to 20 ms.
std::pair<std::string, std::string> race(const Workdir& dir, const std::string& a,
                                         const std::string& b, std::mt19937& random) {
    std::uniform_int_distribution<long> delay(0, 20000000);
    RunOptions first;
    RunOptions second;
    const long delayA = delay(random);
    const long delayB = delay(random);
    first.inChild = [delayA] {
        const timespec nap = {0, delayA};
        nanosleep(&nap, nullptr);
    };
    second.inChild = [delayB] {
        const timespec nap = {0, delayB};
        nanosleep(&nap, nullptr);
    };
    RunningProgram runA = dir.start(a, first);
    RunningProgram runB = dir.start(b, second);
    const RunResult outA = runA.wait();
    const RunResult outB = runB.wait();
    EXPECT_EQ(outA.status, 0);
    EXPECT_EQ(outB.status, 0);
    return {outA.out, outB.out};
}

bool says(const std::string& out, const std::string& text) {
    return out.find(text) != std::string::npos;
}

const int kRounds = testingWindowsProgram() ? 4 : 15;

class SharedFolderRace : public ::testing::Test {
  protected:
    void SetUp() override {
        seed_ = static_cast<unsigned>(time(nullptr));
        random_.seed(seed_);
    }
    std::string trace(int round) const {
        return "seed " + std::to_string(seed_) + ", round " + std::to_string(round);
    }
    unsigned seed_ = 0;
    std::mt19937 random_;
};

}  // namespace

TEST_F(SharedFolderRace, AddsOfDifferentCrewMembersAreBothKept) {
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(trace(round));
        Workdir dir;
        writeRegister(dir);
        const auto [a, b] = race(dir, crewAdd("N1", "甲"), crewAdd("N2", "乙"), random_);
        EXPECT_TRUE(says(a, "新增成功")) << a;
        EXPECT_TRUE(says(b, "新增成功")) << b;
        const Register r = checkedRegister(dir);
        EXPECT_EQ(r.crews.size(), 302u);
        EXPECT_NE(r.crew("N1"), nullptr);
        EXPECT_NE(r.crew("N2"), nullptr);
    }
}

TEST_F(SharedFolderRace, TheSameStaffNumberIsAddedOnce) {
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(trace(round));
        Workdir dir;
        writeRegister(dir);
        const auto [a, b] = race(dir, crewAdd("N1", "甲"), crewAdd("N1", "乙"), random_);
        const bool aSaved = says(a, "新增成功");
        const bool bSaved = says(b, "新增成功");
        EXPECT_NE(aSaved, bSaved) << a << b;
        EXPECT_TRUE(says(aSaved ? b : a, "该工号已存在！"));
        const Register r = checkedRegister(dir);
        ASSERT_NE(r.crew("N1"), nullptr);
        EXPECT_EQ((*r.crew("N1"))[1], aSaved ? "甲" : "乙");
    }
}

TEST_F(SharedFolderRace, ADeletedCrewMemberNeverComesBack) {
    // One run deletes C1001 and its ten certificates while the other adds a certificate to
    // C1001 or edits C1001's phone.
    const std::string remove = std::string(kAdminLogin) + "1\n5\nC1001\ny\n";
    const std::string addCert = std::string(kAdminLogin) + "2\n2\nC1001\n3\nNEW-1\n\n2024-01-01\n" +
                                dayFromToday(50) + "\n局\n救生\n";
    const std::string editPhone = std::string(kAdminLogin) + "1\n4\nC1001\n\n\n\n\n555\n";
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(trace(round));
        Workdir dir;
        writeRegister(dir);
        const bool adding = round % 2 == 0;
        const auto [a, b] = race(dir, remove, adding ? addCert : editPhone, random_);
        EXPECT_TRUE(says(a, "删除成功")) << a;
        if (adding) {
            EXPECT_TRUE(says(b, "证书添加成功") || says(b, "未找到该船员。")) << b;
        } else {
            EXPECT_TRUE(says(b, "修改已保存") || says(b, "未找到该船员。")) << b;
        }
        const Register r = checkedRegister(dir);
        EXPECT_EQ(r.crew("C1001"), nullptr);
        EXPECT_EQ(r.crews.size(), 299u);
        EXPECT_EQ(r.certs.size(), 2990u);
        EXPECT_FALSE(r.hasCert("NEW-1"));
    }
}

TEST_F(SharedFolderRace, EditsOfDifferentFieldsOfOneRecordAreBothKept) {
    const std::string name = std::string(kAdminLogin) + "1\n4\nC1002\n甲改\n\n\n\n\n";
    const std::string phone = std::string(kAdminLogin) + "1\n4\nC1002\n\n\n\n\n999\n";
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(trace(round));
        Workdir dir;
        writeRegister(dir);
        const auto [a, b] = race(dir, name, phone, random_);
        EXPECT_TRUE(says(a, "修改已保存")) << a;
        EXPECT_TRUE(says(b, "修改已保存")) << b;
        const Register r = checkedRegister(dir);
        ASSERT_NE(r.crew("C1002"), nullptr);
        const std::vector<std::string> expected = {"C1002",      "甲改", "男",
                                                   "1985-04-12", "水手", "999"};
        EXPECT_EQ(*r.crew("C1002"), expected);
    }
}

TEST_F(SharedFolderRace, AccountsCreatedSideBySideAreBothKept) {
    const auto create = [](const std::string& account) {
        return std::string(kAdminLogin) + "6\n1\n" + account + "\n" + account + "-pw\n2\n";
    };
    for (int round = 0; round < kRounds / 3 + 1; ++round) {
        SCOPED_TRACE(trace(round));
        Workdir dir;
        writeRegister(dir);
        const auto [a, b] = race(dir, create("clerk1"), create("clerk2"), random_);
        EXPECT_TRUE(says(a, "账号创建成功")) << a;
        EXPECT_TRUE(says(b, "账号创建成功")) << b;
        const std::string users = dir.read("user.txt");
        EXPECT_EQ(countOf(users, "clerk1\t"), 1);
        EXPECT_EQ(countOf(users, "clerk2\t"), 1);
        EXPECT_EQ(countOf(users, "admin\t"), 1);
        EXPECT_EQ(dir.run("clerk1\nclerk1-pw\n0\n").out.find("登录成功") != std::string::npos,
                  true);
    }
}

namespace {

// Whether a save is under way in the folder: a temporary file or a commit record is there.
// Only the names are read, so that a look takes a moment however slow the build.
bool saving(const Workdir& dir) {
    DIR* folder = opendir(dir.path.c_str());
    if (folder == nullptr) return false;
    bool found = false;
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        found = found || name.find(".tmp-") != std::string::npos || name == "brevinor.commit";
    }
    closedir(folder);
    return found;
}

// Whether the run has ended, leaving its status for its wait() to collect.
bool ended(const RunningProgram& run) {
    siginfo_t info{};
    return waitid(P_PID, run.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == run.pid;
}

}  // namespace

TEST_F(SharedFolderRace, ALockFileRemovedOrReplacedWhileHeldLosesNoSavedChange) {
    // Run A is stopped with a signal at some point of its save; brevinor.lock is removed or
    // replaced, before run B starts or while B is starting and waiting for A's lock; B saves;
    // then A goes on. Whatever point A was stopped at, a change reported as saved is on disk
    // and in the history once, and a failed one is in neither.
    // The stop lands while A stages its files, after its commit record, or after its save; in
    // two rounds of three it comes within a millisecond of the record, where A puts its files
    // in place and writes its history lines.
    std::uniform_int_distribution<long> extra(0, 30000000);
    std::uniform_int_distribution<long> bStarted(0, 500000000);
    int stoppedInSave = 0;
    int stoppedAfterRecord = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(trace(round));
        Workdir dir;
        writeRegister(dir);
        RunningProgram a = dir.start(crewAdd("N1", "甲"));
        const bool nearRecord = round % 3 != 2;
        // A save too quick to be seen ends the watch with the run.
        for (int i = 0;
             i < 100000 && !ended(a) && !(nearRecord ? dir.exists("brevinor.commit") : saving(dir));
             ++i) {
            const timespec nap = {0, 20000};
            nanosleep(&nap, nullptr);
        }
        const timespec late = {0, nearRecord ? extra(random_) / 30 : extra(random_)};
        nanosleep(&late, nullptr);
        kill(a.pid, SIGSTOP);
        if (saving(dir)) ++stoppedInSave;
        if (dir.exists("brevinor.commit")) ++stoppedAfterRecord;
        const bool bWaits = round % 4 >= 2;
        RunningProgram runB;
        if (bWaits) {
            runB = dir.start(crewAdd("N2", "乙"));
            const timespec meanwhile = {0, bStarted(random_)};
            nanosleep(&meanwhile, nullptr);
        }
        const std::string lock = dir.path + "/" + kLockFile;
        if (round % 2 == 0) {
            unlink(lock.c_str());
        } else {
            dir.write("lock.new", "");
            rename((dir.path + "/lock.new").c_str(), lock.c_str());
        }
        if (!bWaits) runB = dir.start(crewAdd("N2", "乙"));
        const RunResult b = runB.wait();
        kill(a.pid, SIGCONT);
        const RunResult outA = a.wait();
        const Register r = checkedRegister(dir);
        const std::string journal = dir.read("journal.txt");
        const std::pair<std::string, const RunResult*> runs[] = {{"N1", &outA}, {"N2", &b}};
        for (const auto& [id, run] : runs) {
            SCOPED_TRACE(id);
            const bool saved = says(run->out, "新增成功");
            EXPECT_TRUE(saved || says(run->out, "保存失败")) << run->out;
            EXPECT_EQ(r.crew(id) != nullptr, saved);
            EXPECT_EQ(countOf(journal, "\t新增船员\t" + id + "\t"), saved ? 1 : 0) << journal;
        }
    }
    std::printf("run A stopped inside its save in %d of %d rounds, after its commit record in %d\n",
                stoppedInSave, kRounds, stoppedAfterRecord);
}
