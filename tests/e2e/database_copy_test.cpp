// The account's copy of a database's register: a start-up reads it and the history rows since,
// and shows what the server holds; a copy that is damaged, or that is of another database,
// is read from the server again.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "database_store.h"
#include "harness.h"

namespace {

std::map<std::string, std::string> copyRegister() {
    std::string crew;
    std::string certs;
    for (int i = 0; i < 40; ++i) {
        const std::string id = "C" + std::to_string(100 + i);
        crew += crewLine(id, "船员" + std::to_string(i), i % 2 ? "女" : "男", "1985-04-12", "水手",
                         "139" + std::to_string(i));
        for (int k = 0; k < 3; ++k) {
            certs += certLine(id + "-" + std::to_string(k), id, k + 1, "证书", "2020-01-01",
                              dayFromToday(i * 7 - 60 + k), "局", "甲", "乙");
        }
    }
    return {{"user.txt", standardUsers()},
            {"crew.txt", crew},
            {"cert.txt", certs},
            {"journal.txt",
             "2026-01-02 08:00:00\tadmin\t新增船员\tC100\tC100\t船员0\t男\t"
             "1985-04-12\t水手\t1390\n"}};
}

std::string slurpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spitFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The one copy in a cache folder, or empty.
std::string copyIn(const std::string& cacheHome) {
    const std::string folder = cacheHome + "/brevinor";
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".copy") == 0) {
                found = folder + "/" + name;
            }
        }
        closedir(dir);
    }
    return found;
}

// What a run with this cache folder shows of the register: both exports and the due list.
std::string seenWith(const StoreDir& store, const std::string& cacheHome) {
    std::string seen;
    for (const char* sheet : {"crew", "certs"}) {
        RunOptions options;
        options.args = {"export", sheet, "seen.csv"};
        options.inChild = [cacheHome] { setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1); };
        const RunResult exported = store.run("", options);
        EXPECT_EQ(exported.status, 0) << exported.out;
        seen += store.dir.read("seen.csv");
    }
    RunOptions due;
    due.args = {"due", "90"};
    due.inChild = [cacheHome] { setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1); };
    return seen + store.run("", due).out;
}

// Another account's session at the menu: crew members added, edited and deleted (one with
// certificates), certificates added, edited and deleted.
const char* const kOtherSessions[] = {
    "admin\nadminpw\n1\n3\nC900\n新人\n男\n1990-01-01\n水手\n139\n\n4\nC101\n改名\n\n\n\n555\n\n"
    "5\nC102\ny\n\n0\n0\n",
    "admin\nadminpw\n2\n2\nC103\n3\nNEW-1\n\n2024-01-01\n2040-01-01\n局\n救生\n\n"
    "3\nC104-1\n\n新局\n\n2041-02-03\n\n\n\n4\nC105-2\ny\n\n0\n0\n",
};

class DatabaseCopy : public ::testing::Test {
  protected:
    void SetUp() override { SKIP_WITHOUT_TEST_SERVER(); }
};

TEST_F(DatabaseCopy, AStartUpFromTheCopyAndTheHistorySinceShowsWhatTheServerHolds) {
    StoreDir store(StoreKind::database, copyRegister());
    const std::string before = seenWith(store, store.dir.cacheHome);
    const std::string copy = copyIn(store.dir.cacheHome);
    ASSERT_FALSE(copy.empty()) << "the first start-up writes the account's copy";
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(stat(copy.c_str(), &file), 0);
    ASSERT_EQ(stat((store.dir.cacheHome + "/brevinor").c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    const std::string written = slurpFile(copy);

    // Another account changes the register; this account's copy is now behind.
    const Workdir other;  // its folder is the other account's cache folder
    for (const char* session : kOtherSessions) {
        RunOptions options;
        options.inChild = [&other] { setenv("XDG_CACHE_HOME", other.path.c_str(), 1); };
        const RunResult changed = store.run(session, options);
        ASSERT_EQ(changed.status, 0) << changed.out;
    }

    const Workdir fresh;  // a cache folder without a copy
    const std::string fromServer = seenWith(store, fresh.path);
    // (Whole registers compared: a difference is not printed.)
    EXPECT_TRUE(fromServer != before);
    EXPECT_TRUE(seenWith(store, store.dir.cacheHome) == fromServer);
    // A few rows behind, the copy is brought up to date in memory and kept as it was.
    EXPECT_TRUE(slurpFile(copy) == written);

    // What is changed in SQL behind the program's back is journalled by the database: a run
    // that starts from its copy sees it as one that reads the register from the server does.
    store.database->query("UPDATE brevinor.crew SET name = 'SQL 中的改动' WHERE staff_no = 'C110'");
    const std::string fromCopy = seenWith(store, store.dir.cacheHome);
    EXPECT_NE(fromCopy.find("SQL 中的改动"), std::string::npos);
    EXPECT_TRUE(slurpFile(copy) == written);
    std::remove(copy.c_str());
    EXPECT_TRUE(seenWith(store, store.dir.cacheHome) == fromCopy);
}

TEST_F(DatabaseCopy, ACopyDamagedOrOfAnotherDatabaseIsReadFromTheServerAgain) {
    // The other database went through the same steps, so its copy is up to the same history
    // row, of a register that differs in one name.
    std::map<std::string, std::string> otherFiles = copyRegister();
    const std::string name = "船员7\t";
    otherFiles["crew.txt"].replace(otherFiles["crew.txt"].find(name), name.size(), "别人7\t");
    StoreDir otherStore(StoreKind::database, otherFiles);
    seenWith(otherStore, otherStore.dir.cacheHome);
    const std::string otherCopy = slurpFile(copyIn(otherStore.dir.cacheHome));
    ASSERT_NE(otherCopy.find("别人7"), std::string::npos);

    const struct Damage {
        const char* what;
        std::function<std::string(const std::string&)> damage;
    } damages[] = {
        {"a name changed",
         [](std::string copy) {
             const std::string from = "船员7\t";
             copy.replace(copy.find(from), from.size(), "船贝7\t");
             return copy;
         }},
        {"cut short", [](const std::string& copy) { return copy.substr(0, copy.size() - 9); }},
        {"the other database's", [&](const std::string&) { return otherCopy; }},
        {"another form",
         [](std::string copy) {
             copy[copy.find('\n') - 1] = '9';
             return copy;
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        StoreDir store(StoreKind::database, copyRegister());
        const std::string fromServer = seenWith(store, store.dir.cacheHome);
        const std::string copy = copyIn(store.dir.cacheHome);
        ASSERT_FALSE(copy.empty());
        const std::string written = slurpFile(copy);
        const std::string damaged = damage.damage(written);
        ASSERT_TRUE(damaged != written);
        spitFile(copy, damaged);
        EXPECT_TRUE(seenWith(store, store.dir.cacheHome) == fromServer);
        // The run that found it read the register from the server and wrote the copy anew.
        EXPECT_TRUE(slurpFile(copy) == written);
    }
}

}  // namespace
