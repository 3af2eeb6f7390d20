#include "platform/files.h"

#include <memory>

void StagedWriter::append(const char* data, size_t size) {
    buffer_.append(data, size);
    if (buffer_.size() >= kBlock) flush();
}

bool StagedWriter::flush() {
    if (!buffer_.empty() && !file_.write(buffer_.data(), buffer_.size())) failed_ = true;
    buffer_.clear();
    return !failed_;
}

bool replaceFiles(const std::vector<std::pair<std::string, std::string>>& targetsAndContents,
                  bool privateFiles) {
    std::vector<std::unique_ptr<StagedFile>> staged;
    for (const auto& [target, content] : targetsAndContents) {
        staged.push_back(std::make_unique<StagedFile>());
        StagedFile& file = *staged.back();
        if (!file.open(target, privateFiles) || !file.write(content.data(), content.size()) ||
            !file.finish()) {
            return false;  // the destructors remove every temporary file
        }
    }
    for (auto& file : staged) {
        if (!file->commit()) return false;
    }
    return true;
}

bool writeNewFile(const std::string& path, const std::string& content) {
    StagedFile file;
    return file.open(path) && file.write(content.data(), content.size()) && file.finish() &&
           file.commitNew();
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
