#pragma once

#include <string>

#include "transfer/sheet_columns.h"

class Store;

// The file is opened by its path as given; `shown` is its name as the messages show it (GBK).

// brevinor export crew|certs FILE.csv: the register as a spreadsheet file, never in the place
// of one of the register's own files. Returns the exit status: 0 written, 1 when the file is
// one of those, the register cannot be read or the file cannot be written.
int exportCommand(Store& store, Sheet sheet, const std::string& path, const std::string& shown);

// brevinor import [--check] crew|certs FILE.csv: every row of the file added in one change, or
// none; first an administrator logs in. With checkOnly the file is only checked, and nobody
// logs in. A register in a database takes the rows as the text files do, in one change. Returns
// the exit status: 0 imported (or, with checkOnly, acceptable), 1 when nothing was imported.
int importCommand(Store& store, Sheet sheet, const std::string& path, const std::string& shown,
                  bool checkOnly);

// The sheet an argument names, crew or certs; false for any other word.
bool sheetNamed(const std::string& word, Sheet& sheet);
