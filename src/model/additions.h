#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/certificate.h"
#include "model/change.h"
#include "model/crew.h"
#include "platform/files.h"

class CrewRegister;

// Records made and checked before they are added, to be added as one change
// (CrewManager::apply): the form a long list of additions takes, an import of a million rows,
// so that each record is built and checked once. A position in the list counts the crew
// members first, then the certificates.
struct Additions {
    std::vector<std::unique_ptr<Crew>> crews;
    std::vector<std::unique_ptr<Certificate>> certs;
    // The owner of each certificate, in the register the records were checked against, when
    // they were found there (an import finds them as it checks); empty, they are looked up.
    std::vector<Crew*> owners;

    size_t size() const { return crews.size() + certs.size(); }
};

// What additions put in the register: its last `crews` crew members, and these certificates in
// the order added.
struct Added {
    size_t crews = 0;
    std::vector<const Certificate*> certs;
};

// Applies additions to the register in memory, as applyChange applies a list of changes: every
// crew member's staff number still free and every certificate's owner found, among them or in
// the register. The certificate numbers were checked against the register the records were made
// for; `changedSince` (it was read again since) checks them again, and sets the owners given
// aside. Refused, the register is as it was and the records stay in the list (refusedChange
// says which); applied, the register owns them and `added` names them.
ChangeResult applyChange(CrewRegister& reg, Additions& additions, bool changedSince, Added& added);

// The history lines of what additions put in, each with its line end, made in pieces as they
// are taken: the whole text would be as large as the data files. They come out the same each
// time; the register must still hold the records.
TextPieces historyOf(const CrewRegister& reg, const Added& added, const std::string& account);

// What additions put in as the records of a change: its additions as a dialogue's would be.
std::vector<RecordChange> recordsOf(const CrewRegister& reg, const Added& added);
// The additions as a list of changes, each with the fields of its record's line.
std::vector<Change> changesOf(const Additions& additions);
