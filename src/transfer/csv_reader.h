#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A spreadsheet's cell or row past these sizes is no register's: reading stops there, so that
// a file of any shape is read within a bounded memory.
inline constexpr size_t kCsvFieldLimit = size_t(64) << 10;
inline constexpr size_t kCsvRowLimit = size_t(1) << 20;

// A record's size past a limit: a field's or the record's, whichever the text reaches first.
enum class CsvFault { none, fieldTooLong, rowTooLong };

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
    CsvFault fault = CsvFault::none;
    // When the text ends inside a quoted field of the record: the line its quote opened on
    // (0 otherwise). Where the file goes on after the text, the quote may yet close.
    size_t openQuoteLine = 0;
};

// The quotes of a record followed through text fed a part at a time, as CsvReader reads them,
// without holding the text: whether a quote the record opened is still open, and where it
// opened. A quote fed last may yet be the first of two, or close the field.
class QuoteTracker {
  public:
    // The record begins with the first byte fed, on this line.
    explicit QuoteTracker(size_t firstLine) : line_(firstLine) {}
    void feed(std::string_view text);
    // Inside a quoted field: its quote has not (yet) closed.
    bool inside() const { return state_ == State::quoted || state_ == State::quoteSeen; }
    // Open at the end of the text: a quote fed last closes the field.
    bool openAtEnd() const { return state_ == State::quoted; }
    size_t quoteLine() const { return quoteLine_; }

  private:
    enum class State { fieldStart, plain, quoted, quoteSeen };
    State state_ = State::fieldStart;
    size_t line_;
    size_t quoteLine_ = 0;
};

// Reads comma-separated text as spreadsheets write it (RFC 4180): records end at LF or CR LF;
// a field in double quotes may hold commas, line ends and quotes written twice. A quote inside
// a field that does not begin with one is an ordinary byte, as is anything after a closing
// quote; a quote never closed runs to the end of the text. A record's fault is found with it;
// its fields are then read as they are, and the reader goes on after it.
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
