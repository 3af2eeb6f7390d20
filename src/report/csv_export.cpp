#include "report/csv_export.h"

#include "model/certificate.h"
#include "model/crew_manager.h"
#include "model/date.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "storage/shared_folder.h"
#include "transfer/import_rows.h"

namespace {

constexpr const char* kRowEnd = "\r\n";

void appendHeader(std::string& text, const std::vector<const char*>& names) {
    for (const char* name : names) {
        if (text.size() > 0 && text.back() != '\n') text += ',';
        text += name;
    }
}

// Whoever may read the register may read the sheet made of it, and no one else: a new file
// gets the bits crew.txt and cert.txt have in common, an existing one keeps its own but never
// wider than those. A link at the name is no file of the sheet's: what it points to lends
// nothing.
FileOwnership sheetOwnership(const CrewManager& manager, const std::string& path) {
    const FileOwnership data = reportOwnership(manager.crewFile, manager.certFile);
    FileOwnership o = isPlainFile(path) ? ownershipOf(path) : FileOwnership();
    if (!o.known) {
        o = data;
        o.group = -1;  // the group its own folder gives
        return o;
    }
    if (data.known) o.mode &= data.mode;
    return o;
}

// A kind's own field as it is held, without a copy (a million rows): the type code names the
// kind createCertificate made.
std::string_view extraOf(const Certificate& cert, int which) {
    switch (cert.typeCode()) {
        case 1: {
            const auto& competency = static_cast<const CompetencyCert&>(cert);
            return which == 1 ? competency.duty : competency.shipType;
        }
        case 2: {
            const auto& health = static_cast<const HealthCert&>(cert);
            return which == 1 ? health.institution : health.conclusion;
        }
        case 3:
            return which == 1 ? static_cast<const TrainingCert&>(cert).course : std::string_view();
        default:
            return {};
    }
}

}  // namespace

void appendCsvField(std::string& row, std::string_view value) {
    const bool guarded = startsLikeAFormula(value);
    // One pass over the bytes: find_first_of would look each one up in the list of four.
    bool special = false;
    for (char c : value) special = special || c == ',' || c == '"' || c == '\r' || c == '\n';
    const bool quoted =
        special || (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (quoted) row += '"';
    if (guarded) row += '\'';
    if (!quoted) {
        row += value;
        return;
    }
    for (char c : value) {
        if (c == '"') row += '"';
        row += c;
    }
    row += '"';
}

void writeSheet(Sheet sheet, const CrewManager& manager, int todayDays,
                const std::function<void(std::string&)>& onBlock) {
    constexpr size_t kBlock = 1 << 20;
    std::string text;
    text.reserve(kBlock + 4096);
    appendHeader(text, columnNames(sheet));
    if (sheet == Sheet::certs) appendHeader(text, certReportColumns());
    text += kRowEnd;
    const auto field = [&](std::string_view value, bool first = false) {
        if (!first) text += ',';
        appendCsvField(text, value);
    };
    for (const Crew* crew : manager.crews) {
        if (sheet == Sheet::crew) {
            field(crew->id, true);
            field(crew->name);
            field(crew->gender);
            field(crew->birthDate.toString());
            field(crew->rank);
            field(crew->phone);
            text += kRowEnd;
            if (text.size() >= kBlock) onBlock(text);
            continue;
        }
        for (const Certificate* cert : crew->certs) {
            const int type = cert->typeCode();
            const std::string_view extra1 = extraOf(*cert, 1);
            const std::string_view extra2 = extraOf(*cert, 2);
            field(cert->certNo, true);
            field(cert->crewId);
            text += ',';
            text += std::to_string(type);
            field(cert->name);
            field(cert->issueDate.toString());
            field(cert->expiryDate.toString());
            field(cert->issuer);
            // Each kind fills its own columns: duty and ship type, institution and conclusion,
            // or the course.
            field(type == 1 ? extra1 : "");
            field(type == 1 ? extra2 : "");
            field(type == 2 ? extra1 : "");
            field(type == 2 ? extra2 : "");
            field(type == 3 ? extra1 : "");
            field(kindName(type));
            const int days = cert->remainDays(todayDays);
            text += ',';
            text += std::to_string(days);
            field(statusWord(days));
            text += kRowEnd;
            if (text.size() >= kBlock) onBlock(text);
        }
    }
    onBlock(text);
}

bool exportSheet(Sheet sheet, const CrewManager& manager, const std::string& path) {
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    StagedFile file;
    // Staged and renamed over the name: an earlier sheet, or a link, at the name is replaced,
    // never written through.
    if (!file.open(path, sheetOwnership(manager, path), StagedFile::replaceName) ||
        !file.write(kMark, 3)) {
        return false;
    }
    // Block by block, each of whole lines: a million rows need no copy of the whole file.
    bool written = true;
    writeSheet(sheet, manager, Date::today().toDays(), [&](std::string& block) {
        const std::string utf8 = utf8FromGbk(block);
        written = written && file.write(utf8.data(), utf8.size());
        block.clear();
    });
    return written && file.finish() && file.commit();
}
