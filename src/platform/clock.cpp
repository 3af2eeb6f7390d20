/*
 * Turns the system time into local calendar fields.
 */
#include "platform/clock.h"

#include <time.h>

LocalTime localNow() {
    time_t now = time(nullptr);
    struct tm parts = {};
#ifdef _WIN32
    localtime_s(&parts, &now);
#else
    localtime_r(&now, &parts);
#endif
    // tm counts years from 1900 and months from 0: 125 and 0 give 2025 and 1.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}
