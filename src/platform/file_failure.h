#pragma once

#include <string>

// Why a file step failed, kept the way errno is kept: the file layer notes the step that failed,
// the file it was for and the system's error at the moment of failure, and whoever reports the
// failure takes the note up with its result (a save's, a change's). A note stays until the next
// failure replaces it or forgetFileFailure clears it, which a change does before each of its
// steps, so that what it hands up is the cause of its own failure.

enum class FileStep { none, create, write, sync, rename, append, open, lock };

// What the system's error means to a clerk.
enum class FileProblem { other, diskFull, tooLarge, quota, denied, readOnly, busy, missing };

struct FileFailure {
    FileStep step = FileStep::none;
    std::string file;  // the name of the file the step was for, without its folder
    int error = 0;     // the system's error (errno; GetLastError on Windows), 0 when none
    bool happened() const { return step != FileStep::none; }
};

// The step that failed last in this thread, and the system's error it left.
const FileFailure& lastFileFailure();
void forgetFileFailure();
// Notes that the step for the file at the path failed, with the system's error as it is now.
void noteFileFailure(FileStep step, const std::string& path);

// The system's error as the last system call left it, and setting it (for a test's failures).
int systemError();
void setSystemError(int error);
// What an error means, and the system's own text for it (no line end).
FileProblem problemOf(int error);
std::string systemErrorText(int error);
// The system's error code for a problem (a test's injected failures).
int systemErrorFor(FileProblem problem);
