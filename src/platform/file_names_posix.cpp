/*
 * Chooses a file name's bytes; a failed exact conversion keeps the GBK.
 */
#include "platform/encoding.h"
#include "platform/file_names.h"

std::string fileNameFromGbk(const std::string& gbk) {
    std::string utf8;
    if (systemUsesUtf8() && utf8FromGbkExactly(gbk, utf8)) return utf8;
    return gbk;
}
