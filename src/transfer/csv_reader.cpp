#include "transfer/csv_reader.h"

bool CsvReader::next(CsvRecord& record) {
    if (pos_ >= text_.size()) return false;
    record.line = line_;
    record.begin = pos_;
    buffer_.clear();
    bounds_.clear();
    const size_t size = text_.size();
    size_t i = pos_;
    for (;;) {
        // One field, starting at i.
        if (i < size && text_[i] == '"') {
            ++i;
            for (;;) {
                const size_t quote = text_.find('"', i);
                const size_t stop = quote == std::string_view::npos ? size : quote;
                for (size_t k = i; k < stop; ++k) {
                    if (text_[k] == '\n') ++line_;
                }
                buffer_.append(text_.substr(i, stop - i));
                i = stop;
                if (i >= size) break;
                if (i + 1 < size && text_[i + 1] == '"') {
                    buffer_ += '"';
                    i += 2;
                    continue;
                }
                ++i;  // the closing quote
                break;
            }
        }
        // The rest of the field, up to a comma or the line end.
        size_t stop = i;
        while (stop < size && text_[stop] != ',' && text_[stop] != '\n') ++stop;
        size_t last = stop;
        // The CR of a CR LF, or of a last line's CR, ends the line and is no part of the field.
        if ((last == size || text_[last] == '\n') && last > i && text_[last - 1] == '\r') --last;
        buffer_.append(text_.substr(i, last - i));
        bounds_.push_back(buffer_.size());
        i = stop;
        if (i < size && text_[i] == ',') {
            ++i;
            continue;
        }
        record.end = last;
        if (i < size) {  // the LF
            ++line_;
            ++i;
        }
        break;
    }
    pos_ = i;
    record.fields.clear();
    size_t start = 0;
    for (size_t bound : bounds_) {
        record.fields.push_back(std::string_view(buffer_).substr(start, bound - start));
        start = bound;
    }
    return true;
}
