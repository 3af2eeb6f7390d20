/*
 * Reads crew and certificate lines into a register and writes a register back as lines.
 * readRegister takes the crew lines first, indexes them by staff number, then attaches
 * certificates through that index, and changes the register only once both sources have been read.
 * The text in memory and the staged file are both made through eachLine, so they hold the same
 * bytes. Lines that make no record go into the register's rejected lists, and keepRejected can
 * append such lines to a side file.
 */
#include "storage/register_text.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "model/certificate.h"
#include "model/crew.h"
#include "model/crew_manager.h"
#include "model/fields.h"
#include "model/records.h"
#include "storage/shared_folder.h"

namespace {

// A lone CR counts as blank, so an empty line of a CRLF file is passed over and not kept as
// rejected.
bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

std::string withoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
}

// Each record's line through `put`, the crew file's or the cert file's, all made in one
// buffer.
template <typename Put>
void eachLine(const CrewRegister& reg, bool certs, Put put) {
    // put must use the line before it returns, since the next record overwrites the buffer.
    std::string line;
    for (const Crew* crew : reg.crews) {
        if (!certs) {
            line.clear();
            appendCrewLine(line, *crew);
            put(line);
            continue;
        }
        for (const Certificate* cert : crew->certs) {
            line.clear();
            appendCertLine(line, *cert);
            put(line);
        }
    }
}

std::string textOf(const CrewRegister& reg, bool certs) {
    std::string text;
    eachLine(reg, certs, [&](const std::string& line) {
        text += line;
        text += kLineEnd;
    });
    return text;
}

bool writeFile(StagedFile& file, const CrewRegister& reg, bool certs) {
    StagedWriter writer(file);
    const size_t lineEnd = std::strlen(kLineEnd);
    eachLine(reg, certs, [&](const std::string& line) {
        writer.append(line);
        writer.append(kLineEnd, lineEnd);
    });
    // finish is reached only when the flush succeeded, so a file short of its last lines is not
    // finished.
    return writer.flush() && file.finish();
}

}  // namespace

RegisterRead readRegister(const LineSource& crewLines, const LineSource& certLines,
                          CrewRegister& reg) {
    std::vector<Crew*> fresh;
    std::vector<std::string> crewSkipped;
    std::vector<std::string> certSkipped;
    std::vector<size_t> crewSkippedLines;
    std::vector<size_t> certSkippedLines;
    size_t lineNumber = 0;
    // Nothing before replaceCrews touches reg, so a refusal only has to free the new crew members.
    const auto refuse = [&](RegisterRead why) {
        for (Crew* crew : fresh) delete crew;
        return why;
    };

    std::vector<std::string_view> fields;
    const OpenResult crewRead = crewLines([&](std::string_view line) {
        // Blank lines count too, so the number is the line's place in the file: a bad line after
        // one record and one blank line is 3.
        ++lineNumber;
        splitFields(line, fields);
        if (Crew* crew = crewFromFields(fields)) {
            fresh.push_back(crew);
        } else if (!isBlankLine(line)) {
            crewSkipped.push_back(withoutCr(line));
            crewSkippedLines.push_back(lineNumber);
        }
    });
    // A missing crew file is refused as well, unlike a missing cert file below.
    if (crewRead != OpenResult::ok) return refuse(RegisterRead::crewUnreadable);

    // Certificates attach to the first crew member with their staff number. The index is built
    // once the count is known, so it never grows while it is filled.
    std::unordered_map<std::string_view, Crew*> byId;
    byId.reserve(fresh.size());
    // emplace keeps an entry already there, so of two crew members with one staff number the first
    // gets the certificates. The keys are views of crew->id, which must not change while the index
    // is in use.
    for (Crew* crew : fresh) byId.emplace(crew->id, crew);

    // A crew member's certificates usually follow one another, so the last owner is tried first.
    std::string_view lastId;
    Crew* lastOwner = nullptr;
    ExpiryDays expiryDays;
    lineNumber = 0;
    const OpenResult certRead = certLines([&](std::string_view line) {
        ++lineNumber;
        splitFields(line, fields);
        Crew* owner = nullptr;
        // The count is checked before a field is indexed. A line that fails here has no owner and
        // is rejected, as is one whose staff number no crew member has.
        if (fields.size() >= CertField::required && !fields[CertField::number].empty()) {
            const std::string_view ownerId = fields[CertField::owner];
            if (lastOwner != nullptr && ownerId == lastId) {
                owner = lastOwner;
            } else if (const auto found = byId.find(ownerId); found != byId.end()) {
                owner = lastOwner = found->second;
                // The view comes from the index, not from the line, whose text need not last
                // beyond this call.
                lastId = found->first;
            }
        }
        Certificate* cert = owner != nullptr ? certFromFields(fields) : nullptr;
        if (cert != nullptr) {
            owner->certs.push_back(cert);
            expiryDays.add(cert->expiryDate);
        } else if (!isBlankLine(line)) {
            certSkipped.push_back(withoutCr(line));
            certSkippedLines.push_back(lineNumber);
        }
    });
    if (certRead != OpenResult::ok && certRead != OpenResult::missing) {
        return refuse(RegisterRead::certUnreadable);
    }

    reg.replaceCrews(std::move(fresh), std::move(expiryDays));
    reg.crewRejected = std::move(crewSkipped);
    reg.certRejected = std::move(certSkipped);
    reg.crewRejectedLines = std::move(crewSkippedLines);
    reg.certRejectedLines = std::move(certSkippedLines);
    return RegisterRead::ok;
}

std::string crewTextOf(const CrewRegister& reg) { return textOf(reg, false); }
std::string certTextOf(const CrewRegister& reg) { return textOf(reg, true); }
bool writeCrewFile(StagedFile& file, const CrewRegister& reg) {
    return writeFile(file, reg, false);
}
bool writeCertFile(StagedFile& file, const CrewRegister& reg) { return writeFile(file, reg, true); }

std::string rejectedFileOf(const std::string& dataFile) { return dataFile + ".rejected"; }

bool keepRejected(const std::string& dataFile, const std::vector<std::string>& lines,
                  const std::string& time) {
    // Without this, a save that drops nothing would still add a bare time line.
    if (lines.empty()) return true;
    std::string text = "# " + time + kLineEnd;
    for (const std::string& line : lines) {
        text += line;
        text += kLineEnd;
    }
    return appendWhole(rejectedFileOf(dataFile), text, sideFileOwnership(dataFile), true);
}

void CrewManager::loadText(std::string_view crewText, std::string_view certText) {
    readRegister(linesOfText(crewText), linesOfText(certText), *this);
}

std::string CrewManager::crewText() const { return crewTextOf(*this); }
std::string CrewManager::certText() const { return certTextOf(*this); }
