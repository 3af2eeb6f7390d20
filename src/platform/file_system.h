#pragma once

// The few calls the file layer needs from the system, one set per system (files_posix.cpp,
// files_windows.cpp). What is done with them (the temporary names, the guards, the staged
// save's steps, the append that is whole or nothing, the lock's polling) is written once, in
// files.cpp. Only src/platform/ includes this header.
//
// A handle is the system's open file as a number: a descriptor, or a HANDLE; -1 is none.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"

// The characters that end a folder's part of a path.
extern const char* const kPathSeparators;

unsigned long currentProcessId();
// A fast-moving clock reading, for names when no random bytes can be had.
unsigned long long clockTicks();
// Waits a few milliseconds.
void napMilliseconds(int milliseconds);

// A new file for writing that nothing had the name of, readable by this run alone until
// syncAndClose gives it its ownership; -1 on failure, with nameTaken set when something had
// the name.
long long createExclusive(const std::string& path, bool& nameTaken);
// Writes every byte at the handle's position; false on any failure.
bool writeAll(long long handle, const char* data, size_t size);
// Forces the content to disk, gives the file its ownership and closes it; the handle is closed
// whatever failed. With releaseContent, the memory that held the content is given back once it
// is on disk, for what is written next: for a file that is hardly ever read again.
bool syncAndClose(long long handle, const FileOwnership& ownership, bool releaseContent = false);
bool closeHandle(long long handle);
bool syncHandle(long long handle);
// Moves the handle's position, or cuts the file there (its position moves with it).
bool seekTo(long long handle, long long offset);
bool cutAt(long long handle, long long length);

// Renames over whatever entry has the new name, never writing through it, and forces the
// rename to disk.
bool replaceWith(const std::string& from, const std::string& to);
bool removeName(const std::string& path);
// The names in a folder (only the entries' own names).
std::vector<std::string> entryNames(const std::string& folder);

// The target a staged save of a data file writes: a trusted link's target, else the path;
// false for an untrusted link or for something in its place that is no regular file or that
// this run may not write.
bool writableDataFile(const std::string& path, std::string& target);

// The file that appendWhole writes: opened at its own name (never through a link) or made with
// the given ownership; refused unless a regular file with no other name. With neverWider, an
// existing file's bits are narrowed to the given ones. size is its length on opening.
long long openForAppend(const std::string& path, const FileOwnership& created, bool neverWider,
                        long long& size);

enum class LockTry { taken, busy, impossible };
// The lock file at its own name (never through a link), made with the given ownership when
// missing, refused unless a regular file; read-only, for shared locks, where this run may not
// write it.
long long openLockFile(const std::string& path, const FileOwnership& created, bool exclusive);
// Tries once for the lock on byte 0.
LockTry tryLock(long long handle, bool exclusive);
// Whether the name still names the open file, which still has a name.
bool namesFile(long long handle, const std::string& path);
