// What only a terminal shows: masked passwords, the pause, clearing, and the terminal's mode
// given back whichever way the program ends.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "harness.h"

namespace {

class Terminal {
public:
    explicit Terminal(const Workdir& dir) {
        struct winsize size = {40, 100, 0, 0};
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(dir.path.c_str()) != 0) _exit(126);
            const std::string program = programPath();
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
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

    // Everything shown until the text appears (or five seconds pass).
    std::string readUntil(const std::string& text) {
        for (int i = 0; i < 500 && seen_.find(text, mark_) == std::string::npos; ++i) {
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

    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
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

}  // namespace

TEST(Terminal, PasswordIsMaskedAndThePauseAndClearingShow) {
    Workdir dir;
    dir.write("user.txt", userLine("admin", "a c", 1));
    dir.write("crew.txt", "");
    Terminal term(dir);
    EXPECT_NE(term.readUntil("账号：").find("\x1b[H\x1b[2J"), std::string::npos);
    term.type("admin\r");
    term.readUntil("密码：");
    // a, b, Backspace, space, c, an arrow key, Enter: the password is "a c".
    term.type(std::string("ab\x7f c") + "\x1b[A" + "\r");
    const std::string shown = term.readUntil("！");
    EXPECT_EQ(before(shown, "\r\n"), "**\b \b**");
    EXPECT_NE(shown.find("登录成功，欢迎您，admin（管理员）！"), std::string::npos);

    const std::string menu = term.readUntil("请选择：");
    EXPECT_NE(menu.find("\x1b[H\x1b[2J"), std::string::npos);  // the main menu clears first
    term.type("9\r");
    EXPECT_NE(term.readUntil("按回车键继续...").find("  输入有误，请输入 0-6。\r\n\r\n"),
              std::string::npos);
    term.type("\r");
    term.readUntil("请选择：");
    term.type("0\r");
    EXPECT_NE(term.readUntil("再见！").find("感谢使用"), std::string::npos);
    const int status = term.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const termios after = term.mode();
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_TRUE(after.c_lflag & ICANON);
}

TEST(Terminal, BackspaceOnNothingWritesNothingAndInterruptGivesTheModeBack) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", "");
    Terminal term(dir);
    term.readUntil("账号：");
    term.type("admin\r");
    term.readUntil("密码：");
    term.type("\x7f\x7fx");
    EXPECT_EQ(term.readUntil("*"), "*");  // the two Backspaces showed nothing
    EXPECT_FALSE(term.mode().c_lflag & ECHO);  // keys are read one by one, unechoed
    term.type("\x03");                    // Ctrl-C while the password is read
    const int status = term.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_TRUE(term.mode().c_lflag & ECHO);
    EXPECT_TRUE(term.mode().c_lflag & ICANON);
}
