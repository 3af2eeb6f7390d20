#include "model/records.h"

#include <initializer_list>

#include "console/text.h"
#include "model/certificate.h"
#include "model/crew.h"

namespace {

std::string joinTabs(std::initializer_list<std::string_view> values) {
    std::string line;
    bool first = true;
    for (std::string_view value : values) {
        if (!first) line += '\t';
        line += value;
        first = false;
    }
    return line;
}

Date dateOrDefault(std::string_view text) {
    Date date;
    Date::parse(text, date);
    return date;
}

std::string_view field(const std::vector<std::string_view>& fields, size_t index) {
    return index < fields.size() ? fields[index] : std::string_view();
}

}  // namespace

std::string crewLineOf(const Crew& crew) {
    return joinTabs(
        {crew.id, crew.name, crew.gender, crew.birthDate.toString(), crew.rank, crew.phone});
}

std::string certLineOf(const Certificate& cert) {
    return joinTabs({cert.certNo, cert.crewId, std::to_string(cert.typeCode()), cert.name,
                     cert.issueDate.toString(), cert.expiryDate.toString(), cert.issuer,
                     cert.extra1(), cert.extra2()});
}

Crew* crewFromFields(const std::vector<std::string_view>& fields) {
    if (fields.size() < CrewField::count || fields[CrewField::id].empty()) return nullptr;
    return new Crew(std::string(fields[CrewField::id]), std::string(fields[CrewField::name]),
                    std::string(fields[CrewField::gender]),
                    dateOrDefault(fields[CrewField::birthDate]),
                    std::string(fields[CrewField::rank]), std::string(fields[CrewField::phone]));
}

Certificate* certFromFields(const std::vector<std::string_view>& fields) {
    if (fields.size() < CertField::required || fields[CertField::number].empty()) return nullptr;
    int type = 0;
    strToInt(std::string(fields[CertField::kind]), type);
    return createCertificate(
        type, std::string(fields[CertField::number]), std::string(fields[CertField::owner]),
        std::string(fields[CertField::name]), std::string(fields[CertField::issuer]),
        dateOrDefault(fields[CertField::issued]), dateOrDefault(fields[CertField::expires]),
        std::string(field(fields, CertField::extra1)),
        std::string(field(fields, CertField::extra2)));
}
