#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The line end of text files written on this system.
#ifdef _WIN32
inline constexpr const char* kLineEnd = "\r\n";
#else
inline constexpr const char* kLineEnd = "\n";
#endif

// A file's new content, written beside the file and put in its place in one step once it is
// complete, so that the old file stays whole whatever goes wrong before then.
class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();  // an uncommitted temporary file is removed
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Creates the temporary file beside the target (a stale one from an earlier run is reused).
    bool open(const std::string& target);
    // Appends bytes; false, now and on every later call, once any write has failed.
    bool write(const char* data, size_t size);
    // Forces the content to disk, gives it the target's permission bits and closes it.
    // On failure the temporary file is removed.
    bool finish();
    // Renames the finished file over the target. On failure the target is unchanged.
    bool commit();
    // Removes the temporary file.
    void discard();

private:
    std::string target_;
    std::string temp_;
    long long handle_ = -1;
    bool failed_ = false;
    bool finished_ = false;
    bool committed_ = false;
};

// Buffers small writes to a staged file in large blocks.
class StagedWriter {
public:
    explicit StagedWriter(StagedFile& file) : file_(file) { buffer_.reserve(kBlock); }
    void append(const std::string& text) { append(text.data(), text.size()); }
    void append(const char* data, size_t size);
    // Writes what is buffered; false when any write failed.
    bool flush();

private:
    static constexpr size_t kBlock = 1 << 20;
    StagedFile& file_;
    std::string buffer_;
    bool failed_ = false;
};

// Replaces each target whole by its content: all are finished before any is renamed, so a
// failure while writing leaves every target as it was.
bool replaceFiles(const std::vector<std::pair<std::string, std::string>>& targetsAndContents);

// Writes a new file (truncating an existing one) and checks every step; a file that could not
// be written completely is removed.
bool writeNewFile(const std::string& path, const std::string& content);
