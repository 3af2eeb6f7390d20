#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Reads a file in large blocks and hands over each line without its LF. Returns false when
// the file cannot be opened.
bool forEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine);
