#include "console/console.h"

#include <iostream>

#include "platform/terminal.h"

namespace {

bool ended = false;

// One raw line from standard input, without its LF; empty once input has ended.
std::string readRawLine() {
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
    std::cout << "\n按回车键继续...";
    readRawLine();
}

std::string readLine(const std::string& prompt) {
    std::cout << prompt;
    return trim(readRawLine());
}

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
    std::cout << prompt;
    if (!stdinIsConsole()) return trim(readRawLine());
    std::cout.flush();
    std::string password;
    RawKeyboard keyboard;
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
    for (std::string_view value : values) {
        for (char c : value) {
            if (c != '\t' && isControlByte(c)) {
                std::cout << "  输入内容不能包含控制字符。\n";
                return true;
            }
        }
    }
    return false;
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
