#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/crypto.h"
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

// The rename itself reaches the disk only when the directory does.
void syncDirectory(const std::string& path) {
    int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Where a save must write: a link is followed to the file it names, so the link stays.
bool resolveTarget(const std::string& target, std::string& resolved) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        resolved = target;
        return true;
    }
    char* real = realpath(target.c_str(), nullptr);
    if (real == nullptr) return false;
    resolved = real;
    std::free(real);
    return true;
}

// A name no other run can hold: this process's id, a counter and random bytes.
std::string tempNameFor(const std::string& target) {
    static unsigned counter = 0;
    unsigned char random[4] = {};
    if (!randomBytes(random, sizeof random)) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        for (int i = 0; i < 4; ++i) random[i] = static_cast<unsigned char>(now.tv_nsec >> (8 * i));
    }
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%02x%02x%02x%02x",
                  static_cast<long>(getpid()), ++counter, random[0], random[1], random[2],
                  random[3]);
    return target + suffix;
}

// Creates a new file of this run's own beside the target; nothing existing is ever opened.
int createTemp(const std::string& target, std::string& temp) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = tempNameFor(target);
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

mode_t processUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string resolveLink(const std::string& path) {
    std::string resolved;
    return resolveTarget(path, resolved) ? resolved : path;
}

bool isPlainFile(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = static_cast<unsigned long long>(st.st_dev);
    stamp.inode = static_cast<unsigned long long>(st.st_ino);
    stamp.size = static_cast<unsigned long long>(st.st_size);
    stamp.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.changed = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return stamp;
}

InputFile::~InputFile() {
    if (handle_ >= 0) close(static_cast<int>(handle_));
}

OpenResult InputFile::open(const std::string& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? OpenResult::missing : OpenResult::unreadable;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return OpenResult::notRegular;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle_ = fd;
    return OpenResult::ok;
}

long long InputFile::read(char* buffer, size_t size) {
    if (handle_ < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool FileLock::lock(const std::string& path, bool exclusive, int waitMilliseconds) {
    unlock();
    // Everyone must be able to take the lock, so the file is open to all; a lock is taken on
    // a file opened for reading only as well.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES) {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    for (int waited = 0;; waited += 5) {
        if (flock(fd, operation) == 0) {
            handle_ = fd;
            return true;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMilliseconds) break;
        const timespec nap = {0, 5000000};
        nanosleep(&nap, nullptr);
    }
    close(fd);
    return false;
}

void FileLock::unlock() {
    if (handle_ < 0) return;
    close(static_cast<int>(handle_));  // closing lets the lock go
    handle_ = -1;
}

StagedFile::~StagedFile() {
    if (!committed_) discard();
}

bool StagedFile::open(const std::string& target, bool privateFile, bool followLink) {
    ignoreFileSizeSignal();
    private_ = privateFile;
    failed_ = true;
    target_ = target;
    if (followLink && !resolveTarget(target, target_)) return false;
    struct stat own;
    if (!followLink && lstat(target.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
        unlink(target.c_str());  // the link itself goes; what it names is never touched
    }
    struct stat old;
    if (stat(target_.c_str(), &old) == 0) {
        // A directory, FIFO or device in the target's place is never replaced, and a file the
        // user may not write stays as it is.
        if (!S_ISREG(old.st_mode) || access(target_.c_str(), W_OK) != 0) return false;
    }
    const int fd = createTemp(target_, temp_);
    if (fd < 0) {
        temp_.clear();
        return false;
    }
    handle_ = fd;
    failed_ = false;
    return true;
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
    const bool replacing = stat(target_.c_str(), &old) == 0;
    if (ok && !private_) {
        const mode_t mode = replacing ? old.st_mode & 07777 : 0666 & ~processUmask();
        ok = fchmod(fd, mode) == 0;
    }
    // A run as root in someone else's folder leaves the file to its owner.
    if (ok && replacing && geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0)) {
        ok = fchown(fd, old.st_uid, old.st_gid) == 0;
    }
    if (close(fd) != 0) ok = false;
    handle_ = -1;
    if (!ok) {
        failed_ = true;
        discard();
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

bool StagedFile::commitNew() {
    if (!finished_ || failed_) return false;
    // A hard link fails when the name exists, whatever is there (file, link, FIFO).
    bool ok = link(temp_.c_str(), target_.c_str()) == 0;
    if (!ok && errno != EEXIST) {
        ok = renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0;
    }
    if (!ok) {
        discard();
        return false;
    }
    unlink(temp_.c_str());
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

bool appendToFile(const std::string& path, const std::string& text) {
    ignoreFileSizeSignal();
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              writeAll(fd, text.data(), text.size()) && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    return ok;
}

bool renameFile(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0) return false;
    syncDirectory(to);
    return true;
}

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

void removeLeftoverTemps(const std::string& target) {
    std::string real;
    if (!resolveTarget(target, real)) return;
    const std::string folder = directoryOf(real);
    const std::string base = real.substr(real.find_last_of('/') + 1);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        if (isTempOf(entry->d_name, base)) unlink((folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
}
