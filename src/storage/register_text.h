#pragma once

#include <string>
#include <vector>

#include "model/crew_register.h"
#include "platform/files.h"
#include "storage/line_reader.h"

// The register's text files: crew.txt holds one crew member per line, cert.txt one certificate
// per line (model/records.h has the fields of a line), each ended by kLineEnd. Lines that make
// no record are kept aside and, by a save, moved to the side files crew.txt.rejected and
// cert.txt.rejected.

enum class RegisterRead { ok, crewUnreadable, certUnreadable };

// Replaces the register by what the lines hold: crew members in order, each certificate after
// the first crew member of its staff number, the lines that make no record kept aside. A cert
// file that is missing holds no certificate. When either cannot be read the register is left as
// it was.
RegisterRead readRegister(const LineSource& crewLines, const LineSource& certLines,
                          CrewRegister& reg);

// The content of each file as a save writes it.
std::string crewTextOf(const CrewRegister& reg);
std::string certTextOf(const CrewRegister& reg);
// The same, written to a staged file and finished.
bool writeCrewFile(StagedFile& file, const CrewRegister& reg);
bool writeCertFile(StagedFile& file, const CrewRegister& reg);

// The side file of the lines a save drops.
std::string rejectedFileOf(const std::string& dataFile);
// Appends the lines a save drops as they were, under a line with the time of the save, whole
// or not at all: a save whose lines could not be kept keeps them in the data file.
bool keepRejected(const std::string& dataFile, const std::vector<std::string>& lines,
                  const std::string& time);
