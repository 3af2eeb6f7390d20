#pragma once

// Line editing at a terminal that hands over single keys: keys are decoded from the bytes the
// terminal sends, then applied to the line being typed, which the screen shows as it is kept.
// Both are plain computations; the terminal itself is read and written by the caller.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct EditKey {
    enum Kind {
        insert,     // text: one printable ASCII byte, a Tab or one GBK character (two bytes)
        backspace,  // erase the character before the cursor
        erase,      // Delete: erase the character under the cursor
        left,
        right,
        home,
        end,
        clear,  // Ctrl-U: the whole line
        enter,
        endOfInput,  // Ctrl-D
        unsavable,   // a UTF-8 character that GBK has not: the line cannot be stored as typed
    };
    Kind kind = insert;
    std::string text;
    bool operator==(const EditKey&) const = default;
};

// How a terminal sends a typed character: as GBK, or as UTF-8 where a command speaks the
// system's UTF-8. A UTF-8 character is handed on in its GBK form, so the line is GBK either way;
// one that GBK has not gives the unsavable key, which edits nothing and lets the caller refuse
// the line.
enum class KeyEncoding { gbk, utf8 };

// Turns the bytes a terminal sends into keys. Keys that edit nothing (Up, Down, function keys,
// Alt with a key, other control bytes) are read whole and give no key. A Tab is kept as typed,
// so that the answer is refused as the same Tab from a pipe is.
class KeyDecoder {
  public:
    explicit KeyDecoder(KeyEncoding encoding = KeyEncoding::gbk) : encoding_(encoding) {}
    // The key this byte completes, if any.
    std::optional<EditKey> take(unsigned char byte);
    // True right after an Escape byte: whether it begins a sequence or is a key of its own is
    // told only by whether more bytes follow at once.
    bool afterEscape() const { return state_ == escape; }
    // No byte followed soon after the Escape: it was the Escape key, which edits nothing.
    void pause();

  private:
    enum State { ground, lead, escape, altLead, csi, ss3, utf8Char };
    std::optional<EditKey> single(unsigned char byte);
    std::optional<EditKey> csiKey(unsigned char final) const;
    std::optional<EditKey> beginUtf8(unsigned char lead, bool withAlt);
    std::optional<EditKey> continueUtf8(unsigned char byte);
    KeyEncoding encoding_;
    State state_ = ground;
    unsigned char lead_ = 0;
    std::string parameters_;
    std::string utf8_;  // the UTF-8 character read so far
    size_t utf8Width_ = 0;
    bool utf8WithAlt_ = false;
};

// All the keys in the bytes, as a terminal sending them at once would give them.
std::vector<EditKey> decodeKeys(std::string_view bytes, KeyEncoding encoding = KeyEncoding::gbk);

// The line being typed after a prompt, and what the screen must be sent to show it. Columns
// are counted as the terminal shows them (charColumns): on a GBK terminal a double-byte
// character is two columns, on a UTF-8 one a narrow character (“ ” — ·, Greek) is one; a
// character that does not fit at the end of a row moves whole to the next. A Tab is shown as one
// blank. Only what changed is sent: a key typed at the end of the line sends the key alone (and a
// line end when it fills the row), any other edit the text from where it changed to its end, so a
// long paste costs its own length, not the line's at every key.
class LineEditor {
  public:
    // The prompt has been written from the start of a row, on a terminal this many columns wide;
    // `narrowAmbiguous` where it is a UTF-8 terminal.
    LineEditor(std::string_view prompt, int columns, bool narrowAmbiguous = false);
    // What to send before the first key.
    std::string begin();

    // Applies a key and returns the bytes that bring the screen in line with the text.
    // Enter moves to the end of the text and to a new row.
    std::string apply(const EditKey& key);

    const std::string& text() const { return text_; }
    size_t cursor() const { return cursor_; }
    // Where a byte offset of the text stands on the screen: rows below the prompt's last row,
    // and the column.
    struct Place {
        int row = 0;
        int column = 0;
    };
    Place placeOf(size_t offset) const;

  private:
    size_t previousStart(size_t offset) const;
    size_t nextStart(size_t offset) const;
    // Where writing reaches after the given text, from a place: the column may be one past the
    // row's last (a row just filled).
    Place advance(Place written, std::string_view text) const;
    // Where writing reaches after the text's first bytes.
    Place writtenTo(size_t offset) const {
        return advance({0, startColumn_}, {text_.data(), offset});
    }
    // Where the character at the offset (or the cursor after the text) stands, from where
    // writing reached before it.
    Place shownAt(Place written, size_t offset) const;
    // Rewrites the text from an offset, where writing reached the given place, to its end.
    std::string redrawFrom(size_t offset, Place written);
    std::string moveTo(Place from, Place to) const;
    std::string text_;
    size_t cursor_ = 0;
    // The columns of the character at the offset, as this terminal shows it.
    int columnsAt(std::string_view text, size_t offset) const;
    int columns_;
    bool narrowAmbiguous_;
    int startColumn_;
    int cursorRow_ = 0;  // where the terminal's cursor is, in rows below the first
    Place end_;          // where writing reached after the whole text
};
