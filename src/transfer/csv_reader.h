#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One record of a comma-separated text.
struct CsvRecord {
    size_t line = 0;   // the line it begins on, the text's first line being 1
    size_t begin = 0;  // its bytes in the text, line end excluded
    size_t end = 0;
    // Whether an LF ended it; a record the text's end cuts off may go on in what follows.
    bool lineEnded = false;
    // Views of the text, or of the reader's own copy for a field whose quotes are undone
    // (valid until the next record is read).
    std::vector<std::string_view> fields;
};

// Reads comma-separated text as spreadsheets write it (RFC 4180): records end at LF or CR LF;
// a field in double quotes may hold commas, line ends and quotes written twice. A quote inside
// a field that does not begin with one is an ordinary byte, as is anything after a closing
// quote; a quote never closed runs to the end of the text.
class CsvReader {
  public:
    // The text's first line is `firstLine`: a part of a file read a part at a time goes on
    // counting the lines of the parts before it.
    explicit CsvReader(std::string_view text, size_t firstLine = 1)
        : text_(text), line_(firstLine) {}
    // The next record; false at the end of the text.
    bool next(CsvRecord& record);
    // The line the next record begins on.
    size_t line() const { return line_; }

  private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t line_;
    // Where each field of the record is: in the text, or in the buffer of fields whose
    // quotes written twice were undone.
    struct Span {
        bool inBuffer = false;
        size_t start = 0;
        size_t size = 0;
    };
    std::string buffer_;
    std::vector<Span> spans_;
};
