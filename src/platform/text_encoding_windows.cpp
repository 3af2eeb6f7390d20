#include <windows.h>

#include "platform/text_encoding.h"

namespace {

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

// The bytes of the UTF-8 character at the start of the text. A character cut short counts as
// far as it goes, and a byte that begins no character counts alone, so that what follows is
// read anew.
size_t utf8CharWidth(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    const size_t width = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    size_t k = 1;
    while (k < width && k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) {
        ++k;
    }
    return k;
}

// The bytes of the GBK character at the start of the text: two after a lead byte, else one.
size_t gbkCharWidth(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    return lead >= 0x81 && lead <= 0xFE && text.size() >= 2 ? 2 : 1;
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

std::string utf8ToGbk(std::string_view utf8, std::vector<size_t>& unmapped) {
    std::wstring wide;
    bool lossless = false;
    if (toWide(CP_UTF8, utf8, wide)) {
        std::string out = fromWide(kGbk, wide, lossless);
        if (lossless || utf8.empty()) return out;
    }
    return convertEach(CP_UTF8, kGbk, utf8, utf8CharWidth, &unmapped);
}

std::string gbkToUtf8(std::string_view gbk) {
    std::wstring wide;
    bool lossless = false;
    if (toWide(kGbk, gbk, wide)) return fromWide(CP_UTF8, wide, lossless);
    return convertEach(kGbk, CP_UTF8, gbk, gbkCharWidth, nullptr);
}
