#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "harness.h"

// An ordinary account: permissions apply to it, unlike root.
constexpr uid_t kClerk = 65534;

// The program copied where an ordinary account may run it (the build folder may be private).
class ClerkProgram {
  public:
    ClerkProgram() {
        const std::string command = "cp '" + builtProgram() + "' '" + copy.path + "/brevinor'";
        copied = std::system(command.c_str()) == 0;
        chmod(copy.path.c_str(), 0755);
    }
    RunOptions asClerk() const {
        RunOptions options;
        options.program = copy.path + "/brevinor";
        options.inChild = [] {
            if (setgroups(0, nullptr) != 0 || setgid(kClerk) != 0 || setuid(kClerk) != 0)
                _exit(125);
        };
        return options;
    }
    Workdir copy;
    bool copied = false;
};
