#pragma once

#include <cstddef>
#include <string_view>

// Columns a text takes on the terminal. A GBK console shows a double-byte character in two
// columns. A UTF-8 terminal shows some of them in one: the characters of East Asian ambiguous
// width (“ ” — ·, Greek, Cyrillic, box drawing) and those of the user-defined areas.

// True for a code point that a UTF-8 terminal shows in one column, among those GBK holds.
bool isNarrowCodePoint(unsigned codePoint);

// The columns of the character at the offset: one for a byte of its own, two for a GBK pair,
// or one for a pair that shows narrow where `narrowAmbiguous` is set.
int charColumns(std::string_view text, size_t offset, bool narrowAmbiguous);

// The columns of the whole text, counted the same way.
size_t textColumns(std::string_view text, bool narrowAmbiguous);

// Whether the screen is a UTF-8 terminal, whose table cells are padded by the columns it shows
// rather than by their bytes. Off unless the menus speak UTF-8.
void setScreenShowsUtf8(bool utf8);
bool screenShowsUtf8();
