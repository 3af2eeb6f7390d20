#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/change.h"

// What a record read back from the history must be to come back into the register. The
// journal is a file every clerk of the folder may write, and a line may come from another
// register's journal: a record comes back only as a record the register's own files could
// hold. Its fields are split as the data files' reader splits a line; then the count is exact
// (a certificate's nine fields, the ninth empty for a training certificate), the first field
// is the key the line names, no field holds a control byte, every date is a calendar date and
// a certificate's kind is 1, 2 or 3. The kinds' content rules (a health certificate's two
// years, its 合格) are not applied: the register may hold a record that breaks them.

// The record's fields of a recorded crew member or certificate (Change::addCrew or addCert),
// as they are joined by tabs in the history.
std::vector<std::string> recordedFields(std::string_view record);

// Why these fields cannot come back as the record of that key, or empty when they can.
std::string recordedRecordProblem(Change::Kind kind, std::string_view key,
                                  const std::vector<std::string>& fields);
