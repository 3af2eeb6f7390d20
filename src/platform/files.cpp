#include "platform/files.h"

void StagedWriter::append(const char* data, size_t size) {
    buffer_.append(data, size);
    if (buffer_.size() >= kBlock) flush();
}

bool StagedWriter::flush() {
    if (!buffer_.empty() && !file_.write(buffer_.data(), buffer_.size())) failed_ = true;
    buffer_.clear();
    return !failed_;
}

bool isTempOf(const std::string& temp, const std::string& target) {
    // target.tmp-<process>-<counter>-<eight hex digits>
    const std::string prefix = target + ".tmp-";
    if (temp.size() <= prefix.size() || temp.compare(0, prefix.size(), prefix) != 0) return false;
    int dashes = 0;
    size_t hexDigits = 0;
    for (size_t i = prefix.size(); i < temp.size(); ++i) {
        const char c = temp[i];
        if (c == '-') {
            ++dashes;
            continue;
        }
        const bool digit = c >= '0' && c <= '9';
        const bool hex = digit || (c >= 'a' && c <= 'f');
        if (dashes < 2 ? !digit : !hex) return false;
        if (dashes == 2) ++hexDigits;
    }
    return dashes == 2 && hexDigits == 8;
}
