#include "report/csv_export.h"

#include "model/certificate.h"
#include "model/crew_manager.h"
#include "model/date.h"
#include "platform/files.h"
#include "platform/encoding.h"
#include "transfer/import_rows.h"

namespace {

constexpr const char* kRowEnd = "\r\n";

void appendHeader(std::string& text, const std::vector<const char*>& names) {
    for (const char* name : names) {
        if (text.size() > 0 && text.back() != '\n') text += ',';
        text += name;
    }
}

}  // namespace

void appendCsvField(std::string& row, std::string_view value) {
    const std::string cell = cellOf(value);
    const bool quoted = cell.find_first_of(",\"\r\n") != std::string::npos ||
                        (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
    if (!quoted) {
        row += cell;
        return;
    }
    row += '"';
    for (char c : cell) {
        if (c == '"') row += '"';
        row += c;
    }
    row += '"';
}

std::string sheetOfRegister(Sheet sheet, const CrewManager& manager, int todayDays) {
    std::string text;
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
            continue;
        }
        for (const Certificate* cert : crew->certs) {
            const int type = cert->typeCode();
            const std::string extra1 = cert->extra1();
            const std::string extra2 = cert->extra2();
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
        }
    }
    return text;
}

bool exportSheet(Sheet sheet, const CrewManager& manager, const std::string& path) {
    const std::string utf8 = utf8FromGbk(sheetOfRegister(sheet, manager, Date::today().toDays()));
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    StagedFile file;
    return file.open(path) && file.write(kMark, 3) && file.write(utf8.data(), utf8.size()) &&
           file.finish() && file.commit();
}
