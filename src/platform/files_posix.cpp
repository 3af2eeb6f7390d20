#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/file_system.h"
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

int fdOf(long long handle) { return static_cast<int>(handle); }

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

// Byte 0 as a record lock of the open file description (what a Windows run on a share and an
// NFS client see), then flock on the whole file (what earlier versions took).
LockTry tryLockFd(int fd, bool exclusive) {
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

}  // namespace

const char* const kPathSeparators = "/";

unsigned long currentProcessId() { return static_cast<unsigned long>(getpid()); }

unsigned long long clockTicks() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<unsigned long long>(now.tv_nsec);
}

void napMilliseconds(int milliseconds) {
    const timespec nap = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&nap, nullptr);
}

long long createExclusive(const std::string& path, bool& nameTaken) {
    ignoreFileSizeSignal();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    nameTaken = fd < 0 && errno == EEXIST;
    return fd;
}

bool writeAll(long long handle, const char* p, size_t left) {
    while (left > 0) {
        const ssize_t n = ::write(fdOf(handle), p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool syncAndClose(long long handle, const FileOwnership& ownership, bool releaseContent) {
    bool ok = fsync(fdOf(handle)) == 0 && applyOwnership(fdOf(handle), ownership);
    // Only pages already on disk are let go; a hint, so its failure changes nothing.
    if (ok && releaseContent) posix_fadvise(fdOf(handle), 0, 0, POSIX_FADV_DONTNEED);
    if (close(fdOf(handle)) != 0) ok = false;
    return ok;
}

bool closeHandle(long long handle) { return close(fdOf(handle)) == 0; }

bool syncHandle(long long handle) { return fsync(fdOf(handle)) == 0; }

bool seekTo(long long handle, long long offset) {
    return lseek(fdOf(handle), static_cast<off_t>(offset), SEEK_SET) == offset;
}

bool cutAt(long long handle, long long length) {
    return ftruncate(fdOf(handle), static_cast<off_t>(length)) == 0 && seekTo(handle, length);
}

bool replaceWith(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0) return false;
    syncDirectory(to);
    return true;
}

bool removeName(const std::string& path) { return unlink(path.c_str()) == 0; }

std::vector<std::string> entryNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

bool writableDataFile(const std::string& path, std::string& target) {
    if (!resolveTrusted(path, target)) return false;
    struct stat old;
    return stat(target.c_str(), &old) != 0 ||
           (S_ISREG(old.st_mode) && access(target.c_str(), W_OK) == 0);
}

long long openForAppend(const std::string& path, const FileOwnership& created, bool neverWider,
                        long long& size) {
    ignoreFileSizeSignal();
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
    const bool made = fd >= 0;
    if (!made && errno == EEXIST) fd = ::open(path.c_str(), flags);
    if (fd < 0) return -1;
    struct stat st;
    // A second name would let someone read what is appended, or have it appended to their file.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
    if (ok && made) {
        ok = applyOwnership(fd, created);
    } else if (ok && neverWider && created.known && (st.st_mode & 0777 & ~created.mode) != 0) {
        ok = fchmod(fd, static_cast<mode_t>(st.st_mode & created.mode & 0777)) == 0;
    }
    if (!ok) {
        close(fd);
        return -1;
    }
    size = static_cast<long long>(st.st_size);
    return fd;
}

long long openLockFile(const std::string& path, const FileOwnership& created, bool) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0600);
    const bool made = fd >= 0;
    if (!made && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | flags);
    // Read-only, a file carries shared locks only: tryLock finds an exclusive one impossible.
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

LockTry tryLock(long long handle, bool exclusive) { return tryLockFd(fdOf(handle), exclusive); }

bool namesFile(long long handle, const std::string& path) {
    struct stat open;
    struct stat named;
    return fstat(fdOf(handle), &open) == 0 && open.st_nlink > 0 &&
           lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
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

bool isGroupFolder(const std::string& path) {
    struct stat st;
    return stat(directoryOf(path).c_str(), &st) == 0 && (st.st_mode & S_ISGID) != 0;
}

bool entryExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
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

FileTrust InputFile::openIfTrusted(const std::string& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return FileTrust::missing;
        struct stat named;
        // A link (ELOOP), or a socket or device that cannot be opened.
        if (lstat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
            return FileTrust::notRegular;
        }
        return FileTrust::unreadable;
    }
    struct stat st;
    struct stat folder;
    FileTrust trust = FileTrust::trusted;
    if (fstat(fd, &st) != 0) {
        trust = FileTrust::unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        trust = FileTrust::notRegular;
    } else if (st.st_uid != geteuid() && st.st_uid != 0 &&
               !(stat(directoryOf(path).c_str(), &folder) == 0 && folder.st_uid == st.st_uid)) {
        trust = FileTrust::othersOwn;
    } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        trust = FileTrust::othersMayWrite;
    }
    if (trust != FileTrust::trusted) {
        close(fd);
        return trust;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle_ = fd;
    return FileTrust::trusted;
}

long long InputFile::read(char* buffer, size_t size) {
    if (handle_ < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool sameEntryName(const std::string& a, const std::string& b) { return a == b; }

FolderState folderStateOf(const std::string& path) {
    std::string real;
    if (!resolveTrusted(path, real)) return FolderState::taken;
    struct stat st;
    if (lstat(real.c_str(), &st) != 0) {
        return errno == ENOENT && real == path ? FolderState::missing : FolderState::taken;
    }
    if (!S_ISDIR(st.st_mode)) return FolderState::taken;
    DIR* dir = opendir(real.c_str());
    if (dir == nullptr) return FolderState::taken;
    FolderState state = FolderState::empty;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            state = FolderState::taken;
            break;
        }
    }
    closedir(dir);
    return state;
}

bool makeFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }
