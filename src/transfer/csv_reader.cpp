#include "transfer/csv_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Where the field from pos ends: its comma or LF, or the end of the text. Eight bytes at a time:
// a million rows of a dozen fields are a hundred million bytes to look at. In a word, a byte
// equal to the one sought becomes 0, and the lowest byte whose top bit the subtraction sets is
// the first 0 (a byte above one may be marked wrongly, never one below).
size_t fieldEnd(std::string_view text, size_t pos) {
    const size_t size = text.size();
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kTops = 0x8080808080808080ull;
        while (pos + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + pos, 8);
            const std::uint64_t comma = word ^ (kOnes * ',');
            const std::uint64_t lf = word ^ (kOnes * '\n');
            const std::uint64_t found = (((comma - kOnes) & ~comma) | ((lf - kOnes) & ~lf)) & kTops;
            if (found != 0) return pos + static_cast<size_t>(std::countr_zero(found)) / 8;
            pos += 8;
        }
    }
    while (pos < size && text[pos] != ',' && text[pos] != '\n') ++pos;
    return pos;
}

}  // namespace

void QuoteTracker::feed(std::string_view text) {
    for (const char c : text) {
        switch (state_) {
            case State::fieldStart:
            case State::plain:
                if (c == '"' && state_ == State::fieldStart) {
                    state_ = State::quoted;
                    quoteLine_ = line_;
                } else {
                    state_ = c == ',' || c == '\n' ? State::fieldStart : State::plain;
                }
                break;
            case State::quoted:
                if (c == '"') state_ = State::quoteSeen;
                break;
            case State::quoteSeen:
                // A second quote is one of the field's; any other byte follows a closed quote.
                state_ = c == '"'                ? State::quoted
                         : c == ',' || c == '\n' ? State::fieldStart
                                                 : State::plain;
                break;
        }
        if (c == '\n') ++line_;
    }
}

bool CsvReader::next(CsvRecord& record) {
    if (pos_ >= text_.size()) return false;
    record.line = line_;
    record.begin = pos_;
    record.fault = CsvFault::none;
    record.openQuoteLine = 0;
    buffer_.clear();
    spans_.clear();
    const size_t size = text_.size();
    size_t i = pos_;
    // Where the first field past its limit reaches it.
    size_t fieldPast = std::string_view::npos;
    for (;;) {
        const size_t fieldStart = i;
        // One field, starting at i: a quoted part, then the rest up to a comma or the line end.
        // A field is a view of the text itself unless quotes written twice or bytes after a
        // closing quote make it differ from every stretch of the text.
        Span span;
        bool quoted = false;
        bool copied = false;
        size_t bufferStart = buffer_.size();
        if (i < size && text_[i] == '"') {
            quoted = true;
            const size_t quoteLine = line_;
            ++i;
            span.start = i;
            for (;;) {
                const size_t quote = text_.find('"', i);
                const size_t stop = quote == std::string_view::npos ? size : quote;
                line_ +=
                    static_cast<size_t>(std::count(text_.begin() + static_cast<long>(i),
                                                   text_.begin() + static_cast<long>(stop), '\n'));
                if (copied) buffer_.append(text_.substr(i, stop - i));
                span.size = stop - span.start;
                i = stop;
                if (i >= size) {
                    record.openQuoteLine = quoteLine;
                    break;
                }
                if (i + 1 < size && text_[i + 1] == '"') {
                    if (!copied) {
                        copied = true;
                        buffer_.append(text_.substr(span.start, stop - span.start));
                    }
                    buffer_ += '"';
                    i += 2;
                    continue;
                }
                ++i;  // the closing quote
                break;
            }
        }
        const size_t stop = fieldEnd(text_, i);
        size_t last = stop;
        // The CR of a CR LF, or of a last line's CR, ends the line and is no part of the field.
        if ((last == size || text_[last] == '\n') && last > i && text_[last - 1] == '\r') --last;
        if (!quoted) {
            span.start = i;
            span.size = last - i;
        } else if (last > i) {
            if (!copied) {
                copied = true;
                buffer_.append(text_.substr(span.start, span.size));
            }
            buffer_.append(text_.substr(i, last - i));
        }
        if (copied) {
            span.inBuffer = true;
            span.start = bufferStart;
            span.size = buffer_.size() - bufferStart;
        }
        spans_.push_back(span);
        if (span.size > kCsvFieldLimit && fieldPast == std::string_view::npos) {
            fieldPast = fieldStart + kCsvFieldLimit;
        }
        i = stop;
        if (i < size && text_[i] == ',') {
            ++i;
            continue;
        }
        record.end = last;
        record.lineEnded = i < size;
        if (i < size) {  // the LF
            ++line_;
            ++i;
        }
        break;
    }
    pos_ = i;
    const size_t rowPast = record.end - record.begin > kCsvRowLimit ? record.begin + kCsvRowLimit
                                                                    : std::string_view::npos;
    if (fieldPast != std::string_view::npos && fieldPast <= rowPast) {
        record.fault = CsvFault::fieldTooLong;
    } else if (rowPast != std::string_view::npos) {
        record.fault = CsvFault::rowTooLong;
    }
    record.fields.clear();
    const std::string_view buffer(buffer_);
    for (const Span& span : spans_) {
        record.fields.push_back((span.inBuffer ? buffer : text_).substr(span.start, span.size));
    }
    return true;
}
