#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"

// "YYYYMMDD_HHMMSS" and "YYYY-MM-DD HH:MM:SS" of a moment.
std::string timeStampOf(const LocalTime& t);
std::string nowTextOf(const LocalTime& t);

// The same of the clock's present moment.
std::string timeStamp();
std::string nowText();

// Report files: named after the moment of export, written whole with CR LF line ends.
class Exporter {
public:
    // prefix_YYYYMMDD_HHMMSS.txt in the working directory.
    static std::string fileName(const std::string& prefix);
    // Writes each line followed by CR LF, replacing a file of the same name. False when the
    // file could not be written completely; nothing of it is then left behind.
    static bool saveLines(const std::vector<std::string>& lines, const std::string& name);
};
