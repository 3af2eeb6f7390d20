#pragma once

#include <string>

// Whether a file written at the path would take the place of one of the register's own files:
// the data files, the accounts, the history, the lock, the commit record, the configuration,
// the side files of lines a save moved out, or a save's temporary file of any of these. By
// name in the data files' folder, however the path spells that folder and whether the file is
// there or not; and by identity anywhere, so that another name of one of them (a hard link) is
// caught too.
bool isRegisterFile(const std::string& path, const std::string& crewFile,
                    const std::string& certFile);
