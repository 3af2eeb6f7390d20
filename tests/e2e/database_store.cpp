/*
 * Sets up the store a test runs the program against and looks into it from outside the program.
 * For the database kind, a StoreDir creates a TestDatabase, names it in brevinor.conf and fills it
 * by running the program's own db init and db import. The test's statements take a separate path,
 * a PgConnection opened for each one, so they share no session or transaction with the program.
 * Server address, roles and mode are read from the environment at each call.
 */
#include "database_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "storage/pg_connection.h"

namespace {

std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The test's own connections: the socket, as the superuser.
std::string serverConnection(const std::string& database) {
    return "host=" + fromEnvironment("BREVINOR_TEST_PGHOST") +
           " port=" + std::to_string(testServerPort()) +
           " user=" + fromEnvironment("BREVINOR_TEST_PGUSER") + " dbname=" + database;
}

std::string passwordRole() { return fromEnvironment("BREVINOR_TEST_PGTCPUSER"); }

// Connects to the postgres database because a database can be neither created nor dropped from a
// session inside itself. ASSERT_TRUE needs a void function and, on failure, leaves only this one:
// the caller carries on.
void runOnServer(const std::string& sql) {
    PgConnection admin;
    std::string error;
    ASSERT_TRUE(admin.open(serverConnection("postgres"), error)) << error;
    const PgResult result = admin.run(sql.c_str());
    ASSERT_TRUE(result.ok()) << result.message();
}

}  // namespace

std::string storeName(StoreKind kind) { return kind == StoreKind::files ? "Files" : "Database"; }

std::string testServer() {
    if (testServerByTcp() &&
        (passwordRole().empty() || fromEnvironment("BREVINOR_TEST_PGPASSFILE").empty())) {
        return "";
    }
    return fromEnvironment("BREVINOR_TEST_PGHOST");
}

int testServerPort() {
    const std::string port = fromEnvironment("BREVINOR_TEST_PGPORT");
    return port.empty() ? 5432 : std::atoi(port.c_str());
}

bool testServerByTcp() { return fromEnvironment("BREVINOR_TEST_PGTCP") == "1"; }

TestDatabase::TestDatabase() {
    static int counter = 0;
    // Tests run side by side as separate processes: the process id keeps their names apart.
    name = "brevinor_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    // template0 can be copied in any encoding, whereas template1 demands its own, so UTF8 holds
    // whatever the server's default is.
    std::string create = "CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0";
    if (testServerByTcp()) {
        create += " OWNER " + passwordRole();
        // Every program this test starts from the Linux build finds the password there; the
        // harness takes it away from the .exe.
        setenv("PGPASSFILE", fromEnvironment("BREVINOR_TEST_PGPASSFILE").c_str(), 1);
    }
    runOnServer(create);
}

// FORCE ends sessions still open on the database, which would otherwise make the drop fail.
TestDatabase::~TestDatabase() { runOnServer("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)"); }

std::string TestDatabase::connection() const {
    if (!testServerByTcp()) return serverConnection(name);
    return "host=127.0.0.1 port=" + std::to_string(testServerPort()) + " user=" + passwordRole() +
           " dbname=" + name;
}

// Failures come back as text, so a test expecting "" from an UPDATE also learns that it succeeded.
// Rows "a" and "b" give "a\nb", with no newline at the end.
std::string TestDatabase::query(const std::string& sql) const {
    PgConnection db;
    std::string error;
    if (!db.open(serverConnection(name), error)) return "no connection: " + error;
    const PgResult result = db.run(sql.c_str());
    if (!result.ok()) return "error: " + result.message();
    std::string rows;
    for (int i = 0; i < result.rows(); ++i) {
        if (i > 0) rows += "\n";
        rows += result.value(i, 0);
    }
    return rows;
}

bool anotherBuildUnderTest() { return programPath() != builtProgram(); }

std::string connectionErrorByPrefix(const std::string& out) {
    const std::string prefix = "无法连接数据库：";
    std::string result;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        // Steps past the newline so that a copied line keeps it; a last line without one runs to
        // the end of the output.
        end = end == std::string::npos ? out.size() : end + 1;
        const std::string line = out.substr(start, end - start);
        result += line.starts_with(prefix) ? prefix + "\n" : line;
        start = end;
    }
    return result;
}

RunResult runCommand(const Workdir& dir, const std::vector<std::string>& args) {
    RunOptions options;
    options.args = args;
    options.separateErr = true;
    return dir.run("", options);
}

StoreDir::StoreDir(StoreKind kind, const std::map<std::string, std::string>& files) {
    for (const auto& [name, content] : files) dir.write(name, content);
    if (kind == StoreKind::files) return;
    database = std::make_unique<TestDatabase>();
    // Must precede both commands, which find the database through this file.
    dir.write("brevinor.conf", "# the test server\ndatabase = " + database->connection() + "\n");
    const RunResult init = runCommand(dir, {"db", "init"});
    EXPECT_EQ(init.status, 0) << init.out;
    const RunResult imported = runCommand(dir, {"db", "import"});
    EXPECT_EQ(imported.status, 0) << imported.out;
    for (const auto& [name, content] : files) dir.remove(name);
}
