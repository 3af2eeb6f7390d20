#pragma once

#include <string>
#include <string_view>
#include <vector>

// Files of this account alone, outside the working directory: copies of what the program reads
// from elsewhere, which can always be made again.

// The program's folder in the account's cache folder ($XDG_CACHE_HOME or ~/.cache on POSIX
// systems, %LOCALAPPDATA% on Windows), made when missing. Empty when there is none, or when
// what has the name is no folder of this account's own; a folder of its own that others may
// enter is closed to them first.
std::string privateCacheFolder();

// Writes the parts as one file of the private folder, readable by this account alone, put in
// place of the old one in one rename. Not forced to disk: a copy lost with the machine's power
// is made again.
bool writePrivateFile(const std::string& path, const std::vector<std::string_view>& parts);
