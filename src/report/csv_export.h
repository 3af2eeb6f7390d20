#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "transfer/sheet_columns.h"

class CrewManager;

// The register as a spreadsheet's comma-separated text, in GBK: a header of the column names,
// then one row per crew member or certificate in the register's order, every line ended by
// CR LF. Certificates carry the kind's name, the remaining days against today's day count and
// the status word after their own columns. The text is handed on in blocks of whole lines,
// which the receiver empties.
void writeSheet(Sheet sheet, const CrewManager& manager, int todayDays,
                const std::function<void(std::string&)>& onBlock);

// One field as it is written: quoted when it holds a comma, a quote, a line break or blanks
// at either end; a value a spreadsheet would take for a formula gets a "'" first.
void appendCsvField(std::string& row, std::string_view value);

// Writes the sheet to the file in UTF-8 with its byte order mark, as spreadsheets on a Chinese
// system open it; whatever has the name (an earlier sheet, a link) is replaced whole, never
// written through. False when it cannot be written; the old file is then as it was.
bool exportSheet(Sheet sheet, const CrewManager& manager, const std::string& path);
