#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wcwidth.h"

namespace {

const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[F";
const std::string kDelete = "\x1b[3~";
const std::string kF1 = "\x1bOP";
const std::string kF5 = "\x1b[15~";

// The line as Enter leaves it, after the keys were sent all at once.
std::string typed(const std::string& keys, int columns = 100) {
    LineEditor editor("姓名：", columns);
    for (const EditKey& key : decodeKeys(keys)) {
        editor.apply(key);
        if (key.kind == EditKey::enter) break;
    }
    return editor.text();
}

// A terminal as far as the editor drives it: GBK characters two columns wide (on a UTF-8
// terminal, as wide as wcwidth says) that move whole to the next row when they do not fit, the wait
// to wrap after the last column, CR, LF (sent as CR LF by the terminal driver), cursor up, down and
// right, and erasing to the end of the screen.
class ScreenModel {
  public:
    explicit ScreenModel(int columns, bool utf8 = false) : columns_(columns), utf8_(utf8) {}

    void write(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c == '\r') {
                column_ = 0;
                pending_ = false;
            } else if (c == '\n') {
                ++row_;
                column_ = 0;
                pending_ = false;
            } else if (c == 0x1b) {
                ASSERT_LT(i + 2, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[');
                size_t j = i + 2;
                int count = 0;
                bool counted = false;
                while (bytes[j] >= '0' && bytes[j] <= '9') {
                    count = count * 10 + (bytes[j++] - '0');
                    counted = true;
                }
                if (!counted) count = 1;
                pending_ = false;
                switch (bytes[j]) {
                    case 'A':
                        row_ = std::max(0, row_ - count);
                        break;
                    case 'B':
                        row_ += count;
                        break;
                    case 'C':
                        column_ = std::min(columns_ - 1, column_ + count);
                        break;
                    case 'J':
                        cell(row_, column_);
                        for (int k = column_; k < columns_; ++k) rows_[row_][k].clear();
                        rows_.resize(row_ + 1);
                        break;
                    default:
                        FAIL() << "unexpected sequence " << bytes.substr(i, j - i + 1);
                }
                i = j;
            } else {
                const size_t bytesOf = c >= 0x81 ? 2 : 1;
                std::string character = bytes.substr(i, bytesOf);
                i += bytesOf - 1;
                const int width = bytesOf == 2 && utf8_ ? wcwidthOfGbk(character) : int(bytesOf);
                if (pending_) {
                    ++row_;
                    column_ = 0;
                    pending_ = false;
                }
                if (column_ + width > columns_) {
                    ++row_;
                    column_ = 0;
                }
                cell(row_, column_) = character;
                if (width == 2) cell(row_, column_ + 1) = kSecondHalf;
                if (column_ + width == columns_) {
                    column_ = columns_ - 1;
                    pending_ = true;
                } else {
                    column_ += width;
                }
            }
        }
    }

    // Every character on the screen in reading order; cells never written are left out.
    std::string shown() const {
        std::string all;
        for (const auto& row : rows_) {
            for (const std::string& c : row) {
                if (c != kSecondHalf) all += c;
            }
        }
        return all;
    }
    int row() const { return row_; }
    int column() const { return column_; }
    bool pending() const { return pending_; }

  private:
    std::string& cell(int row, int column) {
        if (static_cast<int>(rows_.size()) <= row) rows_.resize(row + 1);
        rows_[row].resize(columns_);
        return rows_[row][column];
    }
    inline static const std::string kSecondHalf = "\x01";
    int columns_;
    bool utf8_;
    int row_ = 0;
    int column_ = 0;
    bool pending_ = false;
    std::vector<std::vector<std::string>> rows_;
};

// A Tab in the line is shown as one blank.
std::string asShown(std::string text) {
    for (char& c : text) {
        if (c == '\t') c = ' ';
    }
    return text;
}

}  // namespace

TEST(KeyDecoder, BytesGiveKeys) {
    using K = EditKey;
    const struct {
        std::string bytes;
        std::vector<EditKey> keys;
    } cases[] = {
        {"a", {{K::insert, "a"}}},
        {"\xc0\xee", {{K::insert, "\xc0\xee"}}},  // 李
        {"\x81\x40\xfe\xfe", {{K::insert, "\x81\x40"}, {K::insert, "\xfe\xfe"}}},
        {"\xc0"
         "a",
         {{K::insert,
           "\xc0"
           "a"}}},                           // 0x61 is a second byte
        {"\xc0\x7f", {{K::backspace, ""}}},  // lead dropped, DEL alone
        {"\xc0\x20", {{K::insert, " "}}},    // lead dropped
        {"\xc0\x0d", {{K::enter, ""}}},
        {"\x80\xff"
         "x",
         {{K::insert, "x"}}},  // begin no character
        {"\x7f\x08", {{K::backspace, ""}, {K::backspace, ""}}},
        {"\r\n", {{K::enter, ""}, {K::enter, ""}}},
        {"\x01\x05\x15\x04", {{K::home, ""}, {K::end, ""}, {K::clear, ""}, {K::endOfInput, ""}}},
        {kLeft + kRight, {{K::left, ""}, {K::right, ""}}},
        {"\x1bOD\x1bOC", {{K::left, ""}, {K::right, ""}}},
        {kHome + kEnd + "\x1bOH\x1bOF" + "\x1b[1~\x1b[4~",
         {{K::home, ""}, {K::end, ""}, {K::home, ""}, {K::end, ""}, {K::home, ""}, {K::end, ""}}},
        {kDelete, {{K::erase, ""}}},
        {kUp + kDown + kF1 + kF5 + "\x1b[1;5D" + "\x1b[2~" + "\x1b[200~", {}},
        {"\x1bx"
         "y",
         {{K::insert, "y"}}},  // Alt-x
        {"\x1b\xc0\xee"
         "y",
         {{K::insert, "y"}}},            // Alt with a GBK character
        {"\x1b[1\r", {{K::enter, ""}}},  // a sequence cut short by Enter
        {"\x1b\x1b[D", {{K::left, ""}}},
        {"\t", {{K::insert, "\t"}}},       // kept, to be refused as a Tab from a pipe is
        {"\x02\x06\x0b\x0c\x1c\x1f", {}},  // other control bytes
        {"\x1b", {}},                      // Escape alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeKeys(c.bytes), c.keys) << testing::PrintToString(c.bytes);
}

// A command in a UTF-8 locale: each typed character reaches the line in its GBK form.
TEST(KeyDecoder, Utf8CharactersGiveTheirGbkForm) {
    using K = EditKey;
    const std::string li = "\xe6\x9d\x8e";     // 李 in UTF-8
    const std::string zhong = "\xe4\xb8\xad";  // 中
    const struct {
        std::string bytes;
        std::vector<EditKey> keys;
    } cases[] = {
        {li + "a", {{K::insert, "李"}, {K::insert, "a"}}},
        {li + zhong + "\x7f", {{K::insert, "李"}, {K::insert, "中"}, {K::backspace, ""}}},
        {"\xc2\xb7", {{K::insert, "\xa1\xa4"}}},  // the middle dot, two bytes in UTF-8
        {"\xf0\x9f\x98\x80"
         "x",
         {{K::unsavable, ""}, {K::insert, "x"}}},  // an emoji, which GBK has not
        {"\xed\x95\x9c", {{K::unsavable, ""}}},    // a Korean syllable, which GBK has not
        {"\xe6\x9d\r", {{K::enter, ""}}},          // cut short by Enter
        {"\xe6\x9d" + zhong, {{K::insert, "中"}}},
        {"\x80\xbf\xc0\xc1\xf5\xff"
         "y",
         {{K::insert, "y"}}},                     // begin no character
        {"\x1b" + li + "z", {{K::insert, "z"}}},  // Alt with a Chinese character
        {"\x1b[D" + li + "\x1b[3~", {{K::left, ""}, {K::insert, "李"}, {K::erase, ""}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeKeys(c.bytes, KeyEncoding::utf8), c.keys)
            << testing::PrintToString(c.bytes);
    }
}

TEST(LineEditor, KeysGiveTheLine) {
    const struct {
        std::string keys;
        std::string line;
    } cases[] = {
        {"李卫冬\x7f东\r", "李卫东"},
        {"李卫冬\x08东\r", "李卫东"},
        {"ab李\x7f\x7f"
         "c\r",
         "ac"},
        {"李a\x7f\x7f\r", ""},
        {"\x7f\x7f"
         "a\r",
         "a"},  // Backspace on nothing
        {"李东" + kLeft + "卫\r", "李卫东"},
        {"ab" + kLeft + kLeft + kLeft + "x\r", "xab"},  // Left stops at the start
        {"李" + kRight + "x\r", "李x"},                 // Right stops at the end
        {"卫东" + kHome + "李" + kEnd + "!\r", "李卫东!"},
        {"bc\x01"
         "a\x05"
         "d\r",
         "abcd"},
        {"bc\x1b[1~a\x1b[4~d\x1bOHx\r", "xabcd"},
        {"李卫冬" + kLeft + kDelete + "东\r", "李卫东"},
        {"ab" + kDelete + "\r", "ab"},  // Delete at the end
        {"李" + kHome + kDelete + kDelete + "x\r", "x"},
        {"张" + kUp + kDown + kF1 + kF5 + "三\r", "张三"},
        {"旧名\x15新名\r", "新名"},
        {"a\tb\x1b"
         "c\r",
         "a\tb"},  // Tab kept, and Alt-c
        {"a\x04"
         "b\r",
         "ab"},  // Ctrl-D inside a line
        {"\xc0"
         "\x7f"
         "x\r",
         "x"},               // a lone lead byte
        {"一\r二\r", "一"},  // the first line only
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typed(c.keys), c.line) << testing::PrintToString(c.keys);
        EXPECT_EQ(typed(c.keys, 7), c.line) << testing::PrintToString(c.keys);  // wrapped
    }
}

// After every key, the screen shows the prompt and the line as the editor keeps it, and the
// terminal's cursor stands where the editor puts it: on narrow terminals the text wraps, and a
// GBK character that does not fit at the end of a row moves whole to the next.
// Applies the keys after the prompt and checks after every key that the screen shows the
// prompt and the line, with the terminal's cursor where the editor says.
void checkScreen(const std::string& prompt, int columns, const std::string& keys, bool utf8) {
    SCOPED_TRACE(testing::PrintToString(prompt) + " " + std::to_string(columns) + " " +
                 testing::PrintToString(keys) + (utf8 ? " UTF-8" : ""));
    ScreenModel screen(columns, utf8);
    screen.write(prompt);
    LineEditor editor(prompt, columns, utf8);
    screen.write(editor.begin());
    const int promptRow = screen.row();
    for (const EditKey& key : decodeKeys(keys)) {
        screen.write(editor.apply(key));
        ASSERT_EQ(screen.shown(), prompt + asShown(editor.text()));
        if (key.kind == EditKey::enter) {
            // On the row after the text's last.
            const LineEditor::Place end = editor.placeOf(editor.text().size());
            const bool wrapped = end.column == 0 && end.row > 0;
            EXPECT_EQ(screen.column(), 0);
            EXPECT_EQ(screen.row(), promptRow + end.row + (wrapped ? 0 : 1));
            continue;
        }
        const LineEditor::Place place = editor.placeOf(editor.cursor());
        ASSERT_FALSE(screen.pending());
        ASSERT_EQ(screen.row(), promptRow + place.row);
        ASSERT_EQ(screen.column(), place.column);
    }
}

TEST(LineEditor, TheScreenShowsWhatIsKept) {
    const std::string longChinese = "一二三四五六七八九十一二三四五六七八九十";
    const std::string sequences[] = {
        longChinese + "\x7f\x7f\x7f" + "甲乙",
        "a" + longChinese + kHome + "x" + kEnd + "\x7f" + kHome + kDelete + kDelete,
        longChinese + kLeft + kLeft + kLeft + kLeft + kLeft + kLeft + kLeft + "ab" + "\x7f\x7f\x7f",
        "abcdefghijklmnopqrstuvwxyz" + kHome + "李" + kRight + kRight + "\x7f" + "\x15" + "x",
        "ab李cd东ef" + kHome + kRight + kRight + kRight + "z" + kEnd + "\x7f\x7f\x7f\x7f\x7f",
        longChinese + "\r",
        "a\tb" + longChinese + "\t" + kHome + "\t" + kRight + "\x7f" + kEnd + "\t\t",
    };
    const struct {
        std::string prompt;
        int columns;
    } terminals[] = {{"姓名：", 7},  {"姓名：", 8}, {"姓名[张伟]: ", 9},
                     {"x", 11},      {"名", 10},    {"电话[13800000001]: ", 100},
                     {"请选择：", 8}};
    for (const auto& t : terminals) {
        for (const std::string& keys : sequences) checkScreen(t.prompt, t.columns, keys, false);
    }
}

// On a UTF-8 terminal the quotation marks, the dash, the middle dot, Greek and Cyrillic take one
// column where GBK gives them two: the line wraps and the cursor stands where the terminal puts
// them. A GBK terminal still gives them two.
TEST(LineEditor, TheScreenShowsWhatIsKeptWhereNarrowCharactersShowNarrow) {
    const std::string mixed = "“合格”—·αЖ一二三四五六七八九十“甲”";
    const std::string sequences[] = {
        mixed + "\x7f\x7f\x7f" + "甲乙",
        mixed + kHome + "“" + kEnd + "\x7f" + kHome + kDelete + kDelete,
        "a" + mixed + kLeft + kLeft + kLeft + kLeft + kLeft + "·" + "\x7f\x7f",
        mixed + "\r",
    };
    const struct {
        std::string prompt;
        int columns;
    } terminals[] = {{"姓名：", 7}, {"姓名：", 8}, {"职务[“合格”]: ", 9}, {"x", 11}};
    for (const auto& t : terminals) {
        for (const std::string& keys : sequences) {
            checkScreen(t.prompt, t.columns, keys, false);
            if (wcwidthKnown()) checkScreen(t.prompt, t.columns, keys, true);
        }
    }
}

// A paste at the end of the line sends each character once, and a line end for each row it
// fills: its own length, whatever the length of the line before it. Characters of both widths
// in turn make the double-width ones meet the row's end at every column.
TEST(LineEditor, APasteSendsItsOwnLengthAndTheScreenShowsIt) {
    std::string paste;
    while (paste.size() < 30000) paste += "a李bc张\t";
    for (const int columns : {7, 8, 80, 100}) {
        SCOPED_TRACE(columns);
        ScreenModel screen(columns);
        screen.write("姓名：");
        LineEditor editor("姓名：", columns);
        screen.write(editor.begin());
        size_t sent = 0;
        for (const EditKey& key : decodeKeys(paste)) {
            const std::string out = editor.apply(key);
            sent += out.size();
            screen.write(out);
        }
        EXPECT_EQ(editor.text(), paste);
        EXPECT_LE(sent, paste.size() + 2 * (paste.size() / (columns - 1) + 1));
        EXPECT_EQ(screen.shown(), "姓名：" + asShown(paste));
        const LineEditor::Place end = editor.placeOf(paste.size());
        EXPECT_EQ(screen.row(), end.row);
        EXPECT_EQ(screen.column(), end.column);
        EXPECT_FALSE(screen.pending());
    }
}
