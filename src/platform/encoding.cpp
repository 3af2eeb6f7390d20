/*
 * Measures one UTF-8 character from its lead byte and the continuation bytes present.
 */
#include "platform/encoding.h"

size_t utf8CharWidth(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    const size_t width = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    size_t k = 1;
    // The bytes E4 B8 41 give 2, since 41 continues nothing.
    while (k < width && k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) {
        ++k;
    }
    return k;
}
