#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class Crew;
class Certificate;

// The positions of a record's fields in its data-file line, in the journal and in a change.
struct CrewField {
    enum : size_t { id, name, gender, birthDate, rank, phone, count };
};
struct CertField {
    // kind is the type code (1 competency, 2 health, 3 training); the meaning of extra1 and
    // extra2 follows from it.
    enum : size_t { number, owner, kind, name, issued, expires, issuer, extra1, extra2, count };
    // A certificate line needs its fields up to the issuer; the extras may be missing.
    static constexpr size_t required = issuer + 1;
};
// An account line of user.txt; the journal records an account as its name and role only.
struct AccountField {
    enum : size_t { name, token, role, count };
};
struct JournalAccountField {
    enum : size_t { name, role, count };
};

// The data-file line of a record, fields joined by tabs, without a line end.
std::string crewLineOf(const Crew& crew);
std::string certLineOf(const Certificate& cert);
// The same line appended to a text being built: a save writes a million of them.
void appendCrewLine(std::string& out, const Crew& crew);
void appendCertLine(std::string& out, const Certificate& cert);

// The record of a data-file line's fields; null when they make none (too few fields, an empty
// key, an unknown kind). A certificate's owner is not looked up here.
Crew* crewFromFields(const std::vector<std::string_view>& fields);
Certificate* certFromFields(const std::vector<std::string_view>& fields);
