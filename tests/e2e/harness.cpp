/*
 * Starts a program as a child process in a temporary directory, collects its exit status and
 * output, and offers helpers that build data lines and search text. Workdir::start puts the
 * scripted input in a separate io directory, forks and returns; RunningProgram::wait polls the
 * child, reads the captured files and deletes that directory. Each start therefore needs one wait,
 * made before the Workdir is destroyed, since its destructor removes the directory the child works
 * in. Environment variables choose the program and whether Windows line ends apply to data lines
 * and captured output.
 */
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "auth/password.h"
#include "model/date.h"
#include "platform/files.h"

namespace {

// Binary mode keeps CR LF as it is on disk. A file that cannot be opened reads as empty, so use
// Workdir::exists to tell a missing file from an empty one.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void spit(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string makeTempDir() {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/brevinor-e2e-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "";
}

void removeTree(const std::string& path) {
    // makeTempDir returns an empty string when it fails.
    if (path.empty()) return;
    const std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) return;
}

std::string joinTabs(std::initializer_list<std::string> values) {
    std::string line;
    // A flag, not line.empty(), decides on the tab, so that an empty first value keeps its column:
    // {"", "x"} gives "\tx".
    bool first = true;
    for (const std::string& value : values) {
        if (!first) line += '\t';
        line += value;
        first = false;
    }
    return line + dataLineEnd();
}

std::string withLfLineEnds(const std::string& crlf) {
    std::string lf;
    for (size_t i = 0; i < crlf.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\r\nb" becomes "a\r\nb", and a lone CR
        // stays.
        if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') continue;
        lf += crlf[i];
    }
    return lf;
}

}  // namespace

std::function<void()> fileSizeLimit(long bytes) {
    return [bytes] {
        // Both the ignored signal and the limit survive exec, so they hold in the started program;
        // a write past the limit then fails with EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
}

// cacheHome is built from path, so path must stay declared before it in the class. The cache
// folder is only named here, not created.
Workdir::Workdir() : path(makeTempDir()), cacheHome(path + ".cache") {}

Workdir::~Workdir() {
    removeTree(path);
    removeTree(cacheHome);
}

void Workdir::write(const std::string& name, const std::string& content) const {
    spit(path + "/" + name, content);
}

std::string Workdir::read(const std::string& name) const { return slurp(path + "/" + name); }

bool Workdir::exists(const std::string& name) const {
    struct stat st;
    // stat follows links, so a dangling link counts as absent.
    return stat((path + "/" + name).c_str(), &st) == 0;
}

void Workdir::remove(const std::string& name) const { unlink((path + "/" + name).c_str()); }

void Workdir::makeDir(const std::string& name) const { mkdir((path + "/" + name).c_str(), 0755); }

std::map<std::string, std::string> Workdir::files() const {
    std::map<std::string, std::string> result;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return result;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == kLockFile) continue;
        struct stat st;
        if (stat((path + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            result[name] = read(name);
        }
    }
    closedir(dir);
    return result;
}

std::string programPath() {
    const char* fromEnv = std::getenv("BREVINOR_EXE");
    // A variable that is set but empty counts as unset.
    return fromEnv && *fromEnv ? fromEnv : BREVINOR_EXE;
}

std::string builtProgram() { return BREVINOR_EXE; }

bool testingWindowsProgram() {
    const char* flag = std::getenv("BREVINOR_WINDOWS");
    return flag && std::string(flag) == "1";
}

std::string dataLineEnd() { return testingWindowsProgram() ? "\r\n" : kLineEnd; }

RunningProgram Workdir::start(const std::string& input, const RunOptions& options) const {
    // Input and output go through files beside the working directory, not inside it.
    RunningProgram running;
    // A new directory for each start keeps the input and output of programs running side by side
    // in one Workdir apart.
    running.io = makeTempDir();
    spit(running.io + "/stdin", input);
    const bool usual = options.program.empty();
    running.usual = usual;
    running.timeoutSeconds = options.timeoutSeconds;
    running.separateErr = options.separateErr;
    const std::string program = usual ? programPath() : options.program;
    const char* wrapper = usual ? std::getenv("BREVINOR_WRAPPER") : nullptr;
    const std::string outPath = running.io + "/stdout";
    const std::string errPath = running.io + "/stderr";

    // From here to exec the child leaves only through _exit, which skips the exit handlers and
    // stdio buffers copied from the test process. Status 126 means the setup failed, 127 that exec
    // did.
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(path.c_str()) != 0) _exit(126);
        const int in = open((running.io + "/stdin").c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Unless asked otherwise, standard error shares the one open file of standard output.
        const int err =
            options.separateErr ? open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : out;
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        // When the two streams share one descriptor, the line above has already closed it.
        if (err != out) close(err);
        setenv("LC_ALL", options.locale.c_str(), 1);
        setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
        // The .exe finds a database password only where a Windows office keeps it, in
        // %APPDATA%\postgresql\pgpass.conf, never through a file the Linux runs are given.
        if (usual && testingWindowsProgram()) unsetenv("PGPASSFILE");
        // Runs after the redirection and the environment are set up, so that limits or a change of
        // user apply to the program and not to opening these files.
        if (options.inChild) options.inChild();
        // With a wrapper the list is wrapper, program, arguments; without one the program comes
        // first. The closing null is how execvp finds the end.
        std::vector<const char*> args;
        if (wrapper && *wrapper) args.push_back(wrapper);
        args.push_back(program.c_str());
        for (const std::string& arg : options.args) args.push_back(arg.c_str());
        args.push_back(nullptr);
        execvp(args[0], const_cast<char* const*>(args.data()));
        _exit(127);
    }
    running.pid = child;
    return running;
}

RunResult RunningProgram::wait() {
    RunResult result;
    int status = 0;
    // <chrono> cannot be compiled to GBK (its micro sign has no GBK form): count naps instead.
    const long naps = timeoutSeconds * 500L;
    for (long i = 0;; ++i) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        // One nap is 2 ms, so 500 make a second and the default 60 seconds allow 30000. Time spent
        // between naps is not counted, so the real limit is somewhat longer.
        if (i > naps) {
            kill(pid, SIGKILL);
            // The killed child must still be reaped; this blocking call also fills in status,
            // which gives 128 + 9 = 137 below.
            waitpid(pid, &status, 0);
            break;
        }
        const struct timespec nap = {0, 2000000};
        nanosleep(&nap, nullptr);
    }
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    result.out = slurp(io + "/stdout");
    if (separateErr) result.err = slurp(io + "/stderr");
    if (usual && testingWindowsProgram()) {
        result.out = withLfLineEnds(result.out);
        result.err = withLfLineEnds(result.err);
    }
    // Only after both outputs are read, as they live in this directory.
    removeTree(io);
    return result;
}

RunResult Workdir::run(const std::string& input, const RunOptions& options) const {
    return start(input, options).wait();
}

std::string dayFromToday(int offset) {
    // The offset is added to a day count, so it may be negative or cross the end of a month or
    // year.
    return Date::fromDays(Date::today().toDays() + offset).toString();
}

std::string userLine(const std::string& account, const std::string& password, int role) {
    // Tokens of the current round count, as a login leaves them: a token of any other count is
    // replaced at the next login. The usual passwords' tokens are made once, here; others once
    // per test process.
    static std::map<std::string, std::string> tokens = {
        {"adminpw",
         "$pbkdf2-sha256$600000$OpYOzNJu80wwmRsdt8noXQ$LEiuXN0nahEzOukr/xz/"
         "ooc59loRuwE31Sp5qEUZcMo"},
        {"oppw",
         "$pbkdf2-sha256$600000$bNoy6NNyFGzt1T3Rfy9TFA$S5RgZVR4aG7w5q3mOkqh+FTjuylcczF6mbzO+"
         "GEBvgo"},
    };
    // An unseen password gets an empty entry here; the reference lets the next line fill it in
    // place, so later calls reuse the token.
    std::string& token = tokens[password];
    if (token.empty()) token = hashPassword(password);
    return account + "\t" + token + "\t" + std::to_string(role) + dataLineEnd();
}

std::string standardUsers() { return userLine("admin", "adminpw", 1) + userLine("op", "oppw", 2); }

std::string crewLine(const std::string& id, const std::string& name, const std::string& gender,
                     const std::string& birth, const std::string& rank, const std::string& phone) {
    return joinTabs({id, name, gender, birth, rank, phone});
}

std::string certLine(const std::string& certNo, const std::string& crewId, int type,
                     const std::string& name, const std::string& issue, const std::string& expiry,
                     const std::string& issuer, const std::string& extra1,
                     const std::string& extra2) {
    return joinTabs(
        {certNo, crewId, std::to_string(type), name, issue, expiry, issuer, extra1, extra2});
}

std::string after(const std::string& text, const std::string& marker, int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        // Each search resumes one character past the last hit, so overlapping matches count:
        // after("aaab", "aa", 2) finds the second at 1 and returns "b".
        at = text.find(marker, i == 0 ? 0 : at + 1);
        if (at == std::string::npos) return std::string();
    }
    return text.substr(at + marker.size());
}

std::string before(const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    return at == std::string::npos ? text : text.substr(0, at);
}

int countOf(const std::string& text, const std::string& needle) {
    int count = 0;
    // Resumes past the whole match, so overlaps are not counted: "aa" occurs once in "aaab". The
    // needle must not be empty, or the search would never advance.
    for (size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}
