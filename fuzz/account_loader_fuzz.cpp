// The account loader on any bytes as file content: every account ends up with a password
// token, and a save followed by a reload gives back the same accounts and the same bytes.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "auth/auth_manager.h"
#include "auth/password.h"

namespace {

std::string userFile() {
    static const std::string made = [] {
        // In memory where possible: every save forces its files to disk.
        char inMemory[] = "/dev/shm/brevinor-fuzz-XXXXXX";
        char onDisk[] = "/tmp/brevinor-fuzz-XXXXXX";
        const char* path = mkdtemp(inMemory);
        if (path == nullptr) path = mkdtemp(onDisk);
        if (path == nullptr) std::abort();
        return std::string(path) + "/user.txt";
    }();
    return made;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string path = userFile();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << std::string(reinterpret_cast<const char*>(data), size);
    AuthManager first(path);
    if (!first.load()) std::abort();
    for (const User& user : first.users) {
        if (!isPasswordToken(user.password)) std::abort();
    }
    if (!first.save()) std::abort();
    const std::string saved = readFile(path);
    AuthManager second(path);
    if (!second.load() || second.users.size() != first.users.size()) std::abort();
    for (size_t i = 0; i < first.users.size(); ++i) {
        const User& a = first.users[i];
        const User& b = second.users[i];
        if (a.account != b.account || a.password != b.password || a.role != b.role) std::abort();
    }
    if (!second.save() || readFile(path) != saved) std::abort();
    return 0;
}
