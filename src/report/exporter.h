#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"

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
    // Writes each line followed by CR LF, staged and then renamed over the name: whatever has
    // the name (an earlier report, a link, a FIFO) is replaced, never written through. False
    // when the file could not be written completely; nothing of it is then left behind.
    static bool saveLines(const std::vector<std::string>& lines, const std::string& name);
};

// A report written line by line through a buffer, for the reports of one line per certificate:
// a million lines need no list of lines in memory. Like saveLines, it ends every line in CR LF,
// replaces whatever has its name without writing through it and leaves nothing behind when it
// cannot be written whole.
class ReportFile {
  public:
    explicit ReportFile(const std::string& name);
    // One line: the fields joined by tabs.
    void line(std::initializer_list<std::string_view> fields);
    // True when the whole file is in place.
    bool close();

  private:
    StagedFile file_;
    StagedWriter writer_;
    bool opened_;
};
