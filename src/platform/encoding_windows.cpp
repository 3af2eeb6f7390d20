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

constexpr UINT kGbk = 936;

// The UTF-16 form of text in a code page; false when the text is not whole in it.
bool toWide(UINT codePage, std::string_view text, std::wstring& wide) {
    wide.clear();
    if (text.empty()) return true;
    const int size = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<size_t>(length));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                               length) == length;
}

// The text of UTF-16 in a code page; `lossless` tells whether every character had a form there.
std::string fromWide(UINT codePage, const std::wstring& wide, bool& lossless) {
    lossless = true;
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    BOOL* flag = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
    const int length =
        WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, fallback, flag);
    std::string out(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        WideCharToMultiByte(codePage, flags, wide.data(), size, out.data(), length, fallback, flag);
    }
    lossless = length > 0 && !usedDefault;
    return out;
}

// Character by character, for a text that did not convert whole: ASCII is carried over as it
// is, every other character alone, and what does not convert becomes "?".
std::string convertEach(UINT from, UINT to, std::string_view text,
                        size_t (*width)(std::string_view), std::vector<size_t>* unmapped) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::wstring wide;
    size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        const size_t n = width(text.substr(i));
        bool lossless = false;
        std::string one;
        if (toWide(from, text.substr(i, n), wide)) one = fromWide(to, wide, lossless);
        if (lossless) {
            out += one;
        } else {
            if (unmapped) unmapped->push_back(out.size());
            out += '?';
        }
        i += n;
    }
    return out;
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

void gbkFromUtf8MarkedInPlace(std::string& text, size_t from, std::vector<size_t>& unmapped) {
    text = gbkFromUtf8Marked(std::string_view(text).substr(from), unmapped);
}

std::string gbkFromUtf8Marked(std::string_view utf8, std::vector<size_t>& unmapped) {
    std::wstring wide;
    bool lossless = false;
    if (toWide(CP_UTF8, utf8, wide)) {
        std::string out = fromWide(kGbk, wide, lossless);
        if (lossless || utf8.empty()) return out;
    }
    return convertEach(CP_UTF8, kGbk, utf8, utf8CharWidth, &unmapped);
}
