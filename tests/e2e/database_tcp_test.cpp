// The database reached over TCP with a password, as a Windows office reaches it: the program
// under test beside this build's own program on one server, and the connections refused
// before anything is sent (TLS this build cannot make, a password in brevinor.conf) or that
// find no server.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database_store.h"
#include "harness.h"

namespace {

std::map<std::string, std::string> tcpRegister() {
    return {{"user.txt", standardUsers()},
            {"crew.txt", crewLine("C001", "张伟", "男", "1985-04-12", "船长", "139") +
                             crewLine("C002", "李明", "男", "1990-06-01", "大副", "138")},
            {"cert.txt", certLine("A1", "C001", 3, "培训合格证", "2024-01-01", dayFromToday(10),
                                  "海事局", "消防", "")}};
}

std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A port of the loopback that nothing listens on: bound for a moment to learn a free number,
// then let go without listening.
int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    sockaddr* named = reinterpret_cast<sockaddr*>(&address);
    int port = 0;
    if (fd >= 0 && bind(fd, named, size) == 0 && getsockname(fd, named, &size) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) close(fd);
    return port;
}

// The start and the commands that read the register, with nothing on standard input.
std::vector<RunOptions> everyEntry() {
    std::vector<RunOptions> entries(3);
    entries[1].args = {"due"};
    entries[2].args = {"history"};
    return entries;
}

RunOptions withThisBuild(RunOptions options) {
    options.program = builtProgram();
    return options;
}

// The password file of the .exe's Wine prefix (BREVINOR_TEST_WINE_PGPASS names it), moved
// aside while the object lives.
class WinePasswordFileAway {
  public:
    WinePasswordFileAway() : path_(fromEnvironment("BREVINOR_TEST_WINE_PGPASS")) {
        moved_ = !path_.empty() && std::rename(path_.c_str(), (path_ + ".away").c_str()) == 0;
    }
    ~WinePasswordFileAway() {
        if (moved_) std::rename((path_ + ".away").c_str(), path_.c_str());
    }
    WinePasswordFileAway(const WinePasswordFileAway&) = delete;
    WinePasswordFileAway& operator=(const WinePasswordFileAway&) = delete;
    bool moved() const { return moved_; }

  private:
    std::string path_;
    bool moved_ = false;
};

class DatabaseByTcp : public ::testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_SERVER();
        if (!testServerByTcp()) GTEST_SKIP() << "the TCP mode (BREVINOR_TEST_PGTCP=1)";
    }
};

}  // namespace

// The program under test and this build's program sign in to one database and read it alike;
// a connection string that asks for TLS, or any TLS the environment asks for, is refused by a
// build without it and otherwise leads on to the server, which has no TLS.
TEST_F(DatabaseByTcp, TlsIsRefusedWhereTheBuildHasNone) {
    StoreDir store(StoreKind::database, tcpRegister());
    const std::string login = std::string(kAdminLogin) + "0\n";
    const RunResult plain = store.run(login);
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_NE(plain.out.find("登录成功"), std::string::npos) << plain.out;

    const std::string refusal = "此版本不支持加密的数据库连接。\n";
    for (const char* mode : {"require", "verify-ca", "verify-full"}) {
        SCOPED_TRACE(mode);
        store.dir.write("brevinor.conf",
                        "database = " + store.database->connection() + " sslmode=" + mode + "\n");
        for (const RunOptions& entry : everyEntry()) {
            const RunResult r = store.dir.run(login, entry);
            EXPECT_EQ(r.status, 1);
            if (testingWindowsProgram()) {
                EXPECT_EQ(r.out, refusal);
            } else {
                EXPECT_TRUE(r.out.starts_with("无法连接数据库：")) << r.out;
            }
        }
    }
    // The environment's PGSSLMODE, under a conf that leaves sslmode out.
    store.dir.write("brevinor.conf", "database = " + store.database->connection() + "\n");
    RunOptions fromEnvironment;
    fromEnvironment.inChild = [] { setenv("PGSSLMODE", "require", 1); };
    const RunResult r = store.dir.run(login, fromEnvironment);
    EXPECT_EQ(r.status, 1);
    if (testingWindowsProgram()) {
        EXPECT_EQ(r.out, refusal);
    }
    // Modes that do without TLS connect.
    for (const char* mode : {"disable", "allow", "prefer"}) {
        SCOPED_TRACE(mode);
        store.dir.write("brevinor.conf",
                        "database = " + store.database->connection() + " sslmode=" + mode + "\n");
        EXPECT_EQ(store.run(login).out, plain.out);
    }
}

// The password of the database role is taken from brevinor.conf by no build, not even the
// right one; the .exe has it from %APPDATA%\postgresql\pgpass.conf alone, and without that
// file it is not let in while this build, given its own file, is.
TEST_F(DatabaseByTcp, ThePasswordComesFromThePasswordFileOnly) {
    StoreDir store(StoreKind::database, tcpRegister());
    std::string password;
    {
        std::ifstream in(fromEnvironment("BREVINOR_TEST_PGPASSFILE"));
        std::string line;
        std::getline(in, line);
        password = line.substr(line.rfind(':') + 1);
    }
    ASSERT_FALSE(password.empty());
    const std::string conf = "database = " + store.database->connection() + "\n";
    store.dir.write("brevinor.conf",
                    "database = " + store.database->connection() + " password=" + password + "\n");
    for (const RunOptions& entry : everyEntry()) {
        for (const RunOptions& options : {entry, withThisBuild(entry)}) {
            const RunResult r = store.dir.run(kAdminLogin, options);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "无法使用配置文件 brevinor.conf：不接受设置 password。\n");
        }
    }
    store.dir.write("brevinor.conf", conf);
    RunOptions due;
    due.args = {"due", "30"};
    const RunResult withFile = store.dir.run("", due);
    EXPECT_EQ(withFile.status, 3) << withFile.out;
    if (!testingWindowsProgram()) return;
    WinePasswordFileAway away;
    ASSERT_TRUE(away.moved()) << "BREVINOR_TEST_WINE_PGPASS names no file";
    const RunResult without = store.dir.run("", due);
    EXPECT_EQ(without.status, 1);
    EXPECT_TRUE(without.out.starts_with("无法连接数据库：")) << without.out;
    const RunResult thisBuild = store.dir.run("", withThisBuild(due));
    EXPECT_EQ(thisBuild.status, 3);
    EXPECT_EQ(thisBuild.out, withFile.out);
}

// A server that is not there: every entry ends at once with status 1, and the two builds say
// it alike up to libpq's own words, which differ between its Windows and Linux forms.
TEST_F(DatabaseByTcp, AServerThatIsDownEndsEveryEntry) {
    Workdir dir;
    const int port = closedPort();
    ASSERT_NE(port, 0);
    dir.write("brevinor.conf", "database = host=127.0.0.1 port=" + std::to_string(port) +
                                   " user=" + fromEnvironment("BREVINOR_TEST_PGTCPUSER") +
                                   " dbname=crew connect_timeout=5\n");
    for (const RunOptions& entry : everyEntry()) {
        const RunResult underTest = dir.run(kAdminLogin, entry);
        const RunResult thisBuild = dir.run(kAdminLogin, withThisBuild(entry));
        for (const RunResult& r : {underTest, thisBuild}) {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.out.starts_with("无法连接数据库：")) << r.out;
            EXPECT_TRUE(r.out.ends_with("\n"));
        }
        EXPECT_EQ(connectionErrorByPrefix(underTest.out), connectionErrorByPrefix(thisBuild.out));
    }
    EXPECT_FALSE(dir.exists("user.txt"));
    EXPECT_FALSE(dir.exists("crew.txt"));
}
