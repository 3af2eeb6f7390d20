#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "platform/crypto.h"
#include "platform/files.h"

// File names are GBK bytes, the system's ANSI code page (936): the ANSI functions hand them to
// the file system as they are, the same way the C runtime's fopen does when the files are read.

namespace {

HANDLE asHandle(long long handle) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
}

long long fromHandle(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE
               ? -1
               : static_cast<long long>(reinterpret_cast<intptr_t>(handle));
}

bool writeAll(HANDLE file, const char* p, size_t left) {
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, p, chunk, &written, nullptr) || written == 0) return false;
        p += written;
        left -= written;
    }
    return true;
}

// A name no other run can hold: this process's id, a counter and random bytes.
std::string tempNameFor(const std::string& target) {
    static unsigned counter = 0;
    unsigned char random[4] = {};
    if (!randomBytes(random, sizeof random)) {
        const DWORD ticks = GetTickCount();
        for (int i = 0; i < 4; ++i) random[i] = static_cast<unsigned char>(ticks >> (8 * i));
    }
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%lu-%u-%02x%02x%02x%02x",
                  static_cast<unsigned long>(GetCurrentProcessId()), ++counter, random[0],
                  random[1], random[2], random[3]);
    return target + suffix;
}

bool isDirectory(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// Links on Windows need a privilege that clerks do not have; every name is taken as it is.
bool resolveTrusted(const std::string& path, std::string& resolved) {
    resolved = path;
    return true;
}

// The new file keeps the default security of a file made in that directory; Windows has no
// permission bits to carry over.
FileOwnership ownershipOf(const std::string&) { return {}; }

long long folderGroup(const std::string&) { return -1; }

bool isPlainFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    // Opening for no access at all reads the file's identity without getting in anyone's way.
    const HANDLE file =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return stamp;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
        stamp.exists = true;
        stamp.device = info.dwVolumeSerialNumber;
        stamp.inode =
            (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        stamp.size =
            (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        stamp.modified = static_cast<long long>(
            (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
            info.ftLastWriteTime.dwLowDateTime);
        stamp.changed = static_cast<long long>(
            (static_cast<unsigned long long>(info.ftCreationTime.dwHighDateTime) << 32) |
            info.ftCreationTime.dwLowDateTime);
    }
    CloseHandle(file);
    return stamp;
}

InputFile::~InputFile() {
    if (handle_ >= 0) CloseHandle(asHandle(handle_));
}

OpenResult InputFile::open(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return OpenResult::missing;
        }
        return isDirectory(GetFileAttributesA(path.c_str())) ? OpenResult::notRegular
                                                             : OpenResult::unreadable;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return OpenResult::notRegular;
    }
    handle_ = fromHandle(file);
    return OpenResult::ok;
}

long long InputFile::read(char* buffer, size_t size) {
    if (handle_ < 0) return -1;
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(asHandle(handle_), buffer, chunk, &got, nullptr)) return -1;
    return got;
}

namespace {

// Whether the name still names the open file.
bool namesFile(HANDLE file, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info) || info.nNumberOfLinks == 0) return false;
    const FileStamp named = stampOf(path);
    return named.exists && named.device == info.dwVolumeSerialNumber &&
           named.inode ==
               ((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

}  // namespace

bool FileLock::lock(const std::string& path, bool exclusive, int waitMilliseconds,
                    const FileOwnership&) {
    unlock();
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    for (int waited = 0;; waited += 5) {
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        OVERLAPPED at = {};
        // A lock on a file that someone removed or replaced meanwhile excludes no one.
        if (LockFileEx(file, flags, 0, 1, 0, &at) && namesFile(file, path)) {
            handle_ = fromHandle(file);
            path_ = path;
            return true;
        }
        CloseHandle(file);
        if (waited >= waitMilliseconds) return false;
        Sleep(5);
    }
}

bool FileLock::stillHeld() const { return handle_ >= 0 && namesFile(asHandle(handle_), path_); }

void FileLock::unlock() {
    if (handle_ < 0) return;
    CloseHandle(asHandle(handle_));  // closing lets the lock go
    handle_ = -1;
}

StagedFile::~StagedFile() {
    if (!committed_) discard();
}

bool StagedFile::open(const std::string& target, const FileOwnership& ownership, Target how) {
    target_ = target;
    ownership_ = ownership;
    failed_ = true;
    const DWORD old = GetFileAttributesA(target.c_str());
    // A directory in the target's place cannot be replaced, and a read-only data file stays as
    // it is.
    if (how == dataFile && old != INVALID_FILE_ATTRIBUTES &&
        (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return false;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_ = tempNameFor(target);
        const HANDLE file = CreateFileA(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = fromHandle(file);
            failed_ = false;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    temp_.clear();
    return false;
}

bool StagedFile::write(const char* data, size_t size) {
    if (failed_ || handle_ < 0) return false;
    if (!writeAll(asHandle(handle_), data, size)) failed_ = true;
    return !failed_;
}

bool StagedFile::finish() {
    if (handle_ < 0) return false;
    bool ok = !failed_ && FlushFileBuffers(asHandle(handle_)) != 0;
    if (!CloseHandle(asHandle(handle_))) ok = false;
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
    // Write-through: the call returns only once the rename is on disk.
    if (!MoveFileExA(temp_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return false;  // the temporary file stays until the destructor, or keep(), decides
    }
    committed_ = true;
    return true;
}

void StagedFile::discard() {
    if (handle_ >= 0) {
        CloseHandle(asHandle(handle_));
        handle_ = -1;
    }
    if (!temp_.empty()) DeleteFileA(temp_.c_str());
    temp_.clear();
}

bool appendWhole(const std::string& path, const std::string& text, const FileOwnership&, bool,
                 long long cutTo) {
    // A reparse point (a link) is opened as itself and refused, never followed.
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
              (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
              info.nNumberOfLinks == 1;
    LARGE_INTEGER start = {};
    if (ok) ok = GetFileSizeEx(file, &start) != 0;
    if (ok && cutTo >= 0 && start.QuadPart > cutTo) start.QuadPart = cutTo;
    if (ok) {
        ok = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
             writeAll(file, text.data(), text.size()) && FlushFileBuffers(file) != 0;
        // Part of a text is no line: the file goes back to where this append began.
        if (!ok && SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file)) {
            FlushFileBuffers(file);
        }
    }
    if (!CloseHandle(file)) ok = false;
    return ok;
}

bool renameFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

void removeLeftoverTemps(const std::string& target) {
    const std::string folder = directoryOf(target);
    const bool bare = target.find_first_of("/\\") == std::string::npos;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((target + ".tmp-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string path =
            bare ? std::string(found.cFileName) : folder + "\\" + found.cFileName;
        const std::string name = found.cFileName;
        const std::string base = bare ? target : target.substr(folder.size() + 1);
        if (isTempOf(name, base)) DeleteFileA(path.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}
