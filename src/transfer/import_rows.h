#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "model/additions.h"
#include "transfer/sheet_columns.h"
#include "transfer/sheet_text.h"

class CrewManager;
class SheetFile;

// A sheet's rows checked as the add dialogues check what is typed, against a register and
// against the rows before them: the additions of the rows that pass and why each other row is
// refused.
struct ImportPlan {
    ColumnMap columns;
    // "  第 N 行：" and the dialogue's refusal, in the file's order.
    std::vector<std::string> refusals;
    // The rows that pass.
    size_t accepted = 0;
    // The record of each row that passes, made and checked once, in the file's order, and the
    // line each row begins on (none when only checking).
    Additions additions;
    std::vector<size_t> lines;
};

// Called now and then with the lines read so far and the file's lines.
using ImportProgress = std::function<void(size_t done, size_t total)>;

// Checks every row of the text; the header is its first record. With columns missing, no row
// is checked. The records are kept only when asked for: a check alone has no use for them.
ImportPlan planImport(Sheet sheet, const SheetText& text, const CrewManager& manager,
                      bool keepRecords = true, const ImportProgress& progress = nullptr);
// The same for a file read a part at a time; a read that fails ends the check (file.failed()).
ImportPlan planImport(Sheet sheet, SheetFile& file, const CrewManager& manager,
                      bool keepRecords = true, const ImportProgress& progress = nullptr);

// A row's refusal as the import lists it.
std::string rowRefusal(size_t line, const std::string& refusal);

// A value as a spreadsheet cell holds it: export puts a "'" before a text a spreadsheet would
// take for a formula (=, +, -, @ or their full-width forms ＝ ＋ － ＠, after any blanks, ASCII or
// the full-width one) or that begins with "'", in front of the blanks; import takes one such
// "'" away.
std::string cellOf(std::string_view value);
bool startsLikeAFormula(std::string_view value);
std::string_view valueOfCell(std::string_view cell);
