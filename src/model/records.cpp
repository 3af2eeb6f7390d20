/*
 * Converts crew members and certificates to tab-joined lines and builds them again from split
 * fields. The order of the appends here must match the positions in CrewField and CertField,
 * because reading goes by position alone. Certificates have a fast path for writing, with a slower
 * one that gives the same layout for unusual values.
 */
#include "model/records.h"

#include <cstring>

#include "model/certificate.h"
#include "model/crew.h"
#include "text/text.h"

namespace {

Date dateOrDefault(std::string_view text) {
    Date date;
    // The result of the parse is not checked: a date that cannot be read does not refuse the
    // record.
    Date::parse(text, date);
    return date;
}

void appendFieldByField(std::string& out, const Certificate& cert) {
    out += cert.certNo;
    out += '\t';
    out += cert.crewId;
    out += '\t';
    const int type = cert.typeCode();
    if (type >= 0 && type <= 9) {
        out += static_cast<char>('0' + type);
    } else {
        out += std::to_string(type);
    }
    out += '\t';
    out += cert.name;
    out += '\t';
    cert.issueDate.appendTo(out);
    out += '\t';
    cert.expiryDate.appendTo(out);
    out += '\t';
    out += cert.issuer;
    out += '\t';
    cert.appendExtras(out);
}

// Copies the text to `at` and gives where it ends.
char* copied(char* at, const std::string& text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

std::string_view field(const std::vector<std::string_view>& fields, size_t index) {
    return index < fields.size() ? fields[index] : std::string_view();
}

}  // namespace

std::string crewLineOf(const Crew& crew) {
    std::string line;
    appendCrewLine(line, crew);
    return line;
}

std::string certLineOf(const Certificate& cert) {
    std::string line;
    appendCertLine(line, cert);
    return line;
}

void appendCrewLine(std::string& out, const Crew& crew) {
    out += crew.id;
    out += '\t';
    out += crew.name;
    out += '\t';
    out += crew.gender;
    out += '\t';
    crew.birthDate.appendTo(out);
    out += '\t';
    out += crew.rank;
    out += '\t';
    out += crew.phone;
}

void appendCertLine(std::string& out, const Certificate& cert) {
    // A save writes a million of these lines, and an import's history as many again: the line
    // up to the kind's own fields grows the text once and is copied into place.
    const int type = cert.typeCode();
    const size_t start = out.size();
    // Room for four texts, one type digit, two dates of 10 characters and seven tabs. Texts of 4,
    // 3, 5 and 6 bytes make 18 + 28 = 46.
    out.resize(start + cert.certNo.size() + cert.crewId.size() + cert.name.size() +
               cert.issuer.size() + 1 + 2 * 10 + 7);
    char* at = out.data() + start;
    at = copied(at, cert.certNo);
    *at++ = '\t';
    at = copied(at, cert.crewId);
    *at++ = '\t';
    *at++ = static_cast<char>('0' + type);
    *at++ = '\t';
    at = copied(at, cert.name);
    *at++ = '\t';
    // The digit already written is wrong for a code such as 12, but this test then sends the line
    // to the other path, which starts over.
    const bool plain =
        type >= 0 && type <= 9 && cert.issueDate.writeTo(at) && cert.expiryDate.writeTo(at + 11);
    if (!plain) {
        // A type code of two digits or a date outside the usual form: field by field.
        out.resize(start);
        appendFieldByField(out, cert);
        return;
    }
    // The dates fill 0 to 9 and 11 to 20, so the tab between them is at 10 and the next one at 21.
    at[10] = '\t';
    at += 21;
    *at++ = '\t';
    at = copied(at, cert.issuer);
    *at++ = '\t';
    // The extras are appended only after the last write through at, which would dangle if out
    // grew.
    cert.appendExtras(out);
}

Crew* crewFromFields(const std::vector<std::string_view>& fields) {
    // This check comes first because the fields below are indexed without a bounds test. The
    // caller owns the new record.
    if (fields.size() < CrewField::count || fields[CrewField::id].empty()) return nullptr;
    return new Crew(std::string(fields[CrewField::id]), std::string(fields[CrewField::name]),
                    std::string(fields[CrewField::gender]),
                    dateOrDefault(fields[CrewField::birthDate]),
                    std::string(fields[CrewField::rank]), std::string(fields[CrewField::phone]));
}

Certificate* certFromFields(const std::vector<std::string_view>& fields) {
    if (fields.size() < CertField::required || fields[CertField::number].empty()) return nullptr;
    // Starts at 0, which is no kind's code, so that type has a definite value before the
    // conversion.
    int type = 0;
    strToInt(std::string(fields[CertField::kind]), type);
    return createCertificate(
        type, std::string(fields[CertField::number]), std::string(fields[CertField::owner]),
        std::string(fields[CertField::name]), std::string(fields[CertField::issuer]),
        dateOrDefault(fields[CertField::issued]), dateOrDefault(fields[CertField::expires]),
        std::string(field(fields, CertField::extra1)),
        std::string(field(fields, CertField::extra2)));
}
