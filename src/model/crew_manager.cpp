#include "model/crew_manager.h"

#include <string_view>
#include <unordered_map>

#include "console/text.h"
#include "model/certificate.h"
#include "model/fields.h"
#include "model/line_reader.h"
#include "platform/files.h"

namespace {

Date dateOrDefault(std::string_view text) {
    Date date;
    Date::parse(text, date);
    return date;
}

std::string_view field(const std::vector<std::string_view>& fields, size_t index) {
    return index < fields.size() ? fields[index] : std::string_view();
}

void appendLine(StagedWriter& out, std::initializer_list<std::string_view> values) {
    bool first = true;
    for (std::string_view value : values) {
        if (!first) out.append("\t", 1);
        out.append(value.data(), value.size());
        first = false;
    }
    out.append(kLineEnd, std::char_traits<char>::length(kLineEnd));
}

}  // namespace

CrewManager::CrewManager(const std::string& crewFile, const std::string& certFile)
    : crewFile(crewFile), certFile(certFile) {}

CrewManager::~CrewManager() {
    for (Crew* crew : crews) delete crew;
    crews.clear();
}

bool CrewManager::load() {
    std::vector<std::string_view> fields;
    const bool crewRead = forEachLine(crewFile, [&](std::string_view line) {
        splitFields(line, fields);
        if (fields.size() < 6 || fields[0].empty()) return;
        Crew* crew =
            new Crew(std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                     dateOrDefault(fields[3]), std::string(fields[4]), std::string(fields[5]));
        crews.push_back(crew);
    });
    if (!crewRead) return false;

    // Certificates attach to the first crew member with their staff number. The index is built
    // once the count is known, so it never grows while it is filled.
    std::unordered_map<std::string_view, Crew*> byId;
    byId.reserve(crews.size());
    for (Crew* crew : crews) byId.emplace(crew->id, crew);

    // A crew member's certificates usually follow one another, so the last owner is tried first.
    std::string_view lastId;
    Crew* lastOwner = nullptr;
    forEachLine(certFile, [&](std::string_view line) {
        splitFields(line, fields);
        if (fields.size() < 7 || fields[0].empty()) return;
        int type = 0;
        strToInt(std::string(fields[2]), type);
        if (lastOwner == nullptr || fields[1] != lastId) {
            const auto owner = byId.find(fields[1]);
            if (owner == byId.end()) return;
            lastOwner = owner->second;
            lastId = owner->first;
        }
        Certificate* cert = createCertificate(
            type, std::string(fields[0]), std::string(fields[1]), std::string(fields[3]),
            std::string(fields[6]), dateOrDefault(fields[4]), dateOrDefault(fields[5]),
            std::string(field(fields, 7)), std::string(field(fields, 8)));
        if (cert != nullptr) lastOwner->certs.push_back(cert);
    });
    return true;
}

bool CrewManager::save() const {
    // Both files are complete on disk before either replaces its old self.
    StagedFile crewOut;
    if (!crewOut.open(crewFile)) return false;
    StagedWriter crewWriter(crewOut);
    for (const Crew* crew : crews) {
        appendLine(crewWriter, {crew->id, crew->name, crew->gender, crew->birthDate.toString(),
                                crew->rank, crew->phone});
    }
    if (!crewWriter.flush() || !crewOut.finish()) return false;

    StagedFile certOut;
    if (!certOut.open(certFile)) return false;
    StagedWriter certWriter(certOut);
    for (const Crew* crew : crews) {
        for (const Certificate* cert : crew->certs) {
            appendLine(certWriter,
                       {cert->certNo, cert->crewId, std::to_string(cert->typeCode()), cert->name,
                        cert->issueDate.toString(), cert->expiryDate.toString(), cert->issuer,
                        cert->extra1(), cert->extra2()});
        }
    }
    if (!certWriter.flush() || !certOut.finish()) return false;
    return crewOut.commit() && certOut.commit();
}

Crew* findCrew(const CrewManager& manager, const std::string& id) {
    for (Crew* crew : manager.crews) {
        if (crew->id == id) return crew;
    }
    return nullptr;
}

ExpiryCounts countExpiry(const CrewManager& manager, int todayDays) {
    ExpiryCounts counts;
    for (const Crew* crew : manager.crews) {
        for (const Certificate* cert : crew->certs) {
            const int days = cert->remainDays(todayDays);
            ++counts.certs;
            if (days < 0) ++counts.expired;
            else if (days <= 90) ++counts.due90;
        }
    }
    return counts;
}
