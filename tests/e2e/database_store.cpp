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

std::string serverConnection(const std::string& database) {
    return "host=" + testServer() + " user=" + fromEnvironment("BREVINOR_TEST_PGUSER") +
           " dbname=" + database;
}

void runOnServer(const std::string& sql) {
    PgConnection admin;
    std::string error;
    ASSERT_TRUE(admin.open(serverConnection("postgres"), error)) << error;
    const PgResult result = admin.run(sql.c_str());
    ASSERT_TRUE(result.ok()) << result.message();
}

}  // namespace

std::string storeName(StoreKind kind) { return kind == StoreKind::files ? "Files" : "Database"; }

std::string testServer() { return fromEnvironment("BREVINOR_TEST_PGHOST"); }

TestDatabase::TestDatabase() {
    static int counter = 0;
    // Tests run side by side as separate processes: the process id keeps their names apart.
    name = "brevinor_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    runOnServer("CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0");
}

TestDatabase::~TestDatabase() { runOnServer("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)"); }

std::string TestDatabase::connection() const { return serverConnection(name); }

std::string TestDatabase::query(const std::string& sql) const {
    PgConnection db;
    std::string error;
    if (!db.open(connection(), error)) return "no connection: " + error;
    const PgResult result = db.run(sql.c_str());
    if (!result.ok()) return "error: " + result.message();
    std::string rows;
    for (int i = 0; i < result.rows(); ++i) {
        if (i > 0) rows += "\n";
        rows += result.value(i, 0);
    }
    return rows;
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
    dir.write("brevinor.conf", "# the test server\ndatabase = " + database->connection() + "\n");
    const RunResult init = runCommand(dir, {"db", "init"});
    EXPECT_EQ(init.status, 0) << init.out;
    const RunResult imported = runCommand(dir, {"db", "import"});
    EXPECT_EQ(imported.status, 0) << imported.out;
    for (const auto& [name, content] : files) dir.remove(name);
}
