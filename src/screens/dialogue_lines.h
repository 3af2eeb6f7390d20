#pragma once

#include <initializer_list>
#include <string_view>

struct ChangeResult;

// The lines the crew and certificate dialogues write alike: a refusal, and what became of a
// change.

// True, after writing the refusal, when a typed value holds a tab: the data files keep their
// fields apart by tabs.
bool refuseTabs(std::initializer_list<std::string_view> values);

// A dialogue's refusal on its own line, after two blanks.
void printRefusal(const char* refusal);

// What a saved, refused or failed change means to a dialogue: its success text (with the
// history's notice when its lines could not be written), the text of a number another run took
// or of a record gone, or its failure text.
void printOutcome(const ChangeResult& result, const char* done, const char* failed,
                  const char* taken, const char* missing);
