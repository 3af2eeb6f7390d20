#pragma once

#include <string>

#include "platform/files.h"

// The files that runs sharing one folder keep beside its data files, and who may read them. In
// an office folder (setgid to the office's group, data files writable by the group) every file
// a run makes there is the office's as the data are: its group is the folder's and its bits are
// the data's, whatever the umask of the clerk who happened to make it.

// The file of that name in the data file's folder.
std::string fileBeside(const std::string& dataFile, const char* name);
// The journal beside a data file.
std::string journalFileBeside(const std::string& dataFile);

// Takes brevinor.lock beside the data file: exclusively for a save, shared for a read. Waits
// long enough for another run's save of a million certificates; false when it was not had.
bool lockFolder(FileLock& lock, const std::string& dataFile, bool exclusive);
// The same, a lock file made here getting the ownership given: a new register's, before any
// crew.txt has bits to take.
bool lockFolder(FileLock& lock, const std::string& dataFile, bool exclusive,
                const FileOwnership& created);

// For the lock, the journal and the commit record: crew.txt's bits, the folder's group, and
// for a run as root crew.txt's owner.
FileOwnership besideDataOwnership(const std::string& dataFile);
// For a data file's new content: what the file has, or what the files beside it get.
FileOwnership dataFileOwnership(const std::string& dataFile);
// For the account file: its own bits without any for others (0644 becomes 0640); a new one
// 0600, or 0660 where crew.txt is writable by its group.
FileOwnership accountFileOwnership(const std::string& userFile);
// For the files of a new register, made before there is a crew.txt: in an office folder
// (setgid) writable by the folder's group and nothing for others, so that every clerk of the
// office can save; elsewhere what a save gives a new one (the account file no bits for others).
FileOwnership newRegisterOwnership(const std::string& path, bool accountFile);
// For a side file of lines a save moves out of a data file: that data file's own bits.
FileOwnership sideFileOwnership(const std::string& dataFile);
// For a report: the bits crew.txt and cert.txt have in common, the group of its folder.
FileOwnership reportOwnership(const std::string& crewFile, const std::string& certFile);
