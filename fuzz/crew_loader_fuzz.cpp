// The crew and certificate loaders on any bytes as file content (the first byte says where the
// crew file ends and the certificate file begins). Whatever loads must survive a save and a
// reload unchanged: a second round trip writes the same bytes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "model/crew_manager.h"

namespace {

const std::string& dir() {
    static const std::string made = [] {
        // In memory where possible: every save forces its files to disk.
        char inMemory[] = "/dev/shm/brevinor-fuzz-XXXXXX";
        char onDisk[] = "/tmp/brevinor-fuzz-XXXXXX";
        const char* path = mkdtemp(inMemory);
        if (path == nullptr) path = mkdtemp(onDisk);
        if (path == nullptr) std::abort();
        return std::string(path);
    }();
    return made;
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    const size_t split = 1 + static_cast<size_t>(data[0]) * (size - 1) / 255;
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string crewPath = dir() + "/crew.txt";
    const std::string certPath = dir() + "/cert.txt";
    writeFile(crewPath, std::string(bytes + 1, split - 1));
    writeFile(certPath, std::string(bytes + split, size - split));

    size_t crews = 0;
    {
        CrewManager first(crewPath, certPath);
        if (!first.load() || !first.save()) std::abort();
        crews = first.crews.size();
    }
    const std::string crew1 = readFile(crewPath);
    const std::string cert1 = readFile(certPath);
    {
        CrewManager second(crewPath, certPath);
        if (!second.load() || second.crews.size() != crews || !second.save()) std::abort();
    }
    if (readFile(crewPath) != crew1 || readFile(certPath) != cert1) std::abort();
    return 0;
}
