#pragma once

#include <string>
#include <vector>

// The line end of text files written on this system.
#ifdef _WIN32
inline constexpr const char* kLineEnd = "\r\n";
#else
inline constexpr const char* kLineEnd = "\n";
#endif

// One file's new content, waiting beside the file until it replaces it.
struct StagedFile {
    std::string target;
    std::string temp;
};

// Writes the content in full to a temporary file beside the target and forces it to disk,
// with the target's permission bits when the target exists. On any failure nothing is left
// behind and false is returned.
bool stageFile(const std::string& target, const std::string& content, StagedFile& staged);

// Puts the staged content in place of the target in one step. On failure the target is
// unchanged and the staged file is removed.
bool commitStaged(const StagedFile& staged);

// Removes a staged file that will not be committed.
void discardStaged(const StagedFile& staged);

// Replaces the files whole: every content is staged before any target is replaced, so a
// failure while writing leaves every target as it was.
bool replaceFiles(const std::vector<std::pair<std::string, std::string>>& targetsAndContents);

// Writes a new file (truncating an existing one) from the content and checks every step;
// a file that could not be written completely is removed.
bool writeNewFile(const std::string& path, const std::string& content);
