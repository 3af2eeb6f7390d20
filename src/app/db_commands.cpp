// brevinor db init | import | export DIR: setting up the database, moving the text files in,
// and writing them back out.
//
// Import runs in one transaction: it takes the writers' lock, refuses a database that holds
// anything, reads the four files of the working directory line by line, and refuses, naming
// file and line, every line the program's loaders would not make a record of, every duplicate
// key, every NUL byte or byte sequence that is not GBK, and every date that is no calendar
// date (the date column cannot hold the text, and the file store would have written
// 1900-01-01 in its place: the administrator decides). Only then do the rows go in by COPY,
// in file order, and the transaction commits; any refusal leaves the database empty.

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "auth/auth_manager.h"
#include "console/text.h"
#include "model/certificate.h"
#include "model/crew.h"
#include "model/crew_manager.h"
#include "model/date.h"
#include "model/fields.h"
#include "model/journal.h"
#include "model/records.h"
#include "platform/files.h"
#include "storage/line_reader.h"
#include "storage/pg_connection.h"
#include "storage/pg_copy.h"
#include "storage/pg_load.h"
#include "storage/pg_schema.h"
#include "storage/pg_sql_changes.h"
#include "storage/shared_folder.h"
#include "storage/store.h"
#include "storage/store_setting.h"
#include "text/gbk.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;

bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// Why a line's bytes cannot go to the database: a NUL byte, or a sequence that is not GBK (a
// lead byte followed by a trail byte). Empty when they can.
std::string badBytes(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 0) return "含有 NUL 字节";
        if (c < 0x80) continue;
        const unsigned char trail = i + 1 < line.size() ? line[i + 1] : 0;
        if (!isGbkLead(c) || !isGbkTrail(trail)) {
            return "含有不是 GBK 的字节";
        }
        ++i;
    }
    return "";
}

// The text of a file of the working directory; missing and unreadable apart.
OpenResult readWhole(const std::string& path, std::string& text) {
    InputFile file;
    const OpenResult opened = file.open(path);
    if (opened != OpenResult::ok) return opened;
    char buffer[1 << 16];
    for (;;) {
        const long long got = file.read(buffer, sizeof buffer);
        if (got < 0) return OpenResult::unreadable;
        if (got == 0) return OpenResult::ok;
        text.append(buffer, static_cast<size_t>(got));
    }
}

// The refusals of one import, each naming its file and line.
class Refusals {
  public:
    void add(const std::string& file, long long line, const std::string& reason) {
        std::cout << file << " 第 " << line << " 行：" << reason << "\n";
        ++count_;
    }
    void addFile(const std::string& message) {
        std::cout << message << "\n";
        ++count_;
    }
    int count() const { return count_; }

  private:
    int count_ = 0;
};

// One table's COPY stream and the file line of each of its rows.
struct TableRows {
    CopyWriter copy;
    std::vector<long long> lines;
    long long rows() const { return static_cast<long long>(lines.size()); }
};

// Calls onLine with each line of a file's text and its number; lines with bad bytes are
// refused here.
void eachLine(const std::string& file, std::string_view text, Refusals& refusals,
              const std::function<void(std::string_view, long long)>& onLine) {
    long long number = 0;
    forEachLineIn(text, [&](std::string_view line) {
        ++number;
        const std::string bad = badBytes(line);
        if (!bad.empty()) return refusals.add(file, number, bad);
        if (isBlankLine(line)) return;
        onLine(line, number);
    });
}

std::string shown(std::string_view value) { return screenText(value); }

void readAccounts(std::string_view text, TableRows& out, Refusals& refusals) {
    std::unordered_map<std::string, long long> seen;
    std::vector<std::string_view> words;
    eachLine("user.txt", text, refusals, [&](std::string_view line, long long number) {
        splitWords(line, words);
        if (words.size() < 3) return refusals.add("user.txt", number, "无法读取为账号记录");
        // The account file's own reader: a clear password becomes a token, a damaged token
        // stays as it is.
        AuthManager one("");
        one.loadText(line);
        const User& user = one.users.at(0);
        const auto [first, fresh] = seen.emplace(user.account, number);
        if (!fresh) {
            return refusals.add("user.txt", number,
                                "账号 " + shown(user.account) + " 与第 " +
                                    std::to_string(first->second) + " 行重复");
        }
        out.copy.beginRow(4);
        out.copy.text(user.account);
        out.copy.bigint(out.rows() + 1);
        out.copy.text(user.password);
        out.copy.integer(user.role);
        out.lines.push_back(number);
    });
}

bool checkDate(std::string_view text, const char* label, const std::string& file, long long number,
               Refusals& refusals) {
    Date date;
    if (Date::parse(text, date)) return true;
    refusals.add(file, number, std::string(label) + " " + shown(text) + " 不是有效日期");
    return false;
}

// The crew members by staff number, for the certificates.
using CrewLines = std::unordered_map<std::string, long long>;

void readCrews(std::string_view text, TableRows& out, CrewLines& crews, Refusals& refusals) {
    std::vector<std::string_view> fields;
    eachLine("crew.txt", text, refusals, [&](std::string_view line, long long number) {
        splitFields(line, fields);
        Crew* crew = crewFromFields(fields);
        if (crew == nullptr) return refusals.add("crew.txt", number, "无法读取为船员记录");
        const bool dated =
            checkDate(fields[CrewField::birthDate], "出生日期", "crew.txt", number, refusals);
        const auto [first, fresh] = crews.emplace(crew->id, number);
        if (!fresh) {
            refusals.add(
                "crew.txt", number,
                "工号 " + shown(crew->id) + " 与第 " + std::to_string(first->second) + " 行重复");
        } else if (dated) {
            out.copy.beginRow(7);
            out.copy.text(crew->id);
            out.copy.bigint(out.rows() + 1);
            out.copy.text(crew->name);
            out.copy.text(crew->gender);
            out.copy.date(crew->birthDate);
            out.copy.text(crew->rank);
            out.copy.text(crew->phone);
            out.lines.push_back(number);
        }
        delete crew;
    });
}

void readCerts(std::string_view text, const CrewLines& crews, TableRows& out, Refusals& refusals) {
    std::unordered_map<std::string, long long> seen;
    std::vector<std::string_view> fields;
    eachLine("cert.txt", text, refusals, [&](std::string_view line, long long number) {
        splitFields(line, fields);
        Certificate* cert = certFromFields(fields);
        if (cert == nullptr) return refusals.add("cert.txt", number, "无法读取为证书记录");
        bool valid = checkDate(fields[CertField::issued], "发证日期", "cert.txt", number, refusals);
        valid = checkDate(fields[CertField::expires], "到期日期", "cert.txt", number, refusals) &&
                valid;
        if (crews.find(cert->crewId) == crews.end()) {
            refusals.add("cert.txt", number, "工号 " + shown(cert->crewId) + " 没有对应的船员");
            valid = false;
        }
        const auto [first, fresh] = seen.emplace(cert->certNo, number);
        if (!fresh) {
            refusals.add("cert.txt", number,
                         "证书编号 " + shown(cert->certNo) + " 与第 " +
                             std::to_string(first->second) + " 行重复");
            valid = false;
        }
        if (valid) {
            out.copy.beginRow(10);
            out.copy.text(cert->certNo);
            out.copy.text(cert->crewId);
            out.copy.bigint(out.rows() + 1);
            out.copy.smallint(static_cast<int16_t>(cert->typeCode()));
            out.copy.text(cert->name);
            out.copy.date(cert->issueDate);
            out.copy.date(cert->expiryDate);
            out.copy.text(cert->issuer);
            out.copy.text(cert->extra1());
            out.copy.text(cert->extra2());
            out.lines.push_back(number);
        }
        delete cert;
    });
}

// A journal line as its entry (model/journal.h): the time, the account, the action word, the key
// and the record's fields before and after the change, each absent when the line holds none.
// Whatever the split, the line comes back whole: the columns are joined again with the tabs
// between them.
void readJournal(std::string_view text, TableRows& out, Refusals& refusals) {
    JournalEntry entry;
    eachLine("journal.txt", text, refusals, [&](std::string_view line, long long number) {
        if (!readJournalLine(line, entry)) {
            return refusals.add("journal.txt", number, "无法读取为变更记录");
        }
        int64_t at = 0;
        if (!parseTimestamp(entry.time, at)) {
            return refusals.add("journal.txt", number, "时间 " + shown(entry.time) + " 无法读取");
        }
        out.copy.beginRow(6);
        out.copy.timestamp(at);
        out.copy.text(entry.account);
        out.copy.text(entry.word);
        out.copy.text(entry.key);
        entry.before ? out.copy.text(*entry.before) : out.copy.null();
        entry.after ? out.copy.text(*entry.after) : out.copy.null();
        out.lines.push_back(number);
    });
}

// What a command says when the database did not answer in time: another session held a lock
// longer than the lock wait allows, or a statement ran past its time limit.
const char* const kBusy = "数据库繁忙，请稍后再试。";

// The database brevinor.conf names, connected; false after the message.
bool openDatabase(Store& store, bool needTables) {
    if (!store.open(needTables)) {
        if (!store.refusal().empty()) std::cout << store.refusal() << "\n";
        return false;
    }
    if (store.database()) return true;
    std::cout << "brevinor.conf 中没有指定数据库（database = 连接串）。\n";
    return false;
}

int initCommand() {
    Store store;
    if (!openDatabase(store, false)) return kFailed;
    bool created = false;
    std::vector<std::string> added;
    std::string error;
    if (!initSchema(store.connection(), created, added, error)) {
        if (store.connection().busy()) {
            std::cout << kBusy << "\n";
        } else {
            std::cout << "无法建立数据库的表：" << error << "\n";
        }
        return kFailed;
    }
    if (created) {
        std::cout << "  已在数据库中建立 brevinor 的表。\n";
    } else if (added.empty()) {
        std::cout << "  数据库中已有 brevinor 的表，未作改动。\n";
    } else {
        // Tables of an earlier version: what this one adds to them.
        std::cout << "  已在数据库中添加：";
        for (size_t i = 0; i < added.size(); ++i) std::cout << (i > 0 ? "、" : "") << added[i];
        std::cout << "。\n";
    }
    return kDone;
}

int importCommand() {
    Store store;
    if (!openDatabase(store, true)) return kFailed;
    PgConnection& db = store.connection();
    const auto failed = [&](const std::string& message) {
        std::cout << (db.busy() ? kBusy : message) << "\n";
        db.run("ROLLBACK");
        return kFailed;
    };
    // A large register takes longer than a statement's time limit to go in; the lock waits stay
    // limited.
    PgResult result = db.run("BEGIN");
    if (!result.ok() || !(result = db.run(kNoStatementLimit)).ok() ||
        !(result = db.run(kJournalledHere)).ok() || !(result = db.run(kWriterLock)).ok()) {
        return failed("无法导入：" + result.message());
    }
    result = db.run(
        "SELECT EXISTS (SELECT 1 FROM brevinor.crew) OR EXISTS (SELECT 1 FROM brevinor.certificate)"
        " OR EXISTS (SELECT 1 FROM brevinor.account) OR EXISTS (SELECT 1 FROM brevinor.journal)");
    if (!result.ok()) return failed("无法导入：" + result.message());
    if (result.value(0, 0) == "t") return failed("数据库中已有数据，只能导入到空的数据库。");

    Refusals refusals;
    std::string texts[4];
    const char* names[4] = {"user.txt", "crew.txt", "cert.txt", "journal.txt"};
    for (int i = 0; i < 4; ++i) {
        const OpenResult read = readWhole(names[i], texts[i]);
        // Without accounts no one could log in, without crew.txt no start succeeds; a missing
        // cert.txt or journal.txt holds nothing.
        if (read == OpenResult::ok || (read == OpenResult::missing && i >= 2)) continue;
        refusals.addFile(std::string("无法读取 ") + names[i] + "。");
    }
    TableRows accounts, crews, certs, journal;
    CrewLines crewLines;
    readAccounts(texts[0], accounts, refusals);
    readCrews(texts[1], crews, crewLines, refusals);
    readCerts(texts[2], crewLines, certs, refusals);
    readJournal(texts[3], journal, refusals);
    if (refusals.count() > 0) {
        return failed("  未导入：共 " + std::to_string(refusals.count()) +
                      " 处问题，数据库未改动。");
    }

    struct Load {
        const char* file;
        const char* sql;
        TableRows& rows;
    };
    const Load loads[] = {
        {"user.txt",
         "COPY brevinor.account (account, list_position, token, role) FROM STDIN (FORMAT binary)",
         accounts},
        {"crew.txt",
         "COPY brevinor.crew (staff_no, list_position, name, gender, birth_date, rank, phone) "
         "FROM STDIN (FORMAT binary)",
         crews},
        {"cert.txt",
         "COPY brevinor.certificate (cert_no, staff_no, list_position, kind, name, issue_date, "
         "expiry_date, issuer, extra1, extra2) FROM STDIN (FORMAT binary)",
         certs},
        {"journal.txt",
         "COPY brevinor.journal (changed_at, account, action, key, before, after) "
         "FROM STDIN (FORMAT binary)",
         journal},
    };
    for (const Load& load : loads) {
        load.rows.copy.finish();
        const PgResult copied = db.copyIn(load.sql, load.rows.copy.data());
        if (copied.ok()) continue;
        // The server names the row it refused (a character GBK has but UTF8 lacks, say).
        const long long row = copied.copyRow();
        if (row >= 1 && row <= load.rows.rows()) {
            refusals.add(load.file, load.rows.lines[static_cast<size_t>(row - 1)],
                         "数据库拒绝了这一行：" + copied.message());
            return failed("  未导入：数据库未改动。");
        }
        return failed(std::string("无法导入 ") + load.file + "：" + copied.message());
    }
    result = db.run("COMMIT");
    if (!result.ok()) return failed("无法导入：" + result.message());
    std::cout << "  已导入：账号 " << accounts.rows() << " 个，船员 " << crews.rows()
              << " 名，证书 " << certs.rows() << " 本，变更记录 " << journal.rows() << " 条。\n";
    return kDone;
}

// Writes each file whole under its name: all are finished before any is renamed into place, so
// a failure while writing leaves every file of the folder as it was. The account file gets the
// bits a save gives it, the others those of the folder's data files.
bool writeFiles(const std::vector<std::pair<std::string, std::string>>& pathsAndContents) {
    std::vector<std::unique_ptr<StagedFile>> staged;
    for (const auto& [path, content] : pathsAndContents) {
        const bool accounts = path.ends_with("user.txt");
        staged.push_back(std::make_unique<StagedFile>());
        StagedFile& file = *staged.back();
        if (!file.open(path, accounts ? accountFileOwnership(path) : dataFileOwnership(path)) ||
            !file.write(content.data(), content.size()) || !file.finish()) {
            return false;  // the destructors remove every temporary file
        }
    }
    for (auto& file : staged) {
        if (!file->commit()) return false;
    }
    return true;
}

int exportCommand(const std::string& folder, const std::string& shownFolder) {
    // Only a folder of its own: the files written there replace whatever had their names.
    const FolderState state = folderStateOf(folder);
    if (state == FolderState::taken) {
        std::cout << "  " << shownFolder << " 不是空文件夹，未导出。\n";
        return kFailed;
    }
    Store store;
    if (!openDatabase(store, true)) return kFailed;
    PgConnection& db = store.connection();
    // Everything from one snapshot.
    const PgResult begun = db.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    std::string error;
    CrewManager manager("crew.txt", "cert.txt");
    AuthManager auth("user.txt");
    std::string journal;
    if (!begun.ok() || !loadRegister(db, manager, error) || !loadAccounts(db, auth, error) ||
        !loadJournal(db, journal, error)) {
        std::cout << (db.busy() ? kBusy
                                : "无法读取数据库：" + (begun.ok() ? error : begun.message()))
                  << "\n";
        return kFailed;
    }
    db.run("COMMIT");
    // The files a save of this register writes.
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    if ((state == FolderState::missing && !makeFolder(folder)) ||
        !writeFiles({{base + "user.txt", auth.text()},
                     {base + "crew.txt", manager.crewText()},
                     {base + "cert.txt", manager.certText()},
                     {base + "journal.txt", journal}})) {
        std::cout << "无法写入 " << shownFolder << " 中的文件。\n";
        return kFailed;
    }
    std::cout << "  已导出到 " << shownFolder << "：user.txt、crew.txt、cert.txt、journal.txt。\n";
    return kDone;
}

}  // namespace

int runDbCommand(const std::string& action, const std::string& folder,
                 const std::string& shownFolder) {
    if (action == "init") return initCommand();
    if (action == "import") return importCommand();
    return exportCommand(folder, shownFolder);
}
