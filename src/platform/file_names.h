#pragma once

#include <string>

// The name under which a file named in GBK is created: in a locale whose character set is
// UTF-8 the GBK text becomes UTF-8, so that the file system's tools show it as written; in any
// other locale, and on Windows (whose ANSI code page is GBK), the bytes stay as they are.
std::string fileNameFromGbk(const std::string& gbk);
