#include "platform/files.h"

bool replaceFiles(const std::vector<std::pair<std::string, std::string>>& targetsAndContents) {
    std::vector<StagedFile> staged;
    for (const auto& [target, content] : targetsAndContents) {
        StagedFile file;
        if (!stageFile(target, content, file)) {
            for (const StagedFile& s : staged) discardStaged(s);
            return false;
        }
        staged.push_back(file);
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        if (!commitStaged(staged[i])) {
            for (size_t j = i + 1; j < staged.size(); ++j) discardStaged(staged[j]);
            return false;
        }
    }
    return true;
}
