#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

#include "platform/files.h"

// File names are GBK bytes, the system's ANSI code page (936): the ANSI functions hand them to
// the file system as they are, the same way the C runtime's fopen does when the files are read.

namespace {

HANDLE asHandle(long long handle) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)); }

long long fromHandle(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? -1 : static_cast<long long>(reinterpret_cast<intptr_t>(handle));
}

HANDLE createForWriting(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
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

}  // namespace

StagedFile::~StagedFile() {
    if (!committed_) discard();
}

bool StagedFile::open(const std::string& target) {
    target_ = target;
    temp_ = target + ".tmp";
    const DWORD old = GetFileAttributesA(target.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        failed_ = true;  // a directory in the target's place cannot be replaced
        return false;
    }
    handle_ = fromHandle(createForWriting(temp_));
    failed_ = handle_ < 0;
    return !failed_;
}

bool StagedFile::write(const char* data, size_t size) {
    if (failed_ || handle_ < 0) return false;
    if (!writeAll(asHandle(handle_), data, size)) failed_ = true;
    return !failed_;
}

// The new file keeps the default security of a file made in that directory; Windows has no
// permission bits to carry over.
bool StagedFile::finish() {
    if (handle_ < 0) return false;
    bool ok = !failed_ && FlushFileBuffers(asHandle(handle_)) != 0;
    if (!CloseHandle(asHandle(handle_))) ok = false;
    handle_ = -1;
    if (!ok) {
        failed_ = true;
        DeleteFileA(temp_.c_str());
    }
    finished_ = ok;
    return ok;
}

bool StagedFile::commit() {
    if (!finished_ || failed_) return false;
    // Write-through: the call returns only once the rename is on disk.
    if (!MoveFileExA(temp_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        discard();
        return false;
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

bool writeNewFile(const std::string& path, const std::string& content) {
    const HANDLE file = createForWriting(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = writeAll(file, content.data(), content.size());
    if (!CloseHandle(file)) ok = false;
    if (!ok) DeleteFileA(path.c_str());
    return ok;
}
