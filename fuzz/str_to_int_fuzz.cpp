// strToInt on any bytes: a success round-trips through the decimal text, a failure leaves the
// output as it was.
#include <cstdlib>
#include <string>

#include "console/text.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int value = 12345;
    if (strToInt(text, value)) {
        int again = 0;
        if (!strToInt(std::to_string(value), again) || again != value) std::abort();
        if (text.find_first_of("0123456789") == std::string::npos) std::abort();
    } else if (value != 12345) {
        std::abort();
    }
    return 0;
}
