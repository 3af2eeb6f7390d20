#pragma once

// A pseudo-terminal that runs the program, for what only a terminal shows: keys typed one by
// one or pasted, the screen's bytes as they come, the terminal's mode.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace terminal_detail {

// Runs the program as a shell with job control runs a job: in a process group of its own in
// the foreground. When the job stops, it writes the terminal's mode as the shell then finds it,
// "[stopped echo=1 icanon=1]", and continues the job in the foreground, as "fg" does.
[[noreturn]] inline void runAsJob(const std::string& program) {
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    for (;;) {
        int status = 0;
        if (waitpid(job, &status, WUNTRACED) < 0) _exit(125);
        if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) _exit(128 + WTERMSIG(status));
        tcsetpgrp(STDIN_FILENO, getpgrp());
        termios t = {};
        tcgetattr(STDIN_FILENO, &t);
        char line[64];
        const int n = snprintf(line, sizeof line, "[stopped echo=%d icanon=%d]",
                               (t.c_lflag & ECHO) != 0, (t.c_lflag & ICANON) != 0);
        if (write(STDOUT_FILENO, line, static_cast<size_t>(n)) != n) _exit(124);
        tcsetpgrp(STDIN_FILENO, job);
        kill(-job, SIGCONT);
    }
}

}  // namespace terminal_detail

class Terminal {
  public:
    // The program runs with LC_ALL as given (a GBK terminal's "C" unless said otherwise) and
    // the arguments after its name.
    explicit Terminal(const Workdir& dir, bool asJob = false, const std::string& locale = "C",
                      const std::vector<std::string>& args = {}) {
        struct winsize size = {40, 100, 0, 0};
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            const struct rlimit noCore = {0, 0};  // SIGQUIT would leave a core file
            setrlimit(RLIMIT_CORE, &noCore);
            if (chdir(dir.path.c_str()) != 0) _exit(126);
            setenv("LC_ALL", locale.c_str(), 1);
            const std::string program = programPath();
            if (asJob) terminal_detail::runAsJob(program);
            std::vector<const char*> argv = {program.c_str()};
            for (const std::string& arg : args) argv.push_back(arg.c_str());
            argv.push_back(nullptr);
            execv(program.c_str(), const_cast<char* const*>(argv.data()));
            _exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    // Everything shown until the text appears (or twenty seconds pass: a sanitizer build on a
    // busy machine is slow).
    std::string readUntil(const std::string& text) {
        for (int i = 0; i < 2000 && seen_.find(text, mark_) == std::string::npos; ++i) {
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                char buffer[4096];
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n <= 0) break;
                seen_.append(buffer, static_cast<size_t>(n));
            }
        }
        const size_t at = seen_.find(text, mark_);
        const size_t end = at == std::string::npos ? seen_.size() : at + text.size();
        std::string shown = seen_.substr(mark_, end - mark_);
        mark_ = end;
        return shown;
    }

    void type(const std::string& keys) {
        // One key at a time, as a person types them.
        for (size_t i = 0; i < keys.size(); ++i) {
            size_t len = 1;
            if (keys[i] == '\x1b') len = keys.size() - i < 3 ? keys.size() - i : 3;
            ASSERT_EQ(write(master_, keys.data() + i, len), static_cast<ssize_t>(len));
            i += len - 1;
            usleep(40000);
        }
    }

    // All keys in one write, as a paste delivers them.
    void paste(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // A paste larger than the terminal's buffers, written while what the program shows is read,
    // as a terminal emulator does; everything shown until the text appears after it (or nothing
    // moved for ten seconds).
    std::string pasteWhileReading(const std::string& keys, const std::string& text) {
        const int flags = fcntl(master_, F_GETFL);
        fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        size_t written = 0;
        for (int idle = 0; idle < 1000;) {
            if (written == keys.size() && seen_.find(text, mark_) != std::string::npos) break;
            const short events = POLLIN | (written < keys.size() ? POLLOUT : 0);
            struct pollfd p = {master_, events, 0};
            ++idle;
            if (poll(&p, 1, 10) <= 0) continue;
            if ((p.revents & POLLIN) != 0) {
                char buffer[65536];
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n <= 0) break;
                seen_.append(buffer, static_cast<size_t>(n));
                idle = 0;
            }
            if ((p.revents & POLLOUT) != 0 && written < keys.size()) {
                const size_t size = std::min<size_t>(4096, keys.size() - written);
                const ssize_t n = write(master_, keys.data() + written, size);
                if (n > 0) {
                    written += static_cast<size_t>(n);
                    idle = 0;
                }
            }
        }
        fcntl(master_, F_SETFL, flags);
        return readUntil(text);
    }

    void signal(int sig) const { kill(pid_, sig); }

    // Waits up to two seconds for the program to read keys one by one (or not).
    bool keysOneByOne(bool wanted) const {
        for (int i = 0; i < 200; ++i) {
            if (((mode().c_lflag & ICANON) == 0) == wanted) return true;
            usleep(10000);
        }
        return false;
    }

    // The program's end (ten seconds at most: one still waiting for keys is killed).
    int wait() {
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < 1000 && (done = waitpid(pid_, &status, WNOHANG)) == 0; ++i) {
            usleep(10000);
        }
        if (done == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        reaped_ = true;
        return status;
    }

    termios mode() const {
        termios t = {};
        tcgetattr(master_, &t);
        return t;
    }

  private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string seen_;
    size_t mark_ = 0;
};
