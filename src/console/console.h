#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "console/text.h"

void printLine(int count, char c);
void printTitle(const std::string& title);

// The notice above figures read from memory while the database cannot be reached: readAt is
// when they were read, and nothing is written when it is empty.
void printStaleNotice(const std::string& readAt);

bool stdinIsConsole();
void clearScreen();
void waitEnter();

std::string readLine(const std::string& prompt);
bool readYesNo(const std::string& prompt);
int readInt(const std::string& prompt, int defaultValue);
std::string readPassword(const std::string& prompt);
std::string readKeep(const std::string& label, const std::string& current);
// The same question for an edit: what was typed, or nothing when Enter alone keeps the value.
std::optional<std::string> readEdit(const std::string& label, const std::string& current);

// True, after writing the refusal, when a typed value holds a control byte (isControlByte;
// tabs have their own refusal).
bool refuseControlBytes(std::initializer_list<std::string_view> values);

// True once a read has found standard input at its end; every later read returns at once.
bool inputEnded();

// A menu's choice ("请选择：", −1 when not a number). Once input has ended it is 0, so every
// menu returns and the program ends.
int readChoice();

// The form every menu below the main menu shares: the screen cleared, the title block, the
// choice lines as given, a line of 72 hyphens; then the choice, as readChoice reads it.
int readMenu(const std::string& title, const char* choiceLines);
