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
//
// Each of these steps that fails notes which it was, for which file, and the system's error
// (file_failure.h); the system calls whose failure a save reports go through fileCalls(), which
// a test may change (file_calls.h).

#include "platform/files.h"

#include <cstdio>
#include <cstdlib>

#include "platform/crypto.h"
#include "platform/file_calls.h"
#include "platform/file_failure.h"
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
        const long long handle = fileCalls().create(temp, taken);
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

// A test's failure at one exact step (BREVINOR_TEST_FAIL_AT, file_calls.h): the Nth call of
// the step fails with the problem's system error; every other call is the system's own.
struct Injection {
    std::string step;
    long long nth = 0;
    long long seen = 0;
    int error = 0;
    FileCalls system;
};

Injection& injection() {
    static Injection chosen;
    return chosen;
}

bool failsNow(const char* step) {
    Injection& chosen = injection();
    if (chosen.step != step || ++chosen.seen != chosen.nth) return false;
    setSystemError(chosen.error);
    return true;
}

FileProblem problemNamed(const std::string& name) {
    const struct {
        const char* name;
        FileProblem problem;
    } names[] = {{"diskFull", FileProblem::diskFull}, {"tooLarge", FileProblem::tooLarge},
                 {"quota", FileProblem::quota},       {"denied", FileProblem::denied},
                 {"readOnly", FileProblem::readOnly}, {"busy", FileProblem::busy},
                 {"missing", FileProblem::missing}};
    for (const auto& known : names) {
        if (name == known.name) return known.problem;
    }
    return FileProblem::other;
}

// The table with the injected failure in place, when the environment asks for one.
FileCalls chosenFileCalls() {
    FileCalls calls = systemFileCalls();
    const char* asked = std::getenv("BREVINOR_TEST_FAIL_AT");
    if (asked == nullptr || *asked == '\0') return calls;
    const std::string text = asked;
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos) return calls;
    Injection& chosen = injection();
    chosen.step = text.substr(0, first);
    chosen.nth = std::atoll(text.substr(first + 1, second - first - 1).c_str());
    chosen.error = systemErrorFor(problemNamed(text.substr(second + 1)));
    chosen.system = calls;
    calls.create = [](const std::string& path, bool& nameTaken) {
        nameTaken = false;
        return failsNow("create") ? -1 : injection().system.create(path, nameTaken);
    };
    calls.write = [](long long handle, const char* data, size_t size) {
        return !failsNow("write") && injection().system.write(handle, data, size);
    };
    calls.syncAndClose = [](long long handle, const FileOwnership& ownership, bool release) {
        if (!failsNow("sync")) return injection().system.syncAndClose(handle, ownership, release);
        const int error = systemError();
        closeHandle(handle);  // closed whatever failed
        setSystemError(error);
        return false;
    };
    calls.sync = [](long long handle) {
        return !failsNow("sync") && injection().system.sync(handle);
    };
    calls.rename = [](const std::string& from, const std::string& to) {
        return !failsNow("rename") && injection().system.rename(from, to);
    };
    calls.openForAppend = [](const std::string& path, const FileOwnership& created, bool neverWider,
                             long long& size) {
        return failsNow("append")
                   ? -1
                   : injection().system.openForAppend(path, created, neverWider, size);
    };
    return calls;
}

}  // namespace

FileCalls systemFileCalls() {
    return {createExclusive, writeAll, syncAndClose, syncHandle, replaceWith, openForAppend};
}

FileCalls& fileCalls() {
    static FileCalls calls = chosenFileCalls();
    return calls;
}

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
    if (how == dataFile && !writableDataFile(target, target_)) {
        noteFileFailure(FileStep::open, target);
        return false;
    }
    handle_ = createTemp(target_, temp_);
    if (handle_ < 0) {
        noteFileFailure(FileStep::create, target_);
        temp_.clear();
        return false;
    }
    failed_ = false;
    return true;
}

bool StagedFile::write(const char* data, size_t size) {
    if (failed_ || handle_ < 0) return false;
    if (!fileCalls().write(handle_, data, size)) {
        noteFileFailure(FileStep::write, target_);
        failed_ = true;
    }
    return !failed_;
}

bool StagedFile::finish() {
    if (handle_ < 0) return false;
    const bool ok = !failed_ && fileCalls().syncAndClose(handle_, ownership_, releaseContent_);
    if (!failed_ && !ok) noteFileFailure(FileStep::sync, target_);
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
    if (!fileCalls().rename(temp_, target_)) {
        noteFileFailure(FileStep::rename, target_);
        return false;
    }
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
        if (handle < 0) {
            noteFileFailure(FileStep::lock, path);
            return false;
        }
        const LockTry got = tryLock(handle, exclusive);
        // A lock on a file that someone removed or replaced meanwhile excludes no one: the file
        // now at the name is locked afresh.
        if (got == LockTry::taken && namesFile(handle, path)) {
            handle_ = handle;
            path_ = path;
            return true;
        }
        closeHandle(handle);
        if (got == LockTry::impossible || waited >= waitMilliseconds) {
            // Another run's lock, held past the time given, or a lock this file cannot carry.
            setSystemError(systemErrorFor(got == LockTry::impossible ? FileProblem::denied
                                                                     : FileProblem::busy));
            noteFileFailure(FileStep::lock, path);
            return false;
        }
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
    const long long handle = fileCalls().openForAppend(path, created, neverWider, size);
    if (handle < 0) {
        noteFileFailure(FileStep::append, path);
        return false;
    }
    const long long start = writeAt >= 0 && writeAt < size ? writeAt : size;
    long long end = start;
    bool ok = seekTo(handle, start);
    if (!ok) noteFileFailure(FileStep::write, path);
    // Once a piece fails the rest are passed over.
    text([&](std::string_view piece) {
        if (ok && !fileCalls().write(handle, piece.data(), piece.size())) {
            noteFileFailure(FileStep::write, path);
            ok = false;
        }
        end += static_cast<long long>(piece.size());
    });
    if (ok && !fileCalls().sync(handle)) {
        noteFileFailure(FileStep::sync, path);
        ok = false;
    }
    // Part of a text is no line: the file goes back to where this text began, unless something
    // lay beyond what it was to cover, which stays.
    if (!ok && size <= end && cutAt(handle, start)) syncHandle(handle);
    if (!closeHandle(handle) && ok) {
        noteFileFailure(FileStep::write, path);
        ok = false;
    }
    return ok;
}

bool renameFile(const std::string& from, const std::string& to) {
    if (fileCalls().rename(from, to)) return true;
    noteFileFailure(FileStep::rename, to);
    return false;
}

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
