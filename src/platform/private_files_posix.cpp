/*
 * Picks a base folder from the environment, then makes the program's folder in it and checks it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/private_files.h"

std::string privateCacheFolder() {
    std::string base;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache != nullptr && cache[0] == '/') {
        base = cache;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.cache";
    } else {
        return "";
    }
    // The result is not tested: a base that could not be made fails the next mkdir.
    mkdir(base.c_str(), 0700);
    const std::string folder = base + "/brevinor";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
    struct stat st;
    // lstat sees a link as a link, so S_ISDIR refuses it.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        return "";
    }
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return "";
    return folder;
}
