#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace {

// A file-size limit must turn into a failed write, not end the program.
void ignoreFileSizeSignal() {
    static const bool done = [] {
        signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)done;
}

bool writeAll(int fd, const std::string& content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void syncDirectory(const std::string& path) {
    int fd = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool stageFile(const std::string& target, const std::string& content, StagedFile& staged) {
    ignoreFileSizeSignal();
    staged.target = target;
    staged.temp = target + ".tmp";
    struct stat old;
    bool hadOld = stat(target.c_str(), &old) == 0;
    if (hadOld && !S_ISREG(old.st_mode)) return false;
    int fd = open(staged.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, content) && fsync(fd) == 0;
    if (ok && hadOld) ok = fchmod(fd, old.st_mode & 07777) == 0;
    if (close(fd) != 0) ok = false;
    if (!ok) unlink(staged.temp.c_str());
    return ok;
}

bool commitStaged(const StagedFile& staged) {
    if (rename(staged.temp.c_str(), staged.target.c_str()) != 0) {
        unlink(staged.temp.c_str());
        return false;
    }
    syncDirectory(staged.target);
    return true;
}

void discardStaged(const StagedFile& staged) { unlink(staged.temp.c_str()); }

bool writeNewFile(const std::string& path, const std::string& content) {
    ignoreFileSizeSignal();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, content);
    if (close(fd) != 0) ok = false;
    if (!ok) unlink(path.c_str());
    return ok;
}
