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

// Whether a link, as lstat or fstat saw it at that path, may be followed: it belongs to this
// run's account or to the owner of the folder it lies in.
bool trustedLink(const std::string& path, const struct stat& link) {
    if (link.st_uid == geteuid()) return true;
    struct stat folder;
    return stat(directoryOf(path).c_str(), &folder) == 0 && folder.st_uid == link.st_uid;
}

// The path a link's text names, read relative to the link's folder.
std::string linkTarget(const std::string& link, const char* text) {
    return text[0] == '/' ? std::string(text) : directoryOf(link) + "/" + text;
}

constexpr int kMaxLinks = 8;

// Opens a file, following trusted links only; -1 with errno EACCES at a link no one trusted
// made. Each link is read through a handle on the link itself, so that the link that was
// checked is the link that is followed.
int openTrusted(std::string path, int flags) {
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != ELOOP) return fd;
        const int link = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (link < 0) return -1;
        struct stat st;
        char text[PATH_MAX];
        ssize_t n = -1;
        if (fstat(link, &st) == 0 && S_ISLNK(st.st_mode) && trustedLink(path, st)) {
            n = readlinkat(link, "", text, sizeof text - 1);
        }
        close(link);
        if (n <= 0) {
            errno = EACCES;
            return -1;
        }
        text[n] = '\0';
        path = linkTarget(path, text);
    }
    errno = ELOOP;
    return -1;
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

// Gives a new file its group and bits (and, for a run as root, its owner).
bool applyOwnership(int fd, const FileOwnership& o) {
    if (!o.known) return fchmod(fd, 0666 & ~processUmask()) == 0;
    const bool root = geteuid() == 0;
    const uid_t owner = root && o.owner >= 0 ? static_cast<uid_t>(o.owner) : static_cast<uid_t>(-1);
    const gid_t group = o.group >= 0 ? static_cast<gid_t>(o.group) : static_cast<gid_t>(-1);
    // Only root may give a file away; a group this account is not in stays the system's choice.
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
        fchown(fd, owner, group) != 0 && root) {
        return false;
    }
    return fchmod(fd, static_cast<mode_t>(o.mode & 0777)) == 0;
}

// Whether the name still names the open file, which still has a name.
bool namesFile(int fd, const std::string& path) {
    struct stat open;
    struct stat named;
    return fstat(fd, &open) == 0 && open.st_nlink > 0 && lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

enum class LockTry { taken, busy, impossible };

// Byte 0 as a record lock of the open file description (what a Windows run on a share and an
// NFS client see), then flock on the whole file (what earlier versions took).
LockTry tryLock(int fd, bool exclusive) {
    struct flock range = {};
    range.l_type = exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &range) != 0) {
        if (errno == EAGAIN || errno == EACCES || errno == EINTR) return LockTry::busy;
        // A file opened for reading only cannot carry an exclusive record lock.
        if (errno != EINVAL) return LockTry::impossible;
        // A system without such locks: flock alone, as before.
    }
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return LockTry::taken;
    return errno == EWOULDBLOCK || errno == EINTR ? LockTry::busy : LockTry::impossible;
}

// The lock file, made with the given ownership when missing; read-only where this run may not
// write it.
int openLockFile(const std::string& path, const FileOwnership& created) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0600);
    const bool made = fd >= 0;
    if (!made && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | flags);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    if (made) {
        applyOwnership(fd, created);
    } else if (created.known && st.st_uid == geteuid() &&
               (st.st_mode & created.mode & 0777) != (created.mode & 0777)) {
        // A lock file made under a narrow umask would shut the office's other accounts out.
        fchmod(fd, static_cast<mode_t>((st.st_mode | created.mode) & 0777));
    }
    return fd;
}

}  // namespace

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool resolveTrusted(const std::string& path, std::string& resolved) {
    resolved = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st;
        if (lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        if (!trustedLink(resolved, st)) return false;
        char text[PATH_MAX];
        const ssize_t n = readlink(resolved.c_str(), text, sizeof text - 1);
        if (n <= 0) return false;
        text[n] = '\0';
        resolved = linkTarget(resolved, text);
    }
    return false;
}

FileOwnership ownershipOf(const std::string& path) {
    FileOwnership o;
    std::string resolved;
    struct stat st;
    if (!resolveTrusted(path, resolved) || stat(resolved.c_str(), &st) != 0) return o;
    o.known = true;
    o.mode = st.st_mode & 0777;
    o.owner = st.st_uid;
    o.group = st.st_gid;
    return o;
}

long long folderGroup(const std::string& path) {
    struct stat st;
    return stat(directoryOf(path).c_str(), &st) == 0 ? static_cast<long long>(st.st_gid) : -1;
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
    const int fd = openTrusted(path, O_RDONLY | O_NONBLOCK);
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

bool FileLock::lock(const std::string& path, bool exclusive, int waitMilliseconds,
                    const FileOwnership& created) {
    unlock();
    for (int waited = 0;; waited += 5) {
        const int fd = openLockFile(path, created);
        if (fd < 0) return false;
        const LockTry got = tryLock(fd, exclusive);
        // A lock on a file that someone removed or replaced meanwhile excludes no one: the file
        // now at the name is locked afresh.
        if (got == LockTry::taken && namesFile(fd, path)) {
            handle_ = fd;
            path_ = path;
            return true;
        }
        close(fd);
        if (got == LockTry::impossible || waited >= waitMilliseconds) return false;
        const timespec nap = {0, 5000000};
        nanosleep(&nap, nullptr);
    }
}

bool FileLock::stillHeld() const {
    return handle_ >= 0 && namesFile(static_cast<int>(handle_), path_);
}

void FileLock::unlock() {
    if (handle_ < 0) return;
    close(static_cast<int>(handle_));  // closing lets the lock go
    handle_ = -1;
}

StagedFile::~StagedFile() {
    if (!committed_) discard();
}

bool StagedFile::open(const std::string& target, const FileOwnership& ownership, Target how) {
    ignoreFileSizeSignal();
    ownership_ = ownership;
    failed_ = true;
    target_ = target;
    if (how == dataFile) {
        if (!resolveTrusted(target, target_)) return false;
        struct stat old;
        // A directory, FIFO or device in the target's place is never replaced, and a file the
        // user may not write stays as it is.
        if (stat(target_.c_str(), &old) == 0 &&
            (!S_ISREG(old.st_mode) || access(target_.c_str(), W_OK) != 0)) {
            return false;
        }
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
    bool ok = !failed_ && fsync(fd) == 0 && applyOwnership(fd, ownership_);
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
    // The rename replaces the entry at the name, whatever it is, and never writes through it.
    // On failure the temporary file stays until the destructor, or keep(), decides.
    if (rename(temp_.c_str(), target_.c_str()) != 0) return false;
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

bool appendWhole(const std::string& path, const std::string& text, const FileOwnership& created,
                 bool neverWider, long long cutTo) {
    ignoreFileSizeSignal();
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
    const bool made = fd >= 0;
    if (!made && errno == EEXIST) fd = ::open(path.c_str(), flags);
    if (fd < 0) return false;
    struct stat st;
    // A second name would let someone read what is appended, or have it appended to their file.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
    if (ok && made) {
        ok = applyOwnership(fd, created);
    } else if (ok && neverWider && created.known && (st.st_mode & 0777 & ~created.mode) != 0) {
        ok = fchmod(fd, static_cast<mode_t>(st.st_mode & created.mode & 0777)) == 0;
    }
    off_t start = ok ? st.st_size : 0;
    if (ok && cutTo >= 0 && start > cutTo) {
        ok = ftruncate(fd, static_cast<off_t>(cutTo)) == 0;
        start = static_cast<off_t>(cutTo);
    }
    if (ok) {
        ok = lseek(fd, start, SEEK_SET) == start && writeAll(fd, text.data(), text.size()) &&
             fsync(fd) == 0;
        // Part of a text is no line: the file goes back to where this append began.
        if (!ok && ftruncate(fd, start) == 0) fsync(fd);
    }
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
    if (!resolveTrusted(target, real)) return;
    const std::string folder = directoryOf(real);
    const std::string base = real.substr(real.find_last_of('/') + 1);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        if (isTempOf(entry->d_name, base)) unlink((folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
}
