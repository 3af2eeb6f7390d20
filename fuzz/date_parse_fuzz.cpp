// Date::parse on any bytes: an accepted text is valid and gives itself back; a refused one
// leaves the target as it was.
#include <cstdlib>
#include <string>

#include "model/date.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Date date;
    date.year = 2001;
    date.month = 2;
    date.day = 3;
    if (Date::parse(text, date)) {
        if (!date.isValid() || date.toString() != text) std::abort();
        if (Date::fromDays(date.toDays()).toString() != text) std::abort();
    } else if (date.year != 2001 || date.month != 2 || date.day != 3) {
        std::abort();
    }
    return 0;
}
