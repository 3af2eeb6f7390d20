#include "console/console.h"

#include <iostream>

#include "console/line_editor.h"
#include "console/system_text.h"
#include "platform/encoding.h"
#include "platform/terminal.h"

namespace {

bool ended = false;

// At a terminal that hands over single keys, the program edits the line itself: a GBK
// character is erased and stepped over whole, and no key puts a control byte into the line.
bool editsLinesItself() { return stdinIsConsole() && !terminalEditsLines(); }

// Escape alone, or the start of a key's sequence: the rest of a sequence follows at once.
constexpr int kEscapeWaitMilliseconds = 30;

// The line as typed, in GBK whatever the terminal sends. `unsavable` is set when a character
// was typed that GBK has not, which the line could not keep.
std::string readEditedLine(const std::string& prompt, bool& unsavable) {
    LineEditor editor(prompt, terminalColumns(), keysAreUtf8());
    KeyDecoder decoder(keysAreUtf8() ? KeyEncoding::utf8 : KeyEncoding::gbk);
    unsavable = false;
    std::cout << editor.begin() << std::flush;
    for (;;) {
        const int byte = readTerminalByte(decoder.afterEscape() ? kEscapeWaitMilliseconds : -1);
        if (byte == kNoByteYet) {
            decoder.pause();
            continue;
        }
        if (byte < 0) {
            ended = true;
            std::cout << '\n' << std::flush;
            return "";
        }
        const std::optional<EditKey> key = decoder.take(static_cast<unsigned char>(byte));
        if (!key) continue;
        if (key->kind == EditKey::unsavable) unsavable = true;
        if (key->kind == EditKey::endOfInput) {
            if (!editor.text().empty()) continue;
            ended = true;
            std::cout << '\n' << std::flush;
            return "";
        }
        std::cout << editor.apply(*key) << std::flush;
        if (key->kind == EditKey::enter) return editor.text();
    }
}

// Writes the prompt and reads one raw line, without its LF; empty once input has ended.
std::string readRawLine(const std::string& prompt) {
    if (editsLinesItself() && !ended) {
        // Before the prompt is shown: keys typed from then on are shown once, as they are read.
        holdKeysOneByOne();
        std::string line;
        for (;;) {
            std::cout << prompt;
            bool unsavable = false;
            line = readEditedLine(prompt, unsavable);
            if (!unsavable || ended) break;
            // Stored without that character, the answer would not be what was typed: asked again.
            std::cout << "  输入内容含有无法保存的字符。\n";
        }
        // A command in a UTF-8 locale is given what was typed as the terminal sent it: UTF-8.
        return speakingUtf8() ? utf8FromGbk(line) : line;
    }
    std::cout << prompt;
    std::cout.flush();
    std::string line;
    if (ended) return line;
    if (!std::getline(std::cin, line)) {
        ended = true;
        line.clear();
    }
    return line;
}

}  // namespace

void printLine(int count, char c) {
    // No flush: output is flushed before every read, which is when the user must see it.
    if (count > 0) std::cout << std::string(static_cast<size_t>(count), c);
    std::cout << '\n';
}

void printTitle(const std::string& title) {
    printLine(72, '=');
    std::cout << "  " << title << '\n';
    printLine(72, '=');
}

bool stdinIsConsole() {
    static const bool console = stdinIsTerminal();
    return console;
}

void clearScreen() {
    if (stdinIsConsole()) clearTerminal();
}

void waitEnter() {
    if (!stdinIsConsole()) return;
    readRawLine("\n按回车键继续...");
}

std::string readLine(const std::string& prompt) { return trim(readRawLine(prompt)); }

bool readYesNo(const std::string& prompt) {
    const std::string answer = readLine(prompt);
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "是";
}

int readInt(const std::string& prompt, int defaultValue) {
    int value = defaultValue;
    if (!strToInt(readLine(prompt), value)) return defaultValue;
    return value;
}

std::string readPassword(const std::string& prompt) {
    if (!stdinIsConsole()) return trim(readRawLine(prompt));
    holdKeysOneByOne();
    std::cout << prompt << std::flush;
    std::string password;
    for (;;) {
        int key = readKey();
        if (key < 0) {
            ended = true;
            break;
        }
        if (key == 13 || key == 10) break;
        if (key == 8) {
            if (!password.empty()) {
                password.pop_back();
                std::cout << "\b \b" << std::flush;
            }
        } else if (key == 0 || key == 224) {
            readKey();
        } else if (key >= 32 && key <= 126) {
            password.push_back(static_cast<char>(key));
            std::cout << '*' << std::flush;
        }
    }
    std::cout << '\n' << std::flush;
    return password;
}

std::optional<std::string> readEdit(const std::string& label, const std::string& current) {
    std::string answer = readLine(label + "[" + screenText(current) + "]: ");
    if (answer.empty()) return std::nullopt;
    return answer;
}

std::string readKeep(const std::string& label, const std::string& current) {
    return readEdit(label, current).value_or(current);
}

bool refuseControlBytes(std::initializer_list<std::string_view> values) {
    const char* refusal = controlRefusal(values);
    if (refusal != nullptr) std::cout << "  " << refusal << '\n';
    return refusal != nullptr;
}

bool inputEnded() { return ended; }

int readChoice() {
    const int choice = readInt("请选择：", -1);
    return inputEnded() ? 0 : choice;
}

int readMenu(const std::string& title, const char* choiceLines) {
    clearScreen();
    printTitle(title);
    std::cout << choiceLines;
    printLine(72, '-');
    return readChoice();
}

void printStaleNotice(const std::string& readAt) {
    if (readAt.empty()) return;
    std::cout << "  注意：暂时连不上数据库，以下是 " << readAt << " 读取的数据。\n";
}
