#pragma once

// Running the program against either store: the text files of its folder, or a database of
// the throwaway server that tests/pg/with-server.sh starts (BREVINOR_TEST_PGHOST,
// BREVINOR_TEST_PGPORT and BREVINOR_TEST_PGUSER). Without that server the database's tests skip.
//
// BREVINOR_TEST_PGTCP=1 is the TCP mode, as a Windows office connects: brevinor.conf names the
// server by 127.0.0.1 and its port, as the password role BREVINOR_TEST_PGTCPUSER, who owns the
// test's databases, and the password comes from a pgpass file. The Linux build is given the
// server's (PGPASSFILE = BREVINOR_TEST_PGPASSFILE); the .exe under Wine reads only
// %APPDATA%\postgresql\pgpass.conf of its prefix, which scripts/test-windows.sh writes. The
// test's own statements still go through the socket, as the superuser.

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

enum class StoreKind { files, database };
std::string storeName(StoreKind kind);
inline void PrintTo(StoreKind kind, std::ostream* out) { *out << storeName(kind); }

// The socket folder of the test server, or empty when there is none (nor, in the TCP mode,
// a password role to connect as).
std::string testServer();
// The server's port, of its socket and its TCP listener alike.
int testServerPort();
// BREVINOR_TEST_PGTCP=1: the program connects over TCP with a password.
bool testServerByTcp();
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
    // The first column of every row of a statement of the test's own, made as the superuser,
    // joined by newlines.
    std::string query(const std::string& sql) const;

    std::string name;
};

// Whether the program under test is another build than this one's (the .exe under Wine), so
// that the two can be run side by side against one server.
bool anotherBuildUnderTest();
// The output with each line that says the server could not be reached cut after that prefix:
// what follows is libpq's own, whose words differ between its Windows and Linux forms.
std::string connectionErrorByPrefix(const std::string& out);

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
