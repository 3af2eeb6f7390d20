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

bool replaceFiles(const std::vector<std::pair<std::string, std::string>>& targetsAndContents) {
    std::vector<std::unique_ptr<StagedFile>> staged;
    for (const auto& [target, content] : targetsAndContents) {
        staged.push_back(std::make_unique<StagedFile>());
        StagedFile& file = *staged.back();
        if (!file.open(target) || !file.write(content.data(), content.size()) || !file.finish()) {
            return false;  // the destructors remove every temporary file
        }
    }
    for (auto& file : staged) {
        if (!file->commit()) return false;
    }
    return true;
}
