/*
 * Reads the local time through localtime_s, which takes the result first.
 */
#include <time.h>

#include "platform/clock.h"

LocalTime localNow() {
    time_t now = time(nullptr);
    struct tm parts = {};
    localtime_s(&parts, &now);
    // tm_mon 11 is December, hence 12.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}
