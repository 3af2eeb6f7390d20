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

// Who and what a file is at one moment: equal stamps mean nobody has replaced or rewritten it in
// between (a save always puts a new file in the old one's place).
struct FileStamp {
    bool exists = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    unsigned long long size = 0;
    long long modified = 0;  // nanoseconds
    long long changed = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const std::string& path);

enum class OpenResult { ok, missing, notRegular, unreadable };

// A file opened for reading only if it is a regular file: a FIFO or device in its place is
// refused without waiting on it.
class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    OpenResult open(const std::string& path);
    // Bytes read into the buffer: 0 at the end, -1 on a read error.
    long long read(char* buffer, size_t size);

  private:
    long long handle_ = -1;
};

// A lock held by the system on a file that is never renamed or removed. The system lets it go
// when the process ends, however it ends.
class FileLock {
  public:
    FileLock() = default;
    ~FileLock() { unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits up to the given time for the lock (exclusive, or shared with other readers).
    bool lock(const std::string& path, bool exclusive, int waitMilliseconds);
    void unlock();
    bool held() const { return handle_ >= 0; }

  private:
    long long handle_ = -1;
};

// A file's new content, written beside the file and put in its place in one step once it is
// complete, so that the old file stays whole whatever goes wrong before then. The temporary
// file has a name of this run's own and is created new, so nothing planted under any name is
// ever opened.
class StagedFile {
  public:
    StagedFile() = default;
    ~StagedFile();  // an uncommitted temporary file is removed
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Creates the temporary file beside the target; a target that is a link is followed, so the
    // link stays a link. Refuses a target that is not a regular file or that may not be written.
    // A private file is readable by its owner only, from the first byte on. A target whose
    // link must not be followed has its name replaced, whatever it names.
    bool open(const std::string& target, bool privateFile = false, bool followLink = true);
    // Appends bytes; false, now and on every later call, once any write has failed.
    bool write(const char* data, size_t size);
    // Forces the content to disk, gives it the target's permission bits (and, for a run as
    // root, its owner) and closes it. On failure the temporary file is removed.
    bool finish();
    // Renames the finished file over the target. On failure the target is unchanged.
    bool commit();
    // Puts the finished file under the target's name only if that name is free.
    bool commitNew();
    // Removes the temporary file.
    void discard();

    const std::string& tempPath() const { return temp_; }
    const std::string& targetPath() const { return target_; }

  private:
    std::string target_;
    std::string temp_;
    long long handle_ = -1;
    bool private_ = false;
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
bool replaceFiles(const std::vector<std::pair<std::string, std::string>>& targetsAndContents,
                  bool privateFiles = false);

// Writes a file under a name that must not exist yet; nothing is left under that name unless
// the whole content is there.
bool writeNewFile(const std::string& path, const std::string& content);

// Appends text to a regular file (created when missing) and forces it to disk.
bool appendToFile(const std::string& path, const std::string& text);

// Renames a file over another and forces the rename to disk.
bool renameFile(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);

// Removes the temporary files that killed runs left beside the target (only while no save can
// be running).
void removeLeftoverTemps(const std::string& target);

// Whether a temporary file name is one that StagedFile made for this target.
bool isTempOf(const std::string& temp, const std::string& target);

// The file a save of this path writes: a link's target, else the path itself.
std::string resolveLink(const std::string& path);
// Whether the name itself is a regular file (a link is not followed).
bool isPlainFile(const std::string& path);

// The folder part of a path ("." for a bare name).
std::string directoryOf(const std::string& path);
