#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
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

// Permission bits, owner and group: what a file has, or what a new file is to get.
struct FileOwnership {
    bool known = false;    // false: a new file gets the system's defaults (the umask's bits)
    unsigned mode = 0;     // permission bits
    long long owner = -1;  // given to a file only by a run as root; -1 keeps it
    long long group = -1;  // -1 keeps it
};
// What the file has now (a trusted link followed); not known when it is missing.
FileOwnership ownershipOf(const std::string& path);
// The group of the folder the path lies in (a setgid folder gives it to every new file).
long long folderGroup(const std::string& path);
// Whether the folder the path lies in is setgid: an office's folder, whose group every new
// file there takes. Never on Windows.
bool isGroupFolder(const std::string& path);

// Links: a symbolic link is followed only when it belongs to this run's account or to the
// owner of the folder it lies in, the rule the kernel applies in sticky folders, so a link that
// anyone else with write access to the folder planted is never read or written through (the
// readers, StagedFile and resolveTrusted apply it).
//
// Windows refuses every link (a reparse point) at these names instead of following the trusted
// ones: a link there needs a privilege that clerks' accounts do not have, so one in the office
// folder was made by some other account, and telling whose it is would need its owner read
// from its security descriptor, a path that the Windows test runs under Wine cannot exercise.
// Refused, a link is never read or written through; resolveTrusted is false for it.
//
// Windows has no permission bits: FileOwnership is never known there, and every new file keeps
// the security it inherits from its folder, which is where an office grants its accounts
// access. A staged file is still this run's alone until it is finished: it is opened with no
// sharing, so no other handle to it can exist until finish() closes it.

// What a configuration file is worth: trusted, or why not.
enum class FileTrust { trusted, missing, unreadable, notRegular, othersOwn, othersMayWrite };

// A file opened for reading only if it is a regular file: a FIFO or device in its place is
// refused without waiting on it, and so is a link no one trusted made (unreadable).
class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    OpenResult open(const std::string& path);
    // Opens a file that decides whom the run trusts (brevinor.conf) only if no one else could
    // have written it: the regular file at that name itself (a link is never followed), owned by
    // this run's account, the owner of its folder or root, with no group or other write bit.
    // The checks are made on the opened file, so the file checked is the file read. On Windows
    // its security descriptor decides (trustOfDescriptor: owned by this run's account, the
    // folder's owner, Administrators or SYSTEM, and no one else allowed to write it), and a
    // link (a reparse point) is refused as unreadable, as open() refuses it.
    FileTrust openIfTrusted(const std::string& path);
    // Bytes read into the buffer: 0 at the end, -1 on a read error.
    long long read(char* buffer, size_t size);

  private:
    long long handle_ = -1;
};

// A lock held by the system on byte 0 of a file that is never renamed or removed, as record
// locks that every system and network file system passes on (POSIX also takes flock on it, as
// earlier versions did). The system lets it go when the process ends, however it ends. The
// lock file is opened at its own name, never through a link, and refused unless it is a
// regular file.
class FileLock {
  public:
    FileLock() = default;
    ~FileLock() { unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits up to the given time for the lock (exclusive, or shared with other readers). A lock
    // file made here gets the given ownership; one this run owns with fewer bits is widened to
    // them. A lock file that this run may only read gives shared locks only.
    bool lock(const std::string& path, bool exclusive, int waitMilliseconds,
              const FileOwnership& created = {});
    void unlock();
    bool held() const { return handle_ >= 0; }
    // Whether the name still names the locked file. Once someone removed or replaced it,
    // another run may hold a lock on the new file at that name: this one excludes no one.
    bool stillHeld() const;

  private:
    long long handle_ = -1;
    std::string path_;
};

// A file's new content, written beside the file and put in its place in one step once it is
// complete, so that the old file stays whole whatever goes wrong before then. The temporary
// file has a name of this run's own, is created new and readable by this run alone until it
// is finished, so nothing planted under any name is ever opened.
class StagedFile {
  public:
    // dataFile: a trusted link is followed (it stays a link) and an untrusted one refused, and
    // a target that is not a regular file or that may not be written is refused. replaceName:
    // whatever entry has the name (file, link, FIFO) is replaced by the rename and never
    // opened or written through.
    enum Target { dataFile, replaceName };

    StagedFile() = default;
    ~StagedFile();  // an uncommitted temporary file is removed
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Creates the temporary file beside the target. The finished file gets the ownership given.
    bool open(const std::string& target, const FileOwnership& ownership, Target how = dataFile);
    // Appends bytes; false, now and on every later call, once any write has failed.
    bool write(const char* data, size_t size);
    // Forces the content to disk, gives it its ownership and closes it. On failure the
    // temporary file is removed.
    bool finish();
    // Has finish() give back the memory that holds the content once it is on disk: for a file
    // read again only when something went wrong (a commit record), whose memory the next write
    // can then have instead of fresh memory.
    void releaseContentWhenFinished() { releaseContent_ = true; }
    // Renames the finished file over the target. On failure the target is unchanged.
    bool commit();
    // Leaves the finished file where it is for good: a commit record names it.
    void keep() { committed_ = true; }
    // Removes the temporary file.
    void discard();

    const std::string& tempPath() const { return temp_; }
    const std::string& targetPath() const { return target_; }

  private:
    std::string target_;
    std::string temp_;
    FileOwnership ownership_;
    long long handle_ = -1;
    bool failed_ = false;
    bool finished_ = false;
    bool committed_ = false;
    bool releaseContent_ = false;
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

// Appends text whole or not at all to a file that has no other name: a symbolic link, a
// second hard link or anything but a regular file is refused. A missing file is created with
// the given ownership; with neverWider, an existing file whose bits go beyond those is narrowed
// to them, or refused when this run may not. With writeAt (0 or more, within the file), the
// text is written from there over what lies there instead of at the end: the fragment of an
// append of the same text that was killed, or the same text written there already by whoever
// finished it; nothing beyond it is cut. An append that fails partway is cut back to where it
// began (unless something lay beyond what it was to cover), so the next text starts on a line
// of its own. Forced to disk.
bool appendWhole(const std::string& path, const std::string& text, const FileOwnership& created,
                 bool neverWider = false, long long writeAt = -1);

// A text too large to be held whole (the history lines of a million additions), made as it is
// written: the function hands each piece, in order, to the one it is given.
using TextPieces = std::function<void(const std::function<void(std::string_view)>& take)>;
// The same append, the text made piece by piece as it is written.
bool appendWhole(const std::string& path, const TextPieces& text, const FileOwnership& created,
                 bool neverWider = false, long long writeAt = -1);

// Renames a file over another and forces the rename to disk.
bool renameFile(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);

// Removes the temporary files that killed runs left beside the target (only while no save can
// be running).
void removeLeftoverTemps(const std::string& target);

// Whether a temporary file name is one that StagedFile made for this target.
bool isTempOf(const std::string& temp, const std::string& target);

// The file a save of this path writes: a trusted link's target, else the path itself; false
// for a link no one trusted made.
bool resolveTrusted(const std::string& path, std::string& resolved);
// Whether the name itself is a regular file (a link is not followed).
bool isPlainFile(const std::string& path);
// Whether anything at all has the name: a file, a folder, a link (a dangling one too).
bool entryExists(const std::string& path);

// The folder part of a path ("." for a bare name).
std::string directoryOf(const std::string& path);
// The name part of a path: what follows its last separator.
std::string entryNameOf(const std::string& path);
// Whether two names in one folder name the same entry (Windows ignores the case of letters).
bool sameEntryName(const std::string& a, const std::string& b);

// What lies at a path that is to become a folder of new files: nothing, an empty folder (a
// trusted link to one is followed), or anything else.
enum class FolderState { missing, empty, taken };
FolderState folderStateOf(const std::string& path);
// Makes the folder, with the bits the system gives a new one.
bool makeFolder(const std::string& path);
