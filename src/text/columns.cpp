#include "text/columns.h"

#include <array>
#include <string>

#include "platform/encoding.h"
#include "text/gbk.h"

namespace {

bool utf8Screen = false;

// The first code point of a UTF-8 text, or 0 when it begins with none.
unsigned firstCodePoint(std::string_view utf8) {
    if (utf8.empty()) return 0;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const size_t width = utf8CharWidth(utf8);
    if (lead < 0x80) return lead;
    unsigned code = lead >= 0xF0 ? lead & 0x07u : lead >= 0xE0 ? lead & 0x0Fu : lead & 0x1Fu;
    for (size_t k = 1; k < width; ++k)
        code = code << 6 | (static_cast<unsigned char>(utf8[k]) & 0x3Fu);
    return code;
}

// Whether a GBK pair shows narrow, found once per pair: a table of a million rows asks often.
bool pairIsNarrow(unsigned char lead, unsigned char trail) {
    static std::array<signed char, 65536> known = [] {
        std::array<signed char, 65536> unknown;
        unknown.fill(-1);
        return unknown;
    }();
    signed char& narrow = known[static_cast<size_t>(lead) << 8 | trail];
    if (narrow < 0) {
        const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
        // A pair that is no GBK character shows as one "?".
        narrow = isNarrowCodePoint(firstCodePoint(utf8FromGbk(pair))) ? 1 : 0;
    }
    return narrow == 1;
}

}  // namespace

bool isNarrowCodePoint(unsigned codePoint) {
    if (codePoint < 0x1100) return true;  // Latin, Greek, Cyrillic and the rest before Hangul
    // Punctuation, letterlike symbols, numerals, arrows, mathematical and technical signs,
    // enclosed numbers, box drawing, shapes, symbols: before the CJK radicals.
    if (codePoint >= 0x2000 && codePoint < 0x2E80) return true;
    return codePoint >= 0xE000 && codePoint <= 0xF8FF;  // the user-defined areas
}

int charColumns(std::string_view text, size_t offset, bool narrowAmbiguous) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (!isGbkLead(lead) || offset + 1 >= text.size()) return 1;
    if (!narrowAmbiguous) return 2;
    return pairIsNarrow(lead, static_cast<unsigned char>(text[offset + 1])) ? 1 : 2;
}

size_t textColumns(std::string_view text, bool narrowAmbiguous) {
    if (!narrowAmbiguous) return text.size();  // byte widths: a pair is two of each
    size_t columns = 0;
    size_t i = 0;
    while (i < text.size()) {
        const bool pair = isGbkLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
        columns += static_cast<size_t>(charColumns(text, i, true));
        i += pair ? 2 : 1;
    }
    return columns;
}

void setScreenShowsUtf8(bool utf8) { utf8Screen = utf8; }

bool screenShowsUtf8() { return utf8Screen; }
