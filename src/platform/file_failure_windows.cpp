/*
 * Carries failures between GetLastError's codes and FileProblem, and words a code for a message. A
 * code travels as an int and is cast back to DWORD here, so that FileFailure holds it in the same
 * field as an errno. For each problem, systemErrorFor gives a code that problemOf sorts back into
 * that problem.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/file_failure.h"

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which the cross-compiler's headers leave out.
constexpr DWORD kDiskQuotaExceeded = 1295;

}  // namespace

int systemError() { return static_cast<int>(GetLastError()); }

void setSystemError(int error) { SetLastError(static_cast<DWORD>(error)); }

FileProblem problemOf(int error) {
    switch (static_cast<DWORD>(error)) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return FileProblem::diskFull;
        case ERROR_FILE_TOO_LARGE:
            return FileProblem::tooLarge;
        case kDiskQuotaExceeded:
            return FileProblem::quota;
        case ERROR_ACCESS_DENIED:
            return FileProblem::denied;
        case ERROR_WRITE_PROTECT:
            return FileProblem::readOnly;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return FileProblem::busy;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return FileProblem::missing;
        default:
            return FileProblem::other;
    }
}

std::string systemErrorText(int error) {
    // The system's text in its own language and ANSI code page (936, GBK, where clerks work).
    char buffer[512] = {};
    // System texts may hold inserts such as %1; no arguments are passed for them, so they must
    // stay unexpanded. A failed call gives length 0, hence an empty text below.
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    // "Access is denied.\r\n" becomes "Access is denied". Going byte by byte cannot split a GBK
    // character: its second byte is 0x40 or higher, above all four trimmed here.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    // Without a text the number still reaches the reader, 1295 as "error 1295".
    if (text.empty()) text = "error " + std::to_string(error);
    return text;
}

int systemErrorFor(FileProblem problem) {
    switch (problem) {
        case FileProblem::diskFull:
            return static_cast<int>(ERROR_DISK_FULL);
        case FileProblem::tooLarge:
            return static_cast<int>(ERROR_FILE_TOO_LARGE);
        case FileProblem::quota:
            return static_cast<int>(kDiskQuotaExceeded);
        case FileProblem::denied:
            return static_cast<int>(ERROR_ACCESS_DENIED);
        case FileProblem::readOnly:
            return static_cast<int>(ERROR_WRITE_PROTECT);
        case FileProblem::busy:
            return static_cast<int>(ERROR_LOCK_VIOLATION);
        case FileProblem::missing:
            return static_cast<int>(ERROR_FILE_NOT_FOUND);
        case FileProblem::other:
            break;
    }
    return static_cast<int>(ERROR_GEN_FAILURE);
}
