#pragma once

#include <clocale>
#include <cwchar>
#include <string>

#include "platform/encoding.h"

// The columns a UTF-8 terminal gives a character, as the C library's wcwidth tells them in a
// UTF-8 locale: the measure terminal programs go by. -2 when the text is not one character, and
// always on Windows, whose C library has no wcwidth (and whose console the menus never speak
// UTF-8 to).
#ifdef _WIN32
inline int wcwidthOf(const std::string&) { return -2; }
#else
inline int wcwidthOf(const std::string& utf8) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wchar_t wide = 0;
    std::mbstate_t state{};
    const size_t used = std::mbrtowc(&wide, utf8.data(), utf8.size(), &state);
    const int width = used == utf8.size() ? ::wcwidth(wide) : -2;
    std::setlocale(LC_CTYPE, saved.c_str());
    return width;
}
#endif

// The same for a GBK character.
inline int wcwidthOfGbk(const std::string& gbk) { return wcwidthOf(utf8FromGbk(gbk)); }

// True where the C library has a UTF-8 locale to measure with.
inline bool wcwidthKnown() { return wcwidthOf("\xe4\xb8\xad") == 2; }
