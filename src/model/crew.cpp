/*
 * Stores a crew member's fields as given, unchecked, and frees the certificates it owns when it is
 * destroyed.
 */
#include "model/crew.h"

#include "model/certificate.h"

Crew::Crew(const std::string& id, const std::string& name, const std::string& gender,
           const Date& birthDate, const std::string& rank, const std::string& phone)
    : id(id), name(name), gender(gender), birthDate(birthDate), rank(rank), phone(phone) {}

Crew::~Crew() {
    for (Certificate* cert : certs) delete cert;
    certs.clear();
}
