#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"
#include "transfer/sheet_text.h"

// A spreadsheet file read a part at a time, as GBK text: a file of a hundred megabytes is never
// held whole, and the few megabytes of its parts are reused from part to part. The encoding is
// the whole file's, as sheetTextOf decides it, so the text is the same as that of the file read
// whole; opening reads the file once through to decide it and to count its lines.
class SheetFile {
  public:
    OpenResult open(const std::string& path);
    // What the file's first bytes say it is. A file that is no text is not read further: it
    // gives no part.
    FileKind kind() const { return kind_; }
    // The file's LF bytes.
    size_t lineEnds() const { return lineEnds_; }
    // Drops the text before keepFrom (a record cut off at the end of the last part is kept) and
    // appends the next part of the file, converted: whole lines (whole characters of a line
    // longer than a part), or the rest of the file. False when nothing is left to append;
    // failed() then tells whether the file could not be read.
    bool more(SheetText& text, size_t keepFrom);
    bool failed() const { return failed_; }

  private:
    // Reads a block more onto raw_; false at the end of the file or on a read error.
    bool readBlock();

    InputFile file_;
    FileKind kind_ = FileKind::text;
    bool utf8_ = false;
    bool marked_ = false;
    bool first_ = true;   // the mark is left out of the first part
    bool ended_ = false;  // everything was read
    bool failed_ = false;
    size_t lineEnds_ = 0;
    std::string raw_;   // bytes read and not yet handed on: the start of a line
    std::string part_;  // a part being converted
};

// Drops the text before `from`: its bytes and the places of its unmapped characters.
void dropTextBefore(SheetText& text, size_t from);
