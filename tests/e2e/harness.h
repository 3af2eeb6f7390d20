#pragma once

// Runs the real program in a fresh temporary directory with scripted input, as a user's
// script would, and hands back what it wrote to the screen and to its files.

#include <functional>
#include <map>
#include <string>
#include <vector>

struct RunResult {
    std::string out;  // everything written to standard output
    std::string err;  // standard error, when RunOptions::separateErr; otherwise it is in out
    int status = -1;  // exit status, or 128 + signal
};

struct RunOptions {
    int timeoutSeconds = 60;
    // Runs in the child just before the program starts (limits, signals).
    std::function<void()> inChild;
    // Another program to run, directly (no wrapper), in place of programPath().
    std::string program;
    // Command-line arguments after the program's name.
    std::vector<std::string> args;
    bool separateErr = false;
    // LC_ALL of the program, which decides the encoding of report file names on POSIX systems.
    std::string locale = "C";
};

// A program started by Workdir::start, still running until wait() hands back its result.
struct RunningProgram {
    RunResult wait();

    int pid = -1;
    std::string io;
    bool usual = true;
    bool separateErr = false;
    int timeoutSeconds = 60;
};

// For RunOptions::inChild: a limit on the size of any file the program writes, with SIGXFSZ
// ignored, so that writing past it fails instead of ending the program (a Windows program run
// under Wine cannot ignore the signal itself).
std::function<void()> fileSizeLimit(long bytes);

// The program's lock file: empty, created by the first run and never removed.
inline const char* kLockFile = "brevinor.lock";

class Workdir {
  public:
    Workdir();
    ~Workdir();
    Workdir(const Workdir&) = delete;
    Workdir& operator=(const Workdir&) = delete;

    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    void remove(const std::string& name) const;
    void makeDir(const std::string& name) const;
    // Every regular file of the directory, by name, but the lock file.
    std::map<std::string, std::string> files() const;

    RunResult run(const std::string& input, const RunOptions& options = {}) const;
    // Starts the program and returns at once, so that several can run side by side.
    RunningProgram start(const std::string& input, const RunOptions& options = {}) const;

    std::string path;
    // The runs' cache folder (XDG_CACHE_HOME), beside the directory: what the program keeps
    // there lasts from one run to the next, as in an account's home, and goes with the test.
    std::string cacheHome;
};

// The program under test: BREVINOR_EXE from the environment, else the one this build made.
// BREVINOR_WRAPPER (e.g. wine) runs it.
std::string programPath();
// The program this build made, whatever the environment names.
std::string builtProgram();
// BREVINOR_WINDOWS=1: the program under test is the Windows build. Its screen output, CR LF
// from the C runtime's text mode, is handed back with LF line ends, and its data files end
// their lines in CR LF (dataLineEnd).
bool testingWindowsProgram();
// BREVINOR_WINDOWS_DATABASE=1 beside it: that Windows build has the database store, with a
// libpq that cannot encrypt connections.
bool windowsProgramHasDatabase();
// The line end of the data files that the program under test writes.
std::string dataLineEnd();

// YYYY-MM-DD of today plus the offset in days.
std::string dayFromToday(int offset);

// An account line of user.txt with a real password token, made cheap for tests.
std::string userLine(const std::string& account, const std::string& password, int role);

// The usual accounts: admin / adminpw (administrator) and op / oppw (operator).
std::string standardUsers();
inline const char* kAdminLogin = "admin\nadminpw\n";
inline const char* kOperatorLogin = "op\noppw\n";

// Data file lines joined by tabs, ended by dataLineEnd().
std::string crewLine(const std::string& id, const std::string& name, const std::string& gender,
                     const std::string& birth, const std::string& rank, const std::string& phone);
std::string certLine(const std::string& certNo, const std::string& crewId, int type,
                     const std::string& name, const std::string& issue, const std::string& expiry,
                     const std::string& issuer, const std::string& extra1,
                     const std::string& extra2);

// The text after the n-th (1-based) occurrence of the marker, or empty when there is none.
std::string after(const std::string& text, const std::string& marker, int n = 1);
// The text before the first occurrence of the marker, or all of it.
std::string before(const std::string& text, const std::string& marker);
int countOf(const std::string& text, const std::string& needle);
