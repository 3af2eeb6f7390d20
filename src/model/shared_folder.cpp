/*
 * Builds paths beside a data file and takes the folder's lock there.
 */
#include "model/shared_folder.h"

std::string fileBeside(const std::string& dataFile, const char* name) {
    const std::string folder = directoryOf(dataFile);
    // For folder "." the name is returned alone, without "./" before it.
    return folder == "." ? name : folder + "/" + name;
}

bool lockFolder(FileLock& lock, const std::string& dataFile, bool exclusive) {
    constexpr int kWaitMilliseconds = 5000;
    return lock.lock(fileBeside(dataFile, "brevinor.lock"), exclusive, kWaitMilliseconds);
}
