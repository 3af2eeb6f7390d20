// A system call failed at each step of a save in turn, through the file layer's table of calls:
// the register's paired commit of crew.txt and cert.txt, and the account file. Whatever step
// fails, the next run reads the old register or the new one whole, never a mix, and finds no
// staged file left; the result names the failed step, its file and the system's error.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "auth/auth_manager.h"
#include "auth/password.h"
#include "console/cause_line.h"
#include "model/crew_manager.h"
#include "platform/file_calls.h"
#include "platform/file_failure.h"
#include "storage/file_store.h"
#include "temp_dir.h"

namespace {

// Fails the Nth call of one step with a full disk, for as long as it is in place.
class InjectedFailure {
  public:
    InjectedFailure(const std::string& step, int nth) {
        step_ = step;
        nth_ = nth;
        seen_ = 0;
        saved_ = fileCalls();
        FileCalls& calls = fileCalls();
        calls.create = [](const std::string& path, bool& nameTaken) {
            nameTaken = false;
            return failsNow("create") ? -1 : saved_.create(path, nameTaken);
        };
        calls.write = [](long long handle, const char* data, size_t size) {
            return !failsNow("write") && saved_.write(handle, data, size);
        };
        calls.syncAndClose = [](long long handle, const FileOwnership& ownership, bool release) {
            // The handle is closed whatever fails: the system's call closes it, unsynced.
            if (failsNow("sync")) {
                saved_.syncAndClose(handle, ownership, release);
                setSystemError(systemErrorFor(FileProblem::diskFull));
                return false;
            }
            return saved_.syncAndClose(handle, ownership, release);
        };
        calls.sync = [](long long handle) { return !failsNow("sync") && saved_.sync(handle); };
        calls.rename = [](const std::string& from, const std::string& to) {
            return !failsNow("rename") && saved_.rename(from, to);
        };
        calls.openForAppend = [](const std::string& path, const FileOwnership& created,
                                 bool neverWider, long long& size) {
            return failsNow("append") ? -1 : saved_.openForAppend(path, created, neverWider, size);
        };
    }
    ~InjectedFailure() { fileCalls() = saved_; }
    InjectedFailure(const InjectedFailure&) = delete;
    InjectedFailure& operator=(const InjectedFailure&) = delete;

    // Whether the save got as far as the failed call.
    bool reached() const { return seen_ >= nth_; }

  private:
    static bool failsNow(const char* step) {
        if (step_ != step || ++seen_ != nth_) return false;
        setSystemError(systemErrorFor(FileProblem::diskFull));
        return true;
    }

    static inline std::string step_;
    static inline int nth_ = 0;
    static inline int seen_ = 0;
    static inline FileCalls saved_;
};

const char* const kSteps[] = {"create", "write", "sync", "rename", "append"};

FileStep stepNamed(const std::string& name) {
    if (name == "create") return FileStep::create;
    if (name == "write") return FileStep::write;
    if (name == "sync") return FileStep::sync;
    if (name == "rename") return FileStep::rename;
    return FileStep::append;
}

// Checks what a failed save said: the step that was failed, a file of the save, a full disk.
void expectCause(const ChangeResult& result, const std::string& step,
                 const std::set<std::string>& files) {
    EXPECT_EQ(result.cause.step, stepNamed(step));
    EXPECT_EQ(files.count(result.cause.file), 1u) << result.cause.file;
    EXPECT_EQ(problemOf(result.cause.error), FileProblem::diskFull);
    const std::string line = causeLine(result.cause);
    EXPECT_EQ(line.rfind("  原因：", 0), 0u) << line;
    EXPECT_NE(line.find(" " + result.cause.file + " "), std::string::npos) << line;
    EXPECT_NE(line.find("磁盘已满（" + systemErrorText(result.cause.error) + "）。\n"),
              std::string::npos)
        << line;
}

size_t linesIn(const std::string& text) {
    size_t count = 0;
    for (char c : text) count += c == '\n';
    return count;
}

// Fails each step of one save in turn, its first call, then its second, until the save no
// longer gets that far. `save` makes the change in a folder as `prepare` left it; `check`
// judges the result and what the next run reads there afterwards.
void failEachStep(
    const std::function<void(const TempDir&)>& prepare,
    const std::function<ChangeResult(const TempDir&)>& save,
    const std::function<void(const TempDir&, const ChangeResult&, const std::string&)>& check) {
    for (const std::string step : kSteps) {
        int failures = 0;
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(step + " " + std::to_string(nth));
            TempDir dir;
            prepare(dir);
            ChangeResult result;
            {
                InjectedFailure failure(step, nth);
                result = save(dir);
                if (!failure.reached()) break;
            }
            ++failures;
            check(dir, result, step);
        }
        EXPECT_GT(failures, 0) << "no " << step << " in the save";
    }
}

// What a failed step said and left: before the point of no return the old files stay, byte for
// byte, and nothing staged is left; after it the save stands, and the lines it could not append
// wait for the next run.
void expectFailure(const TempDir& dir, const ChangeResult& result, const std::string& step,
                   const std::set<std::string>& dataFiles,
                   const std::vector<std::pair<std::string, std::string>>& old,
                   const std::set<std::string>& namesBefore) {
    ASSERT_TRUE(result.outcome == Outcome::saved || result.outcome == Outcome::saveFailed);
    if (result.outcome == Outcome::saveFailed) {
        std::set<std::string> files = dataFiles;
        files.insert("brevinor.commit");
        expectCause(result, step, files);
        for (const auto& [name, content] : old) EXPECT_EQ(dir.read(name), content) << name;
        EXPECT_EQ(dir.names(), namesBefore) << "a staged file is left";
    } else if (result.journalFailed) {
        expectCause(result, step, {"journal.txt"});
    } else {
        // A rename after the record was in place: the next run finishes the save.
        EXPECT_EQ(step, "rename");
        EXPECT_FALSE(result.cause.happened());
    }
}

}  // namespace

TEST(SaveFailure, EachStepOfTheRegistersSaveLeavesOneWholeRegisterAndSaysWhy) {
    const std::string crew =
        "C1\t张伟\t男\t1985-04-12\t船长\t138\nC2\t李四\t女\t1990-01-01\t水手\t139\n";
    const std::string cert =
        "K1\tC1\t2\t健康证\t2020-01-01\t2030-01-01\t局\t医院\t合格\n"
        "K2\tC2\t2\t健康证\t2020-01-01\t2030-01-01\t局\t医院\t合格\n";
    std::set<std::string> before;
    const auto prepare = [&](const TempDir& dir) {
        dir.write("crew.txt", crew);
        dir.write("cert.txt", cert);
        dir.write("journal.txt", "");
        CrewManager first(dir.file("crew.txt"), dir.file("cert.txt"));
        ASSERT_TRUE(first.load());  // makes the lock file
        before = dir.names();
    };
    // Deleting C1 takes a line from each file: a mix would show as K1 without its owner, or C1
    // without K1.
    const auto save = [](const TempDir& dir) {
        CrewManager manager(dir.file("crew.txt"), dir.file("cert.txt"));
        EXPECT_TRUE(manager.load());
        manager.account = "admin";
        return manager.apply(Change{Change::deleteCrew, "C1", {}});
    };
    // The history a whole save writes, to compare with.
    size_t savedLines = 0;
    {
        TempDir dir;
        prepare(dir);
        ASSERT_EQ(save(dir).outcome, Outcome::saved);
        savedLines = linesIn(dir.read("journal.txt"));
        ASSERT_GT(savedLines, 0u);
    }
    const auto check = [&](const TempDir& dir, const ChangeResult& result,
                           const std::string& step) {
        expectFailure(dir, result, step, {"crew.txt", "cert.txt"},
                      {{"crew.txt", crew}, {"cert.txt", cert}, {"journal.txt", ""}}, before);
        const bool saved = result.outcome == Outcome::saved;
        // The next run finishes what this one left and reads one register whole.
        CrewManager next(dir.file("crew.txt"), dir.file("cert.txt"));
        ASSERT_TRUE(next.load());
        CertPlace place;
        EXPECT_EQ(findCrew(next, "C1") == nullptr, saved);
        EXPECT_EQ(findCert(next, "K1", place), !saved);
        EXPECT_NE(findCrew(next, "C2"), nullptr);
        EXPECT_TRUE(findCert(next, "K2", place));
        // Its history lines once each.
        EXPECT_EQ(linesIn(dir.read("journal.txt")), saved ? savedLines : 0u);
        EXPECT_EQ(dir.names(), before) << "a staged file or record is left";
    };
    failEachStep(prepare, save, check);
}

TEST(SaveFailure, EachStepOfTheAccountsSaveLeavesOneWholeFileAndSaysWhy) {
    const std::string users = "admin\t" + hashPassword("adminpw", 1000) + "\t1\n";
    std::set<std::string> before;
    const auto prepare = [&](const TempDir& dir) {
        dir.write("user.txt", users);
        dir.write("journal.txt", "");
        AuthManager first(dir.file("user.txt"));
        ASSERT_TRUE(first.load());  // makes the lock file
        before = dir.names();
    };
    const auto save = [](const TempDir& dir) {
        AuthManager auth(dir.file("user.txt"));
        EXPECT_TRUE(auth.load());
        return auth.apply({AccountChange::addAccount, "newbie", hashPassword("newpw", 1000), 2});
    };
    const auto check = [&](const TempDir& dir, const ChangeResult& result,
                           const std::string& step) {
        expectFailure(dir, result, step, {"user.txt"}, {{"user.txt", users}, {"journal.txt", ""}},
                      before);
        const bool saved = result.outcome == Outcome::saved;
        // The next run finishes what saves left before it reads the accounts.
        finishLeftSaves({dir.file("crew.txt"), dir.file("cert.txt"), dir.file("user.txt")});
        AuthManager next(dir.file("user.txt"));
        ASSERT_TRUE(next.load());
        ASSERT_EQ(next.users.size(), saved ? 2u : 1u);
        EXPECT_EQ(next.users[0].account, "admin");
        if (saved) {
            EXPECT_EQ(next.users[1].account, "newbie");
        }
        EXPECT_EQ(linesIn(dir.read("journal.txt")), saved ? 1u : 0u);
        EXPECT_EQ(dir.names(), before) << "a staged file or record is left";
    };
    failEachStep(prepare, save, check);
}
