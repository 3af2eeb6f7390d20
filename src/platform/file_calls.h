#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"

// The system calls of a save whose failure the file layer reports (file_system.h says what
// each does), called through this table so that a test can put its own in their place and fail
// the Nth create, write, sync, rename or append at will. A call that fails leaves the system's
// error set (setSystemError), as the system's own calls do.
struct FileCalls {
    long long (*create)(const std::string& path, bool& nameTaken);
    bool (*write)(long long handle, const char* data, size_t size);
    bool (*syncAndClose)(long long handle, const FileOwnership& ownership, bool releaseContent);
    bool (*sync)(long long handle);
    bool (*rename)(const std::string& from, const std::string& to);
    long long (*openForAppend)(const std::string& path, const FileOwnership& created,
                               bool neverWider, long long& size);
};

// The table in use: the system's own calls, unless a test changed it. In the program, the
// environment variable BREVINOR_TEST_FAIL_AT ("step:N:problem", such as "write:2:diskFull")
// fails the Nth call of one step with that problem's system error; nothing else reads it.
FileCalls& fileCalls();
// The system's own calls.
FileCalls systemFileCalls();
