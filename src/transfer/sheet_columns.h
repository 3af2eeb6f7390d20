#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The two sheets the program exchanges with spreadsheets, and their columns by name.
enum class Sheet { crew, certs };

// Crew columns, in the order export writes them.
enum CrewColumn {
    crewIdColumn,
    crewNameColumn,
    genderColumn,
    birthColumn,
    rankColumn,
    phoneColumn
};
// Certificate columns, in the order export writes them; export adds the kind's name, the
// remaining days and the status word after them, which import passes over.
enum CertColumn {
    certNoColumn,
    ownerColumn,
    kindColumn,
    certNameColumn,
    issueColumn,
    expiryColumn,
    issuerColumn,
    dutyColumn,
    shipTypeColumn,
    institutionColumn,
    conclusionColumn,
    courseColumn
};

// The header names of a sheet's columns, by column.
const std::vector<const char*>& columnNames(Sheet sheet);
// The columns export adds to the certificates.
const std::vector<const char*>& certReportColumns();

// Where each column of a sheet is in a file, found by its header.
struct ColumnMap {
    std::vector<int> position;          // by column: the index of its field, or -1 when absent
    std::vector<std::string> missing;   // the names of required columns the header lacks
    std::vector<std::string> unknown;   // header names of no column (ignored)
    std::vector<std::string> repeated;  // names that head more than one field
};

// A column may be missing only where an empty value means something: the certificate name
// (the kind's name) and a kind's own fields (a row of another kind has no use for them).
ColumnMap mapColumns(Sheet sheet, const std::vector<std::string_view>& header);
