/*
 * Makes the program's folder or accepts one already there, returning its path only once the
 * attributes prove it a real folder.
 */
#include <windows.h>

#include <cstdlib>

#include "platform/private_files.h"

// The folder inherits the security of the account's own local application data.
std::string privateCacheFolder() {
    const char* local = std::getenv("LOCALAPPDATA");
    if (local == nullptr || local[0] == '\0') return "";
    const std::string folder = std::string(local) + "\\brevinor";
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return "";
    }
    // ERROR_ALREADY_EXISTS can also mean a plain file, and a junction has the directory bit too.
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return "";
    }
    return folder;
}
