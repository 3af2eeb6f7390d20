#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include <fstream>
#include <set>
#include <sstream>
#include <string>

// A fresh temporary directory, removed with everything in it at the end of the test.
class TempDir {
  public:
#ifdef _WIN32
    // Named by process and count, and made anew: a name already there is passed over. Two
    // directories taken at once are two (Wine's _mktemp_s may give the same name twice).
    TempDir() {
        const char* base = getenv("TEMP");
        static unsigned counter = 0;
        for (int attempt = 0; attempt < 1000 && path.empty(); ++attempt) {
            const std::string candidate = std::string(base ? base : ".") + "\\brevinor-unit-" +
                                          std::to_string(_getpid()) + "-" +
                                          std::to_string(++counter);
            if (_mkdir(candidate.c_str()) == 0) path = candidate;
        }
    }
    ~TempDir() {
        if (path.empty()) return;
        const std::string command = "rmdir /s /q \"" + path + "\"";
        if (system(command.c_str()) != 0) return;
    }
#else
    TempDir() {
        char pattern[] = "/tmp/brevinor-unit-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        const std::string command = "rm -rf '" + path + "'";
        if (system(command.c_str()) != 0) return;
    }
#endif
    std::string file(const std::string& name) const { return path + "/" + name; }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(file(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The names in the directory.
    std::set<std::string> names() const {
        std::set<std::string> found;
        DIR* d = opendir(path.c_str());
        while (const dirent* entry = d ? readdir(d) : nullptr) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") found.insert(name);
        }
        if (d) closedir(d);
        return found;
    }
    bool exists(const std::string& name) const {
        struct stat st;
        return stat(file(name).c_str(), &st) == 0;
    }

    static bool makeDirectory(const std::string& path) {
#ifdef _WIN32
        return _mkdir(path.c_str()) == 0;
#else
        return mkdir(path.c_str(), 0755) == 0;
#endif
    }
    static bool removeDirectory(const std::string& path) {
#ifdef _WIN32
        return _rmdir(path.c_str()) == 0;
#else
        return rmdir(path.c_str()) == 0;
#endif
    }

    std::string path;
};
