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
    if (fields.size() < 6 || fields[0].empty()) return nullptr;
    return new Crew(std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                    dateOrDefault(fields[3]), std::string(fields[4]), std::string(fields[5]));
}

Certificate* certFromFields(const std::vector<std::string_view>& fields) {
    if (fields.size() < 7 || fields[0].empty()) return nullptr;
    int type = 0;
    strToInt(std::string(fields[2]), type);
    return createCertificate(type, std::string(fields[0]), std::string(fields[1]),
                             std::string(fields[3]), std::string(fields[6]),
                             dateOrDefault(fields[4]), dateOrDefault(fields[5]),
                             std::string(field(fields, 7)), std::string(field(fields, 8)));
}
