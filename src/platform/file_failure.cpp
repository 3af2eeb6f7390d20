#include "platform/file_failure.h"

#include "platform/files.h"

namespace {

thread_local FileFailure lastFailure;

}  // namespace

const FileFailure& lastFileFailure() { return lastFailure; }

void forgetFileFailure() { lastFailure = FileFailure(); }

void noteFileFailure(FileStep step, const std::string& path) {
    // Taken first: the calls below may change it.
    const int error = systemError();
    lastFailure.step = step;
    lastFailure.file = entryNameOf(path);
    lastFailure.error = error;
}
