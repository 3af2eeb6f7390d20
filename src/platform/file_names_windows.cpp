#include "platform/file_names.h"

// The ANSI file functions take GBK names as they are.
std::string fileNameFromGbk(const std::string& gbk) { return gbk; }
