// The crew and certificate loaders on any bytes as file content (the first byte says where the
// crew file ends and the certificate file begins), in memory. Every line the register then
// writes must read back as a record, and a second round trip must write the same bytes.
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/crew_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    const size_t split = 1 + static_cast<size_t>(data[0]) * (size - 1) / 255;
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string_view crewIn(bytes + 1, split - 1);
    const std::string_view certIn(bytes + split, size - split);

    CrewManager first("crew.txt", "cert.txt");
    first.loadText(crewIn, certIn);
    const std::string crew1 = first.crewText();
    const std::string cert1 = first.certText();

    CrewManager second("crew.txt", "cert.txt");
    second.loadText(crew1, cert1);
    if (second.crews.size() != first.crews.size()) std::abort();
    if (!second.crewRejected.empty() || !second.certRejected.empty()) std::abort();
    if (second.crewText() != crew1 || second.certText() != cert1) std::abort();
    return 0;
}
