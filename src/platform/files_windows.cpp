#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/security_descriptor.h"

// File names are GBK bytes, the system's ANSI code page (936): the ANSI functions hand them to
// the file system as they are, the same way the C runtime's fopen does when the files are read.
//
// Every name is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) and a link is refused, never
// followed: files.h says why.

namespace {

HANDLE asHandle(long long handle) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
}

long long fromHandle(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE
               ? -1
               : static_cast<long long>(reinterpret_cast<intptr_t>(handle));
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isDirectory(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether an open handle is a file on disk, neither a folder nor a link, with at most the
// given number of names (0: any).
bool plainFile(HANDLE file, DWORD maxLinks, BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
               0 &&
           (maxLinks == 0 || info.nNumberOfLinks <= maxLinks);
}

}  // namespace

const char* const kPathSeparators = "/\\";

unsigned long currentProcessId() { return static_cast<unsigned long>(GetCurrentProcessId()); }

unsigned long long clockTicks() { return GetTickCount(); }

void napMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

long long createExclusive(const std::string& path, bool& nameTaken) {
    // No sharing: until it is closed, no other handle to the file can be opened at all.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return fromHandle(file);
}

bool writeAll(long long handle, const char* p, size_t left) {
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(asHandle(handle), p, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        p += written;
        left -= written;
    }
    return true;
}

// The file keeps the security it inherited from its folder: files.h says why.
// The system decides alone what it keeps of a file's content.
bool syncAndClose(long long handle, const FileOwnership&, bool) {
    bool ok = FlushFileBuffers(asHandle(handle)) != 0;
    if (!CloseHandle(asHandle(handle))) ok = false;
    return ok;
}

bool closeHandle(long long handle) { return CloseHandle(asHandle(handle)) != 0; }

bool syncHandle(long long handle) { return FlushFileBuffers(asHandle(handle)) != 0; }

bool seekTo(long long handle, long long offset) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    return SetFilePointerEx(asHandle(handle), at, nullptr, FILE_BEGIN) != 0;
}

bool cutAt(long long handle, long long length) {
    return seekTo(handle, length) && SetEndOfFile(asHandle(handle)) != 0;
}

bool replaceWith(const std::string& from, const std::string& to) {
    // Write-through: the call returns only once the rename is on disk.
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeName(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::vector<std::string> entryNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.emplace_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

bool writableDataFile(const std::string& path, std::string& target) {
    if (!resolveTrusted(path, target)) return false;
    const DWORD old = GetFileAttributesA(target.c_str());
    // A folder in the target's place cannot be replaced, and a read-only data file stays as it
    // is.
    return old == INVALID_FILE_ATTRIBUTES ||
           (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

long long openForAppend(const std::string& path, const FileOwnership&, bool, long long& size) {
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER length = {};
    // A second name would let someone read what is appended, or have it appended to their file.
    if (!plainFile(file, 1, info) || !GetFileSizeEx(file, &length)) {
        CloseHandle(file);
        return -1;
    }
    size = length.QuadPart;
    return fromHandle(file);
}

long long openLockFile(const std::string& path, const FileOwnership&, bool exclusive) {
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                              OPEN_ALWAYS, flags, nullptr);
    // A lock file this run may only read gives shared locks only.
    if (file == INVALID_HANDLE_VALUE && !exclusive && GetLastError() == ERROR_ACCESS_DENIED) {
        file = CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags,
                           nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) return -1;
    BY_HANDLE_FILE_INFORMATION info;
    if (!plainFile(file, 0, info)) {
        CloseHandle(file);
        return -1;
    }
    return fromHandle(file);
}

LockTry tryLock(long long handle, bool exclusive) {
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    OVERLAPPED at = {};
    if (LockFileEx(asHandle(handle), flags, 0, 1, 0, &at)) return LockTry::taken;
    switch (GetLastError()) {
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_HANDLE:
        case ERROR_ACCESS_DENIED:
            return LockTry::impossible;
        default:
            return LockTry::busy;  // another run holds it
    }
}

bool namesFile(long long handle, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(asHandle(handle), &info) || info.nNumberOfLinks == 0) {
        return false;
    }
    const FileStamp named = stampOf(path);
    return named.exists && named.device == info.dwVolumeSerialNumber &&
           named.inode ==
               ((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

bool resolveTrusted(const std::string& path, std::string& resolved) {
    resolved = path;
    return !isLink(GetFileAttributesA(path.c_str()));
}

FileOwnership ownershipOf(const std::string&) { return {}; }

long long folderGroup(const std::string&) { return -1; }

bool isGroupFolder(const std::string&) { return false; }

bool entryExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isPlainFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    // Opening for no access at all reads the file's identity without getting in anyone's way.
    const HANDLE file = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return OpenResult::missing;
        }
        return isDirectory(GetFileAttributesA(path.c_str())) ? OpenResult::notRegular
                                                             : OpenResult::unreadable;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        return OpenResult::notRegular;
    }
    // A link is the one thing refused as unreadable, as an untrusted link is on POSIX.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(file);
        return OpenResult::unreadable;
    }
    handle_ = fromHandle(file);
    return OpenResult::ok;
}

// The file's owner and access list decide, read from the opened file itself, so the file
// checked is the file read.
FileTrust InputFile::openIfTrusted(const std::string& path) {
    switch (open(path)) {
        case OpenResult::ok:
            break;
        case OpenResult::missing:
            return FileTrust::missing;
        case OpenResult::notRegular:
            return FileTrust::notRegular;
        case OpenResult::unreadable:
            return FileTrust::unreadable;
    }
    SecurityDescriptor descriptor;
    const std::string account = runAccountSid();
    FileTrust trust = FileTrust::unreadable;
    if (!account.empty() && descriptorOfOpenFile(handle_, descriptor)) {
        trust = trustOfDescriptor(descriptor, account, folderOwnerSid(path));
    }
    if (trust != FileTrust::trusted) {
        CloseHandle(asHandle(handle_));
        handle_ = -1;
    }
    return trust;
}

long long InputFile::read(char* buffer, size_t size) {
    if (handle_ < 0) return -1;
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(asHandle(handle_), buffer, chunk, &got, nullptr)) return -1;
    return got;
}

bool sameEntryName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

FolderState folderStateOf(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FolderState::missing
                                                                              : FolderState::taken;
    }
    if (!isDirectory(attributes) || isLink(attributes)) return FolderState::taken;
    // Even an empty folder lists "." and "..": a folder that lists nothing could not be read.
    const std::vector<std::string> names = entryNames(path);
    if (names.empty()) return FolderState::taken;
    for (const std::string& name : names) {
        if (name != "." && name != "..") return FolderState::taken;
    }
    return FolderState::empty;
}

bool makeFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }
