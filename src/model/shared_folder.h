#pragma once

#include <string>

#include "platform/files.h"

// The files that runs sharing one folder keep beside its data files.

// The file of that name in the data file's folder.
std::string fileBeside(const std::string& dataFile, const char* name);

// Takes brevinor.lock beside the data file: exclusively for a save, shared for a read. Waits
// long enough for another run's save of a million certificates; false when it was not had.
bool lockFolder(FileLock& lock, const std::string& dataFile, bool exclusive);
