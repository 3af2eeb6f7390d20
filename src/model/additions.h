#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "model/certificate.h"
#include "model/crew.h"

// Records made and checked before they are added, to be added as one change
// (CrewManager::addAll): the form a long list of additions takes, an import of a million rows,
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
