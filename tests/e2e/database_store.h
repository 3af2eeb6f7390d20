#pragma once

// Running the program against either store: the text files of its folder, or a database of
// the throwaway server that tests/pg/with-server.sh starts (BREVINOR_TEST_PGHOST and
// BREVINOR_TEST_PGUSER). Without that server the database's tests skip.

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

enum class StoreKind { files, database };
std::string storeName(StoreKind kind);
inline void PrintTo(StoreKind kind, std::ostream* out) { *out << storeName(kind); }

// The socket folder of the test server, or empty when there is none.
std::string testServer();
#define SKIP_WITHOUT_TEST_SERVER() \
    if (testServer().empty())      \
    GTEST_SKIP() << "no test database server (tests/pg/with-server.sh sets BREVINOR_TEST_PGHOST)"

// A fresh database of the test server, dropped again at the end.
class TestDatabase {
  public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The connection string brevinor.conf names it with.
    std::string connection() const;
    // The first column of every row of a statement of the test's own, joined by newlines.
    std::string query(const std::string& sql) const;

    std::string name;
};

// The program run with arguments and nothing on standard input, standard error apart.
RunResult runCommand(const Workdir& dir, const std::vector<std::string>& args);

// A folder whose register, accounts and history are in the chosen store. For the database the
// files are imported (db init, db import) and then removed, so nothing can come from them.
class StoreDir {
  public:
    StoreDir(StoreKind kind, const std::map<std::string, std::string>& files);
    RunResult run(const std::string& input, const RunOptions& options = {}) const {
        return dir.run(input, options);
    }

    Workdir dir;
    std::unique_ptr<TestDatabase> database;  // for the database store
};
