#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <clocale>

#include "platform/file_names.h"

namespace {

// The character set of the locale the environment names. The program's own locale is put
// back afterwards: its texts are GBK bytes that no locale-dependent call may reinterpret.
bool localeIsUtf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

// The UTF-8 form of a GBK text, or false when the text is not GBK.
bool gbkToUtf8(const std::string& gbk, std::string& utf8) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = gbk;
    // A GBK character of two bytes is at most three in UTF-8.
    std::string out(gbk.size() * 3 / 2 + 4, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || inLeft != 0) return false;
    out.resize(out.size() - outLeft);
    utf8 = out;
    return true;
}

}  // namespace

std::string fileNameFromGbk(const std::string& gbk) {
    std::string utf8;
    if (localeIsUtf8() && gbkToUtf8(gbk, utf8)) return utf8;
    return gbk;
}
