#pragma once

// The machine's local date and time, read afresh at every call.
struct LocalTime {
    int year;
    int month;  // 1 to 12
    int day;
    int hour;
    int minute;
    int second;
};

LocalTime localNow();
