/*
 * Carries the file layer's failures between errno and FileProblem in both directions: problemOf
 * sorts a code that was noted, systemErrorFor picks the code that an injected failure or a refused
 * lock leaves through setSystemError.
 */
#include <cerrno>
#include <cstring>

#include "platform/file_failure.h"

int systemError() { return errno; }

void setSystemError(int error) { errno = error; }

FileProblem problemOf(int error) {
    switch (error) {
        case ENOSPC:
            return FileProblem::diskFull;
        case EFBIG:
            return FileProblem::tooLarge;
        case EDQUOT:
            return FileProblem::quota;
        case EACCES:
        case EPERM:
            return FileProblem::denied;
        case EROFS:
            return FileProblem::readOnly;
        case EAGAIN:
        case EBUSY:
        case ETXTBSY:
            return FileProblem::busy;
        case ENOENT:
            return FileProblem::missing;
        default:
            return FileProblem::other;
    }
}

std::string systemErrorText(int error) {
    // The C library's texts in the "C" locale, which this program never leaves for messages:
    // plain ASCII, the same bytes in GBK.
    return std::strerror(error);
}

int systemErrorFor(FileProblem problem) {
    switch (problem) {
        case FileProblem::diskFull:
            return ENOSPC;
        case FileProblem::tooLarge:
            return EFBIG;
        case FileProblem::quota:
            return EDQUOT;
        case FileProblem::denied:
            return EACCES;
        case FileProblem::readOnly:
            return EROFS;
        case FileProblem::busy:
            // EWOULDBLOCK is EAGAIN on Linux, so problemOf sorts it as busy again: a lock not had
            // in the time given is noted with this code.
            return EWOULDBLOCK;
        case FileProblem::missing:
            return ENOENT;
        case FileProblem::other:
            break;
    }
    // EIO has no case in problemOf, so other comes back as other.
    return EIO;
}
