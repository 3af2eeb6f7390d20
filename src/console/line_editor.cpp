#include "console/line_editor.h"

#include "platform/encoding.h"
#include "text/columns.h"
#include "text/gbk.h"

namespace {

EditKey keyOf(EditKey::Kind kind) { return EditKey{kind, {}}; }

std::string csiSequence(int count, char final) { return "\x1b[" + std::to_string(count) + final; }

// The text as the screen shows it: a Tab would jump to the next tab stop, so it is one blank.
std::string shown(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\t') c = ' ';
    }
    return out;
}

}  // namespace

std::optional<EditKey> KeyDecoder::single(unsigned char byte) {
    state_ = ground;
    if ((byte >= 0x20 && byte <= 0x7E) || byte == '\t') {
        return EditKey{EditKey::insert, std::string(1, byte)};
    }
    if (encoding_ == KeyEncoding::utf8 && byte >= 0x80) return beginUtf8(byte, false);
    if (isGbkLead(byte)) {
        lead_ = byte;
        state_ = lead;
        return std::nullopt;
    }
    switch (byte) {
        case 0x7F:
        case 0x08:
            return keyOf(EditKey::backspace);
        case '\r':
        case '\n':
            return keyOf(EditKey::enter);
        case 0x01:  // Ctrl-A
            return keyOf(EditKey::home);
        case 0x05:  // Ctrl-E
            return keyOf(EditKey::end);
        case 0x15:  // Ctrl-U
            return keyOf(EditKey::clear);
        case 0x04:  // Ctrl-D
            return keyOf(EditKey::endOfInput);
        case 0x1B:
            state_ = escape;
            return std::nullopt;
        default:  // other control bytes, and 0x80 and 0xFF, which begin no GBK character
            return std::nullopt;
    }
}

std::optional<EditKey> KeyDecoder::csiKey(unsigned char final) const {
    if (parameters_.empty()) {
        switch (final) {
            case 'D':
                return keyOf(EditKey::left);
            case 'C':
                return keyOf(EditKey::right);
            case 'H':
                return keyOf(EditKey::home);
            case 'F':
                return keyOf(EditKey::end);
            default:
                return std::nullopt;
        }
    }
    if (final != '~') return std::nullopt;
    // The numbered keys of the VT220 and of rxvt: 1 and 7 Home, 4 and 8 End, 3 Delete.
    if (parameters_ == "1" || parameters_ == "7") return keyOf(EditKey::home);
    if (parameters_ == "4" || parameters_ == "8") return keyOf(EditKey::end);
    if (parameters_ == "3") return keyOf(EditKey::erase);
    return std::nullopt;
}

std::optional<EditKey> KeyDecoder::beginUtf8(unsigned char lead, bool withAlt) {
    state_ = ground;
    // Bytes that begin no UTF-8 character (a lone continuation byte, C0, C1, F5 and above).
    if (lead < 0xC2 || lead > 0xF4) return std::nullopt;
    utf8_.assign(1, static_cast<char>(lead));
    utf8Width_ = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    utf8WithAlt_ = withAlt;
    state_ = utf8Char;
    return std::nullopt;
}

std::optional<EditKey> KeyDecoder::continueUtf8(unsigned char byte) {
    // A character cut short by another key is dropped; that key counts.
    if ((byte & 0xC0) != 0x80) return single(byte);
    utf8_.push_back(static_cast<char>(byte));
    if (utf8_.size() < utf8Width_) return std::nullopt;
    state_ = ground;
    std::string gbk;
    if (utf8WithAlt_) return std::nullopt;
    // The line holds GBK characters only: two bytes each.
    if (!gbkFromUtf8(utf8_, gbk) || gbk.size() != 2 ||
        !isGbkLead(static_cast<unsigned char>(gbk[0])) ||
        !isGbkTrail(static_cast<unsigned char>(gbk[1]))) {
        return keyOf(EditKey::unsavable);
    }
    return EditKey{EditKey::insert, gbk};
}

std::optional<EditKey> KeyDecoder::take(unsigned char byte) {
    switch (state_) {
        case ground:
            return single(byte);
        case lead:
            state_ = ground;
            if (isGbkTrail(byte))
                return EditKey{EditKey::insert, std::string{char(lead_), char(byte)}};
            return single(byte);  // the lead byte alone is dropped
        case escape:
            if (byte == '[') {
                parameters_.clear();
                state_ = csi;
                return std::nullopt;
            }
            if (byte == 'O') {
                parameters_.clear();
                state_ = ss3;
                return std::nullopt;
            }
            // A control byte after Escape is a key of its own; Alt with a printable key is
            // read whole and edits nothing.
            if (byte < 0x20 || byte == 0x7F) return single(byte);
            if (encoding_ == KeyEncoding::utf8 && byte >= 0x80) return beginUtf8(byte, true);
            state_ = ground;
            if (isGbkLead(byte)) {
                // Alt with a GBK character: its second byte goes with it.
                state_ = altLead;
            }
            return std::nullopt;
        case altLead:
            state_ = ground;
            if (isGbkTrail(byte)) return std::nullopt;
            return single(byte);
        case utf8Char:
            return continueUtf8(byte);
        case csi:
        case ss3:
            if (byte >= 0x20 && byte <= 0x3F) {
                // Parameters and intermediates; no key of ours needs more than a few.
                if (parameters_.size() < 16) parameters_.push_back(static_cast<char>(byte));
                return std::nullopt;
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                state_ = ground;
                return csiKey(byte);
            }
            // A sequence broken off by another key: that key counts.
            return single(byte);
    }
    return std::nullopt;
}

void KeyDecoder::pause() {
    if (state_ == escape) state_ = ground;
}

std::vector<EditKey> decodeKeys(std::string_view bytes, KeyEncoding encoding) {
    KeyDecoder decoder(encoding);
    std::vector<EditKey> keys;
    for (char byte : bytes) {
        if (auto key = decoder.take(static_cast<unsigned char>(byte))) keys.push_back(*key);
    }
    decoder.pause();
    return keys;
}

LineEditor::LineEditor(std::string_view prompt, int columns, bool narrowAmbiguous)
    : columns_(columns >= 2 ? columns : 80), narrowAmbiguous_(narrowAmbiguous), startColumn_(0) {
    int column = 0;
    for (size_t i = 0; i < prompt.size(); i += gbkCharBytes(prompt, i)) {
        const char c = prompt[i];
        if (c == '\n' || c == '\r') {
            column = 0;
            continue;
        }
        const int width = columnsAt(prompt, i);
        if (column + width > columns_) column = 0;
        column += width;
    }
    startColumn_ = column;
    end_ = {0, startColumn_};
}

std::string LineEditor::begin() {
    // A prompt that fills its last row leaves the terminal waiting to wrap; the text then
    // begins on the next row.
    if (startColumn_ < columns_) return "";
    startColumn_ = 0;
    end_ = {0, 0};
    return "\r\n";
}

LineEditor::Place LineEditor::advance(Place written, std::string_view text) const {
    for (size_t i = 0; i < text.size(); i += gbkCharBytes(text, i)) {
        const int width = columnsAt(text, i);
        // A character that does not fit at the end of a row starts the next one.
        if (written.column + width > columns_) written = {written.row + 1, 0};
        written.column += width;
    }
    return written;
}

LineEditor::Place LineEditor::shownAt(Place written, size_t offset) const {
    // After the text, the cursor needs one column; a row just filled leaves none.
    const int width = offset < text_.size() ? columnsAt(text_, offset) : 1;
    if (written.column + width > columns_) return {written.row + 1, 0};
    return written;
}

int LineEditor::columnsAt(std::string_view text, size_t offset) const {
    return charColumns(text, offset, narrowAmbiguous_);
}

LineEditor::Place LineEditor::placeOf(size_t offset) const {
    return shownAt(writtenTo(offset), offset);
}

size_t LineEditor::previousStart(size_t offset) const {
    size_t start = 0;
    for (size_t i = 0; i < offset; i += gbkCharBytes(text_, i)) start = i;
    return start;
}

size_t LineEditor::nextStart(size_t offset) const {
    return offset < text_.size() ? offset + gbkCharBytes(text_, offset) : offset;
}

std::string LineEditor::moveTo(Place from, Place to) const {
    std::string out;
    if (to.row < from.row) out += csiSequence(from.row - to.row, 'A');
    if (to.row > from.row) out += csiSequence(to.row - from.row, 'B');
    out += '\r';
    if (to.column > 0) out += csiSequence(to.column, 'C');
    return out;
}

std::string LineEditor::redrawFrom(size_t offset, Place written) {
    // From where the text before the offset ends, so that a character that moved to the next
    // row leaves no old one behind it; from the next row when that row is full.
    const Place from = written.column < columns_ ? written : Place{written.row + 1, 0};
    std::string out = moveTo({cursorRow_, 0}, from);
    out += "\x1b[J";  // the rest of the screen, where the longer text was
    const std::string_view rest = std::string_view(text_).substr(offset);
    out += shown(rest);
    end_ = advance(written, rest);
    const Place end = shownAt(end_, text_.size());
    // A text that fills its last row leaves the terminal waiting to wrap: wrap it now, so that
    // the terminal's cursor stands where the next character goes.
    if (!rest.empty() && end_.column == columns_) out += "\r\n";
    const Place cursor = placeOf(cursor_);
    if (cursor_ != text_.size()) out += moveTo(end, cursor);
    cursorRow_ = cursor.row;
    return out;
}

std::string LineEditor::apply(const EditKey& key) {
    const Place was = cursor_ == text_.size() ? shownAt(end_, cursor_) : placeOf(cursor_);
    switch (key.kind) {
        case EditKey::insert: {
            if (cursor_ == text_.size()) {
                // Typed at the end: the terminal's cursor is there, and nothing follows it.
                text_ += key.text;
                cursor_ = text_.size();
                end_ = advance(end_, key.text);
                std::string out = shown(key.text);
                if (end_.column == columns_) out += "\r\n";
                cursorRow_ = shownAt(end_, cursor_).row;
                return out;
            }
            const Place written = writtenTo(cursor_);
            const size_t from = cursor_;
            text_.insert(cursor_, key.text);
            cursor_ += key.text.size();
            return redrawFrom(from, written);
        }
        case EditKey::backspace: {
            if (cursor_ == 0) return "";
            const size_t start = previousStart(cursor_);
            text_.erase(start, cursor_ - start);
            cursor_ = start;
            return redrawFrom(start, writtenTo(start));
        }
        case EditKey::erase:
            if (cursor_ == text_.size()) return "";
            text_.erase(cursor_, nextStart(cursor_) - cursor_);
            return redrawFrom(cursor_, writtenTo(cursor_));
        case EditKey::clear:
            if (text_.empty()) return "";
            text_.clear();
            cursor_ = 0;
            return redrawFrom(0, {0, startColumn_});
        case EditKey::left:
            if (cursor_ == 0) return "";
            cursor_ = previousStart(cursor_);
            break;
        case EditKey::right:
            if (cursor_ == text_.size()) return "";
            cursor_ = nextStart(cursor_);
            break;
        case EditKey::home:
            if (cursor_ == 0) return "";
            cursor_ = 0;
            break;
        case EditKey::end:
            if (cursor_ == text_.size()) return "";
            cursor_ = text_.size();
            break;
        case EditKey::enter: {
            const Place end = shownAt(end_, text_.size());
            std::string out = cursor_ == text_.size() ? "" : moveTo(was, end);
            cursor_ = text_.size();
            cursorRow_ = end.row;
            // A text that filled its last row is already on a new one.
            if (!(end.column == 0 && end.row > 0)) out += '\n';
            return out;
        }
        case EditKey::endOfInput:
        case EditKey::unsavable:
            return "";
    }
    const Place now = placeOf(cursor_);
    cursorRow_ = now.row;
    return moveTo(was, now);
}
