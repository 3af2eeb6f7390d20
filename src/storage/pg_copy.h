#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/date.h"

// PostgreSQL's binary COPY format, both ways, without a connection: the register goes in and
// out in it, so no value is ever escaped or parsed as text by either side. Text values travel
// in the client's encoding (GBK here); dates as days since 2000-01-01, timestamps as
// microseconds since its midnight.

// Builds the stream of one COPY FROM STDIN: the header, then rows, then the trailer.
class CopyWriter {
  public:
    CopyWriter();
    void beginRow(int fields);
    void text(std::string_view value);
    void null();
    void integer(int32_t value);
    void bigint(int64_t value);
    void smallint(int16_t value);
    void date(const Date& value);
    void timestamp(int64_t microseconds);
    // The stream so far and, once finished, the trailer; then it starts afresh.
    std::string& data() { return data_; }
    void finish();

  private:
    void length(int32_t value);
    std::string data_;
};

// One row of a COPY TO STDOUT stream; a null field has null set.
struct CopyField {
    std::string_view bytes;
    bool null = false;
};

// Reads the stream of one COPY TO STDOUT, fed as libpq hands it over (one row at a time, the
// header with the first). False once the stream is not the format.
class CopyReader {
  public:
    // Reads one piece: the header alone, a row (rowReady, its fields pointing into the piece),
    // or the trailer (ended).
    bool feed(std::string_view chunk, std::vector<CopyField>& row, bool& rowReady, bool& ended);

  private:
    bool headerSeen_ = false;
};

int32_t copyInteger(std::string_view bytes);
int64_t copyBigint(std::string_view bytes);
Date copyDate(std::string_view bytes);
// "YYYY-MM-DD HH:MM:SS" of a timestamp's microseconds, and back (false for any other text).
std::string timestampText(int64_t microseconds);
bool parseTimestamp(std::string_view text, int64_t& microseconds);
