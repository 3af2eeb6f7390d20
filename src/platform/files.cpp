// The file layer's logic, the same on every system; file_system.h names the calls it needs
// from each system.
//
// A staged save: StagedFile::open creates target.tmp-<process>-<counter>-<random> new, for
// this run alone; write() appends; finish() forces it to disk, gives it its ownership and
// closes it; commit() renames it over the target and forces the rename to disk. A crash before
// commit leaves the target whole and a temporary file that removeLeftoverTemps takes away
// later; a crash after the rename leaves the new content in place.
//
// A lock: FileLock::lock opens (or makes) the lock file, tries for the lock and checks that the
// name still names the file it locked, every few milliseconds until the time given is up. The
// system lets the lock go when the process ends, however it ends.
//
// An append: appendWhole cuts a killed append's fragment, writes, forces to disk, and cuts
// back to where it began when any of that fails.

#include "platform/files.h"

#include <cstdio>
#include <cstdlib>

#include "platform/crypto.h"
#include "platform/file_system.h"

namespace {

constexpr int kLockPollMilliseconds = 5;
constexpr int kTempAttempts = 16;

// A name no other run can hold: this process's id, a counter and random bytes.
std::string tempNameFor(const std::string& target) {
    static unsigned counter = 0;
    unsigned char random[4] = {};
    if (!randomBytes(random, sizeof random)) {
        const unsigned long long ticks = clockTicks();
        for (int i = 0; i < 4; ++i) random[i] = static_cast<unsigned char>(ticks >> (8 * i));
    }
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%lu-%u-%02x%02x%02x%02x", currentProcessId(),
                  ++counter, random[0], random[1], random[2], random[3]);
    return target + suffix;
}

// Creates a new file of this run's own beside the target; nothing existing is ever opened.
long long createTemp(const std::string& target, std::string& temp) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        temp = tempNameFor(target);
        bool taken = false;
        const long long handle = createExclusive(temp, taken);
        if (handle >= 0 || !taken) return handle;
    }
    return -1;
}

// A test's way to stop a run at one exact step, as a kill would stop it there: when
// BREVINOR_TEST_KILL_AT_APPEND names the last part of a path, the run ends at once, nothing
// flushed or removed, as it is about to open that file to append to it.
void endIfAskedAt(const std::string& path) {
    const char* name = std::getenv("BREVINOR_TEST_KILL_AT_APPEND");
    if (name == nullptr || *name == '\0') return;
    const size_t slash = path.find_last_of(kPathSeparators);
    if (path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, name) == 0) {
        std::_Exit(137);
    }
}

}  // namespace

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of(kPathSeparators);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string entryNameOf(const std::string& path) {
    const size_t slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void StagedWriter::append(const char* data, size_t size) {
    buffer_.append(data, size);
    if (buffer_.size() >= kBlock) flush();
}

bool StagedWriter::flush() {
    if (!buffer_.empty() && !file_.write(buffer_.data(), buffer_.size())) failed_ = true;
    buffer_.clear();
    return !failed_;
}

bool isTempOf(const std::string& temp, const std::string& target) {
    // target.tmp-<process>-<counter>-<eight hex digits>
    const std::string prefix = target + ".tmp-";
    if (temp.size() <= prefix.size() || temp.compare(0, prefix.size(), prefix) != 0) return false;
    int dashes = 0;
    size_t hexDigits = 0;
    for (size_t i = prefix.size(); i < temp.size(); ++i) {
        const char c = temp[i];
        if (c == '-') {
            ++dashes;
            continue;
        }
        const bool digit = c >= '0' && c <= '9';
        const bool hex = digit || (c >= 'a' && c <= 'f');
        if (dashes < 2 ? !digit : !hex) return false;
        if (dashes == 2) ++hexDigits;
    }
    return dashes == 2 && hexDigits == 8;
}

StagedFile::~StagedFile() {
    if (!committed_) discard();
}

bool StagedFile::open(const std::string& target, const FileOwnership& ownership, Target how) {
    ownership_ = ownership;
    failed_ = true;
    target_ = target;
    // A directory, FIFO or device in the target's place is never replaced, and a file the user
    // may not write stays as it is.
    if (how == dataFile && !writableDataFile(target, target_)) return false;
    handle_ = createTemp(target_, temp_);
    if (handle_ < 0) {
        temp_.clear();
        return false;
    }
    failed_ = false;
    return true;
}

bool StagedFile::write(const char* data, size_t size) {
    if (failed_ || handle_ < 0) return false;
    if (!writeAll(handle_, data, size)) failed_ = true;
    return !failed_;
}

bool StagedFile::finish() {
    if (handle_ < 0) return false;
    const bool ok = !failed_ && syncAndClose(handle_, ownership_, releaseContent_);
    if (failed_) closeHandle(handle_);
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
    if (!replaceWith(temp_, target_)) return false;
    committed_ = true;
    return true;
}

void StagedFile::discard() {
    if (handle_ >= 0) {
        closeHandle(handle_);
        handle_ = -1;
    }
    if (!temp_.empty()) removeName(temp_);
    temp_.clear();
}

bool FileLock::lock(const std::string& path, bool exclusive, int waitMilliseconds,
                    const FileOwnership& created) {
    unlock();
    for (int waited = 0;; waited += kLockPollMilliseconds) {
        const long long handle = openLockFile(path, created, exclusive);
        if (handle < 0) return false;
        const LockTry got = tryLock(handle, exclusive);
        // A lock on a file that someone removed or replaced meanwhile excludes no one: the file
        // now at the name is locked afresh.
        if (got == LockTry::taken && namesFile(handle, path)) {
            handle_ = handle;
            path_ = path;
            return true;
        }
        closeHandle(handle);
        if (got == LockTry::impossible || waited >= waitMilliseconds) return false;
        napMilliseconds(kLockPollMilliseconds);
    }
}

bool FileLock::stillHeld() const { return handle_ >= 0 && namesFile(handle_, path_); }

void FileLock::unlock() {
    if (handle_ < 0) return;
    closeHandle(handle_);  // closing lets the lock go
    handle_ = -1;
}

bool appendWhole(const std::string& path, const std::string& text, const FileOwnership& created,
                 bool neverWider, long long writeAt) {
    return appendWhole(
        path, [&](const std::function<void(std::string_view)>& take) { take(text); }, created,
        neverWider, writeAt);
}

bool appendWhole(const std::string& path, const TextPieces& text, const FileOwnership& created,
                 bool neverWider, long long writeAt) {
    endIfAskedAt(path);
    long long size = 0;
    const long long handle = openForAppend(path, created, neverWider, size);
    if (handle < 0) return false;
    const long long start = writeAt >= 0 && writeAt < size ? writeAt : size;
    long long end = start;
    bool ok = seekTo(handle, start);
    // Once a piece fails the rest are passed over.
    text([&](std::string_view piece) {
        ok = ok && writeAll(handle, piece.data(), piece.size());
        end += static_cast<long long>(piece.size());
    });
    ok = ok && syncHandle(handle);
    // Part of a text is no line: the file goes back to where this text began, unless something
    // lay beyond what it was to cover, which stays.
    if (!ok && size <= end && cutAt(handle, start)) syncHandle(handle);
    if (!closeHandle(handle)) ok = false;
    return ok;
}

bool renameFile(const std::string& from, const std::string& to) { return replaceWith(from, to); }

bool removeFile(const std::string& path) { return removeName(path); }

void removeLeftoverTemps(const std::string& target) {
    std::string real;
    if (!resolveTrusted(target, real)) return;
    const std::string folder = directoryOf(real);
    const std::string base = entryNameOf(real);
    for (const std::string& name : entryNames(folder)) {
        if (isTempOf(name, base)) removeName(folder + "/" + name);
    }
}
