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

bool writeAll(int fd, const char* p, size_t left) {
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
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

// The rename itself reaches the disk only when the directory does.
void syncDirectory(const std::string& path) {
    int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

StagedFile::~StagedFile() {
    if (!committed_) discard();
}

bool StagedFile::open(const std::string& target) {
    ignoreFileSizeSignal();
    target_ = target;
    temp_ = target + ".tmp";
    struct stat old;
    if (stat(target.c_str(), &old) == 0 && !S_ISREG(old.st_mode)) {
        failed_ = true;  // a directory or device in the target's place cannot be replaced
        return false;
    }
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    handle_ = fd;
    failed_ = fd < 0;
    return !failed_;
}

bool StagedFile::write(const char* data, size_t size) {
    if (failed_ || handle_ < 0) return false;
    if (!writeAll(static_cast<int>(handle_), data, size)) failed_ = true;
    return !failed_;
}

bool StagedFile::finish() {
    if (handle_ < 0) return false;
    const int fd = static_cast<int>(handle_);
    bool ok = !failed_ && fsync(fd) == 0;
    struct stat old;
    if (ok && stat(target_.c_str(), &old) == 0) ok = fchmod(fd, old.st_mode & 07777) == 0;
    if (close(fd) != 0) ok = false;
    handle_ = -1;
    if (!ok) {
        failed_ = true;
        unlink(temp_.c_str());
    }
    finished_ = ok;
    return ok;
}

bool StagedFile::commit() {
    if (!finished_ || failed_) return false;
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    committed_ = true;
    syncDirectory(target_);
    return true;
}

void StagedFile::discard() {
    if (handle_ >= 0) {
        close(static_cast<int>(handle_));
        handle_ = -1;
    }
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

bool writeNewFile(const std::string& path, const std::string& content) {
    ignoreFileSizeSignal();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, content.data(), content.size());
    if (close(fd) != 0) ok = false;
    if (!ok) unlink(path.c_str());
    return ok;
}
