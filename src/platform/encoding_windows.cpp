#include <windows.h>

#include "platform/encoding.h"

namespace {

// Through UTF-16: text of one code page into another; false when the source is not text of its
// code page (MB_ERR_INVALID_CHARS) or a character has no form in the target.
bool recode(UINT from, UINT to, std::string_view text, std::string& out, bool lossy) {
    if (text.empty()) {
        out.clear();
        return true;
    }
    const DWORD check = lossy ? 0 : MB_ERR_INVALID_CHARS;
    const int wide =
        MultiByteToWideChar(from, check, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (wide <= 0) return false;
    std::wstring units(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(from, check, text.data(), static_cast<int>(text.size()), units.data(),
                        wide);
    BOOL defaulted = FALSE;
    BOOL* lost = to == CP_UTF8 ? nullptr : &defaulted;
    const int bytes = WideCharToMultiByte(to, 0, units.data(), wide, nullptr, 0, nullptr, lost);
    if (bytes <= 0) return false;
    std::string result(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(to, 0, units.data(), wide, result.data(), bytes, nullptr, lost);
    if (!lossy && defaulted) return false;
    out = std::move(result);
    return true;
}

}  // namespace

// The console of code page 936 is GBK: nothing is converted.
bool systemUsesUtf8() { return false; }

std::string utf8FromGbk(std::string_view gbk) {
    std::string utf8;
    if (!recode(936, CP_UTF8, gbk, utf8, true)) return std::string(gbk);
    return utf8;
}

bool gbkFromUtf8(std::string_view utf8, std::string& gbk) {
    return recode(CP_UTF8, 936, utf8, gbk, false);
}

bool utf8FromGbkExactly(std::string_view gbk, std::string& utf8) {
    return recode(936, CP_UTF8, gbk, utf8, false);
}
