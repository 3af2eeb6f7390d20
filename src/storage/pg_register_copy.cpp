#include "storage/pg_register_copy.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "model/crew_manager.h"
#include "platform/files.h"
#include "platform/private_files.h"
#include "storage/line_reader.h"
#include "storage/pg_connection.h"
#include "storage/register_text.h"

// The file: a first line naming its form, a second with the row it is up to, that row's mark,
// the byte counts of the two texts and their check sum, then crew.txt's and cert.txt's texts as
// a save writes them.
//
//   brevinor register copy 1
//   <row id> TAB <mark> TAB <crew bytes> TAB <cert bytes> TAB <check sum, 16 hex digits>

namespace {

constexpr const char* kForm = "brevinor register copy 1\n";

// FNV-1a: the file's name from the connection string.
uint64_t nameHash(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// A check sum of the texts, eight bytes at a time: a copy cut short or overwritten in the middle
// by a machine that lost its power is read from the server again.
uint64_t checkSum(std::string_view text) {
    uint64_t hash = text.size();
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 29;
    }
    for (; i < text.size(); ++i) {
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 0x100000001B3ull;
    }
    return hash;
}

uint64_t checkSum(std::string_view crewText, std::string_view certText) {
    const uint64_t cert = checkSum(certText);
    return checkSum(crewText) ^ ((cert << 17) | (cert >> 47));
}

std::string hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool readWhole(const std::string& path, std::string& text) {
    InputFile file;
    if (file.open(path) != OpenResult::ok) return false;
    const FileStamp stamp = stampOf(path);
    text.resize(static_cast<size_t>(stamp.size) + 1);  // one byte more finds a file that grew
    size_t filled = 0;
    for (;;) {
        if (filled == text.size()) text.resize(text.size() * 2);
        const long long got = file.read(text.data() + filled, text.size() - filled);
        if (got < 0) return false;
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    text.resize(filled);
    return true;
}

bool parseCount(std::string_view text, long long& value) {
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string registerCopyPath(const std::string& connection) {
    const std::string folder = privateCacheFolder();
    if (folder.empty()) return "";
    return folder + "/register-" + hex(nameHash(connection)) + ".copy";
}

std::string journalRowMark(PgConnection& db, long long id) {
    const PgResult result = db.run(
        "SELECT j.xmin::pg_catalog.text || '/' || "
        "coalesce(j.change_id::pg_catalog.text, '') || '/' || "
        "'brevinor.journal'::pg_catalog.regclass::pg_catalog.oid::pg_catalog.text || '/' || "
        "d.oid::pg_catalog.text "
        "FROM brevinor.journal j, pg_catalog.pg_database d "
        "WHERE j.id = $1::bigint AND d.datname = pg_catalog.current_database()",
        {std::to_string(id)});
    if (!result.ok() || result.rows() != 1) return "";
    return result.value(0, 0);
}

bool readRegisterCopy(const std::string& path, CrewManager& manager, long long& id,
                      std::string& mark) {
    std::string text;
    if (path.empty() || !readWhole(path, text)) return false;
    const size_t formEnd = std::strlen(kForm);
    if (text.compare(0, formEnd, kForm) != 0) return false;
    const size_t headEnd = text.find('\n', formEnd);
    if (headEnd == std::string::npos) return false;
    std::vector<std::string_view> head;
    std::string_view rest(text.data() + formEnd, headEnd - formEnd);
    for (size_t tab; (tab = rest.find('\t')) != std::string_view::npos;
         rest.remove_prefix(tab + 1)) {
        head.push_back(rest.substr(0, tab));
    }
    head.push_back(rest);
    long long crewBytes = 0;
    long long certBytes = 0;
    if (head.size() != 5 || !parseCount(head[0], id) || head[1].empty() ||
        !parseCount(head[2], crewBytes) || !parseCount(head[3], certBytes)) {
        return false;
    }
    const std::string_view body(text.data() + headEnd + 1, text.size() - headEnd - 1);
    if (body.size() != static_cast<size_t>(crewBytes + certBytes)) return false;
    const std::string_view crewText = body.substr(0, static_cast<size_t>(crewBytes));
    const std::string_view certText = body.substr(static_cast<size_t>(crewBytes));
    if (head[4] != hex(checkSum(crewText, certText))) return false;
    // Every line made a record when the copy was written: one that makes none now is damage.
    if (readRegister(linesOfText(crewText), linesOfText(certText), manager) != RegisterRead::ok ||
        !manager.crewRejected.empty() || !manager.certRejected.empty()) {
        manager.replaceCrews({});
        manager.crewRejected.clear();
        manager.certRejected.clear();
        manager.crewRejectedLines.clear();
        manager.certRejectedLines.clear();
        return false;
    }
    mark = std::string(head[1]);
    return true;
}

bool writeRegisterCopy(const std::string& path, const CrewManager& manager, long long id,
                       const std::string& mark) {
    if (path.empty() || mark.empty()) return false;
    const std::string crewText = manager.crewText();
    const std::string certText = manager.certText();
    const std::string head =
        std::to_string(id) + "\t" + mark + "\t" + std::to_string(crewText.size()) + "\t" +
        std::to_string(certText.size()) + "\t" + hex(checkSum(crewText, certText)) + "\n";
    return writePrivateFile(path, {kForm, head, crewText, certText});
}
