// Any bytes typed into a whole session of the real program (the administrator logged in), on
// a small register in a fresh directory. The program is BREVINOR_FUZZ_EXE, best a sanitizer
// build. It must end by itself with status 0 within the time limit, and afterwards the data
// files must load, and saving what was loaded must give the same bytes.
#include <fcntl.h>
#include <ftw.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "auth/auth_manager.h"
#include "auth/password.h"
#include "model/crew_manager.h"
#include "model/date.h"

namespace {

constexpr int kTimeoutSeconds = 20;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A real token of few rounds, which the program verifies as it would any other.
std::string token(const std::string& password) {
    unsigned char salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    unsigned char digest[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, sizeof salt, 1000,
                      EVP_sha256(), sizeof digest, digest);
    return "$pbkdf2-sha256$1000$" + base64Encode(salt, sizeof salt) + "$" +
           base64Encode(digest, sizeof digest);
}

std::string day(int offset) { return Date::fromDays(Date::today().toDays() + offset).toString(); }

void writeRegister(const std::string& dir) {
    writeFile(dir + "/user.txt",
              "admin\t" + token("adminpw") + "\t1\nop\t" + token("oppw") + "\t2\n");
    writeFile(dir + "/crew.txt",
              "D001\t林海生\t男\t1980-03-14\t船长\t13800000001\n"
              "D002\t周明远\t男\t1986-07-22\t大副\t13800000002\n"
              "D003\t陈晓燕\t女\t1992-11-05\t二副\t\n");
    // clang-format off
    writeFile(dir + "/cert.txt",
              "DC-001\tD001\t1\t船长适任证书\t" + day(-1800) + "\t" + day(400) +
                  "\t海事局\t船长\t远洋\n"
                  "DH-001\tD001\t2\t健康证\t" + day(-700) + "\t" + day(12) +
                  "\t海事局\t海员医院\t合格\n"
                  "DT-003\tD003\t3\t高级消防培训\t" + day(-1500) + "\t" + day(-20) +
                  "\t培训中心\t高级消防\t\n");
    // clang-format on
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void removeTree(const std::string& dir) {
    nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void fail(const char* what) {
    std::fprintf(stderr, "session fuzz: %s\n", what);
    std::abort();
}

// Runs the program in dir on the input; its exit status, or 128 + signal, or -1 on time-out.
int runProgram(const char* program, const std::string& dir, const std::string& inputPath) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int in = open(inputPath.c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        close(in);
        close(out);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    for (long naps = 0;; ++naps) {
        if (waitpid(child, &status, WNOHANG) == child) break;
        if (naps > kTimeoutSeconds * 1000L) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        const struct timespec nap = {0, 1000000};
        nanosleep(&nap, nullptr);
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const char* program = std::getenv("BREVINOR_FUZZ_EXE");
    if (program == nullptr || *program == '\0') fail("set BREVINOR_FUZZ_EXE to the program");

    // In memory where possible: every save forces its files to disk.
    char inMemory[] = "/dev/shm/brevinor-session-XXXXXX";
    char onDisk[] = "/tmp/brevinor-session-XXXXXX";
    const char* made = mkdtemp(inMemory);
    if (made == nullptr) made = mkdtemp(onDisk);
    if (made == nullptr) fail("no temporary directory");
    const std::string root = made;
    const std::string dir = root + "/work";
    if (mkdir(dir.c_str(), 0700) != 0) fail("no working directory");
    writeRegister(dir);
    const std::string inputPath = root + "/stdin";
    writeFile(inputPath,
              "admin\nadminpw\n" + std::string(reinterpret_cast<const char*>(data), size));

    const int status = runProgram(program, dir, inputPath);
    if (status == -1) fail("the program did not end in time");
    if (status != 0) {
        std::fprintf(stderr, "session fuzz: exit status %d\n", status);
        std::abort();
    }

    {
        CrewManager loaded(dir + "/crew.txt", dir + "/cert.txt");
        const std::string crew = readFile(dir + "/crew.txt");
        const std::string cert = readFile(dir + "/cert.txt");
        if (!loaded.load()) fail("crew.txt does not load");
        if (!loaded.save()) fail("saving the register failed");
        if (readFile(dir + "/crew.txt") != crew) fail("crew.txt changed by a round trip");
        if (readFile(dir + "/cert.txt") != cert) fail("cert.txt changed by a round trip");
    }
    {
        AuthManager accounts(dir + "/user.txt");
        const std::string users = readFile(dir + "/user.txt");
        if (!accounts.load()) fail("user.txt does not load");
        if (!accounts.save()) fail("saving the accounts failed");
        if (readFile(dir + "/user.txt") != users) fail("user.txt changed by a round trip");
    }
    removeTree(root);
    return 0;
}
