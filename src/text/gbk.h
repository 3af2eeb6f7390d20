#pragma once

#include <cstddef>
#include <string_view>

// A GBK character is a byte below 0x80 on its own, or a lead byte 0x81 to 0xFE and a trail byte
// 0x40 to 0xFE but 0x7F; the bytes 0x80 and 0xFF begin no character.
constexpr bool isGbkLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
constexpr bool isGbkTrail(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

// The walk over a text's characters: the bytes of the one at the offset, two for a lead byte
// with a byte after it, else one.
inline size_t gbkCharBytes(std::string_view text, size_t at) {
    return isGbkLead(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}
