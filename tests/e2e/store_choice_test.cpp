#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "clerk_program.h"
#include "harness.h"

// brevinor.conf, as every start and every command reads it. Nothing here needs a database
// server: a file that is not a setting, one that someone else could have written, a key the
// connection string may not set and a server that cannot be reached all end the start before
// any data is touched.

namespace {

const std::string kUnreadableConf = "无法读取配置文件 brevinor.conf。\n";

bool buildHasDatabase() {
#ifdef BREVINOR_DATABASE
    return !testingWindowsProgram() || windowsProgramHasDatabase();
#else
    return false;
#endif
}

// The register of a file store that must stay untouched.
void writeFiles(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01"));
    dir.write("cert.txt",
              certLine("T1", "C001", 3, "培训", "2020-01-01", dayFromToday(5), "局", "消防", ""));
}

// The start and every command that reads the register, each with nothing on standard input.
std::vector<RunOptions> everyEntry() {
    std::vector<RunOptions> entries(4);
    entries[1].args = {"due"};
    entries[2].args = {"history"};
    entries[3].args = {"report", "crew"};
    return entries;
}

// A port on the loopback that accepts connections and answers nothing: whether the program
// connected is told by what is waiting there once it has ended.
class Listener {
  public:
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        sockaddr* named = reinterpret_cast<sockaddr*>(&address);
        if (fd_ >= 0 && bind(fd_, named, size) == 0 && listen(fd_, 16) == 0 &&
            getsockname(fd_, named, &size) == 0) {
            port = ntohs(address.sin_port);
        }
    }
    ~Listener() { close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // The connections made since the last call, each closed at once.
    int connections() const {
        int count = 0;
        for (int c; (c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++count) close(c);
        return count;
    }
    // A database line for it; libpq gives up two seconds after connecting to a silent server.
    std::string conf() const {
        return "database = host=127.0.0.1 port=" + std::to_string(port) +
               " dbname=crew connect_timeout=2\n";
    }

    int port = 0;

  private:
    int fd_ = -1;
};

constexpr uid_t kFolderOwner = 1235;  // owns the folder
constexpr uid_t kOtherClerk = 1234;   // may write to the folder, owns nothing else

}  // namespace

TEST(StoreChoice, ConfWithoutDatabaseLineKeepsTheTextFiles) {
    Workdir dir;
    writeFiles(dir);
    RunOptions due;
    due.args = {"due"};
    const RunResult plain = dir.run("", due);
    for (const std::string conf : {"", "# the text files for now\n\n", "  \r\n#database = x\r\n"}) {
        dir.write("brevinor.conf", conf);
        const RunResult r = dir.run("", due);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, plain.out);
    }
}

TEST(StoreChoice, AnyOtherConfIsRefusedAtEveryEntryWithoutFallingBack) {
    Workdir dir;
    writeFiles(dir);
    const auto before = dir.files();
    // The line is named by its number; nothing of it is shown.
    const struct {
        std::string conf;
        int line;
    } cases[] = {
        {"databse = dbname=x\n", 1},
        {"database\n", 1},
        {"database = \n", 1},
        {"database = dbname=a\ndatabase = dbname=b\n", 2},
        {"store = files\n", 1},
        {"# the office's server\r\n\r\ndatabse = password=secret\r\n# more\r\n", 3},
        {"database = dbname=a\n\n#\n\n\n\n\n\n\n\x1B[2J", 10},
        {std::string("# a NUL\n#\n#\0\ndatabase = dbname=a\n", 33) + std::string(100000, '\n'), 3},
        {std::string(100000, '\n') + "x", 100001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conf.substr(0, 60));
        dir.write("brevinor.conf", c.conf);
        for (const RunOptions& entry : everyEntry()) {
            const RunResult r = dir.run(kAdminLogin, entry);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "无法读取配置文件 brevinor.conf：第 " + std::to_string(c.line) +
                                 " 行不是“database = 连接参数”的形式。\n");
        }
    }
    // A brevinor.conf that is no file.
    dir.remove("brevinor.conf");
    dir.makeDir("brevinor.conf");
    const RunResult r = dir.run(kAdminLogin);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "无法使用配置文件 brevinor.conf：它不是普通文件。\n");
    auto after = dir.files();
    EXPECT_EQ(after, before);
}

// Only where the server is and how it is reached may be set: a password, a password file or
// the session's settings (options, which could put another schema's functions first) are
// refused by name, the value never shown, and nothing is connected to.
TEST(StoreChoice, KeysBeyondWhereTheServerIsAreRefusedAndNothingIsConnected) {
    if (!buildHasDatabase()) GTEST_SKIP() << "this build has no database store";
    Listener server;
    ASSERT_NE(server.port, 0);
    const std::string at = "127.0.0.1:" + std::to_string(server.port);
    // Each with a time limit, so that a program that does connect gives up soon.
    const std::string hostPort =
        "host=127.0.0.1 port=" + std::to_string(server.port) + " connect_timeout=2";
    Workdir dir;
    writeFiles(dir);
    const struct {
        std::string connection;
        std::string key;
    } cases[] = {
        {hostPort + " dbname=crew password=Sekr1t", "password"},
        {"postgresql://clerk:Sekr1t@" + at + "/crew?connect_timeout=2", "password"},
        {"postgresql://" + at + "/crew?connect_timeout=2&password=Sekr1t", "password"},
        {hostPort + " dbname=crew options='-c search_path=evil,pg_catalog'", "options"},
        {hostPort + " application_name='x \\' y' options=-csearch_path=evil", "options"},
        {"postgresql://" + at + "/crew?connect_timeout=2&options=-c%20search_path%3Devil",
         "options"},
        {"service=brevinor " + hostPort + " passfile=/tmp/planted", "passfile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connection);
        const std::string refusal = "无法使用配置文件 brevinor.conf：不接受设置 " + c.key + "。\n";
        dir.write("brevinor.conf", "database = " + c.connection + "\n");
        std::vector<RunOptions> entries = everyEntry();
        entries.emplace_back().args = {"db", "init"};
        for (const RunOptions& entry : entries) {
            const RunResult r = dir.run(kAdminLogin, entry);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, refusal);
        }
        EXPECT_EQ(server.connections(), 0);
    }
    // The same server named by keys that may be set is connected to.
    dir.write("brevinor.conf", server.conf());
    EXPECT_TRUE(dir.run(kAdminLogin).out.starts_with("无法连接数据库："));
    EXPECT_EQ(server.connections(), 1);
}

// brevinor.conf says where the clerks' passwords are sent, so it is used only when no one but
// its owner could have written it: a regular file (never a link), the run's own, the folder
// owner's or root's, with no group or other write bit. Otherwise the start ends saying why,
// and the server it names hears nothing.
TEST(StoreChoice, ConfSomeoneElseCouldHaveWrittenIsRefusedAndNothingIsConnected) {
    if (testingWindowsProgram()) GTEST_SKIP() << "POSIX owners, links and modes";
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as other accounts";
    ClerkProgram clerk;
    ASSERT_TRUE(clerk.copied);
    Listener server;
    ASSERT_NE(server.port, 0);
    const std::string writable =
        "无法使用配置文件 brevinor.conf：其他账号可以修改它（请执行 chmod go-w brevinor.conf）。\n";
    const std::string othersOwn = "无法使用配置文件 brevinor.conf：它属于另一个账号。\n";
    const std::string notRegular = "无法使用配置文件 brevinor.conf：它不是普通文件。\n";
    const std::string connects;  // the conf is used: the server is connected to
    enum Kind { file, link, fifo };
    const struct {
        std::string what;
        Kind kind;
        uid_t owner;
        mode_t mode;
        bool asRoot;
        std::string shown;
    } cases[] = {
        {"the clerk's, group-writable", file, kClerk, 0664, false, writable},
        {"the clerk's, world-writable", file, kClerk, 0646, false, writable},
        {"the folder owner's, group-writable", file, kFolderOwner, 0664, false, writable},
        {"root's, group-writable", file, 0, 0664, false, writable},
        {"another clerk's", file, kOtherClerk, 0644, false, othersOwn},
        {"another clerk's, writable too", file, kOtherClerk, 0666, false, othersOwn},
        {"the clerk's, for root", file, kClerk, 0644, true, othersOwn},
        {"root's own, group-writable", file, 0, 0664, true, writable},
        {"a link the clerk made to the clerk's file", link, kClerk, 0644, false, notRegular},
        {"a link root made, for root", link, 0, 0644, true, notRegular},
        {"a FIFO", fifo, kClerk, 0644, false, notRegular},
        {"the clerk's", file, kClerk, 0644, false, connects},
        {"the folder owner's", file, kFolderOwner, 0644, false, connects},
        {"root's", file, 0, 0644, false, connects},
        {"root's own", file, 0, 0600, true, connects},
        {"the folder owner's, for root", file, kFolderOwner, 0640, true, connects},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workdir dir;
        writeFiles(dir);
        ASSERT_EQ(chown(dir.path.c_str(), kFolderOwner, kFolderOwner), 0);
        ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
        const std::string conf = dir.path + "/brevinor.conf";
        const std::string real = dir.path + (c.kind == link ? "/real.conf" : "/brevinor.conf");
        if (c.kind == fifo) {
            ASSERT_EQ(mkfifo(conf.c_str(), 0644), 0);
        } else {
            dir.write(c.kind == link ? "real.conf" : "brevinor.conf", server.conf());
        }
        ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
        ASSERT_EQ(lchown(real.c_str(), c.owner, c.owner), 0);
        if (c.kind == link) {
            ASSERT_EQ(symlink("real.conf", conf.c_str()), 0);
            ASSERT_EQ(lchown(conf.c_str(), c.owner, c.owner), 0);
        }
        std::vector<RunOptions> entries = {c.asRoot ? RunOptions() : clerk.asClerk()};
        // Every entry reads the conf: the refusals are checked at each.
        if (c.shown != connects) {
            for (const RunOptions& more : everyEntry()) {
                entries.push_back(entries.front());
                entries.back().args = more.args;
            }
        }
        for (const RunOptions& entry : entries) {
            const RunResult r = dir.run(kAdminLogin, entry);
            EXPECT_EQ(r.status, 1);
            if (c.shown != connects) {
                EXPECT_EQ(r.out, c.shown);
            } else if (buildHasDatabase()) {
                EXPECT_TRUE(r.out.starts_with("无法连接数据库：")) << r.out;
            } else {
                EXPECT_EQ(r.out, "此版本不支持数据库。\n");
            }
        }
        EXPECT_EQ(server.connections(), c.shown == connects && buildHasDatabase() ? 1 : 0);
    }
}

TEST(StoreChoice, EncryptionAskedOfABuildThatCannotEncryptIsRefusedBeforeConnecting) {
    if (!buildHasDatabase()) GTEST_SKIP() << "this build has no database store";
    // The Windows build's libpq has no TLS; the Linux build's has, and tries the server.
    const bool canEncrypt = !testingWindowsProgram();
    Listener server;
    ASSERT_NE(server.port, 0);
    const std::string hostPort =
        "host=127.0.0.1 port=" + std::to_string(server.port) + " connect_timeout=2";
    const auto environment = [](const char* name, const char* value) {
        return [name, value] { setenv(name, value, 1); };
    };
    const struct {
        std::string what;
        std::string connection;
        std::function<void()> inChild;
        bool asksForTls;
    } cases[] = {
        {"require in the conf", hostPort + " sslmode=require", nullptr, true},
        {"verify-ca in the conf", hostPort + " sslmode=verify-ca", nullptr, true},
        {"verify-full in a URI",
         "postgresql://127.0.0.1:" + std::to_string(server.port) +
             "/crew?sslmode=verify-full&connect_timeout=2",
         nullptr, true},
        {"PGSSLMODE", hostPort, environment("PGSSLMODE", "require"), true},
        {"a service entry", "service=office", environment("PGSERVICEFILE", "pg_service.conf"),
         true},
        {"prefer, which does without", hostPort + " sslmode=prefer", nullptr, false},
        {"disable", hostPort + " sslmode=disable", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workdir dir;
        writeFiles(dir);
        dir.write("brevinor.conf", "database = " + c.connection + "\n");
        // A service file takes one key a line.
        dir.write("pg_service.conf",
                  "[office]\nhost=127.0.0.1\nport=" + std::to_string(server.port) +
                      "\nconnect_timeout=2\nsslmode=verify-full\n");
        for (RunOptions entry : {everyEntry()[0], everyEntry()[2]}) {
            entry.inChild = c.inChild;
            const RunResult r = dir.run(kAdminLogin, entry);
            EXPECT_EQ(r.status, 1);
            if (c.asksForTls && !canEncrypt) {
                EXPECT_EQ(r.out, "此版本不支持加密的数据库连接。\n");
            } else {
                EXPECT_TRUE(r.out.starts_with("无法连接数据库：")) << r.out;
            }
        }
        EXPECT_EQ(server.connections(), c.asksForTls && !canEncrypt ? 0 : 2);
    }
}

TEST(StoreChoice, UnreachableServerNamedByLibpqsFirstLine) {
    Workdir dir;
    writeFiles(dir);
    dir.write("brevinor.conf", "database = host=" + dir.path + "/no-server dbname=crew\n");
    for (const RunOptions& entry : everyEntry()) {
        const RunResult r = dir.run(kAdminLogin, entry);
        EXPECT_EQ(r.status, 1);
        if (!buildHasDatabase()) {
            EXPECT_EQ(r.out, "此版本不支持数据库。\n");
            continue;
        }
        // One line: libpq's first, which names the socket it tried.
        EXPECT_TRUE(r.out.starts_with("无法连接数据库：")) << r.out;
        EXPECT_NE(r.out.find(dir.path + "/no-server/.s.PGSQL.5432"), std::string::npos) << r.out;
        EXPECT_EQ(countOf(r.out, "\n"), 1) << r.out;
    }
}
