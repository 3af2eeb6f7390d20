#pragma once

// The program on a pseudo-terminal, as a person at the terminal runs it while other runs and
// other sessions of the database change the register.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "harness.h"

// The program on a pseudo-terminal, answered line by line as its screens come.
class Session {
  public:
    explicit Session(const Workdir& dir) {
        struct winsize size = {40, 100, 0, 0};
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(dir.path.c_str()) != 0) _exit(126);
            setenv("LC_ALL", "C", 1);
            setenv("XDG_CACHE_HOME", dir.cacheHome.c_str(), 1);
            const std::string program = programPath();
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Session() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Everything shown from the last mark until the text appears (or twenty seconds pass).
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
    // One line typed, then what it brought up to the text.
    std::string answer(const std::string& line, const std::string& until) {
        const std::string keys = line + "\r";
        EXPECT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        return readUntil(until);
    }

  private:
    int master_ = -1;
    pid_t pid_ = -1;
    std::string seen_;
    size_t mark_ = 0;
};

inline const char* const kChoice = "请选择：";
inline const char* const kPause = "按回车键";
