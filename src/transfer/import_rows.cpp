#include "transfer/import_rows.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "console/text.h"
#include "model/certificate.h"
#include "model/crew_manager.h"
#include "model/entry_rules.h"
#include "transfer/csv_reader.h"

namespace {

constexpr const char* kNotGbk = "含有 GBK 无法表示的字符。";

// Keys as views of strings that stay where they are while the rows are checked: the register's
// records, and the file's keys kept in a deque, which never moves what it holds.
using KeySet = std::unordered_set<std::string_view>;

// A cell's value as a prompt takes a typed line: without the blanks around it. Tabs and line
// breaks stay, to be refused.
std::string_view trimmedValue(std::string_view cell) {
    const size_t first = cell.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return valueOfCell(cell.substr(first, cell.find_last_not_of(' ') - first + 1));
}

// The rows of one sheet, read one after another.
class RowChecker {
  public:
    RowChecker(Sheet sheet, const CrewManager& manager, ImportPlan& plan, size_t rows,
               bool keepChanges)
        : sheet_(sheet), plan_(plan), keepChanges_(keepChanges) {
        fileKeys_.reserve(rows);
        crewIds_.reserve(manager.crews.size());
        for (const Crew* crew : manager.crews) {
            crewIds_.insert(crew->id);
            if (sheet == Sheet::certs) {
                for (const Certificate* cert : crew->certs) certNos_.insert(cert->certNo);
            }
        }
    }

    void check(const CsvRecord& record, bool unmapped) {
        fields_ = &record.fields;
        const char* refusal = nullptr;
        std::string reason;
        if (unmapped) {
            refusal = kNotGbk;
        } else if (sheet_ == Sheet::crew) {
            refusal = checkCrew(record.line);
        } else {
            refusal = checkCert(record.line, reason);
        }
        if (refusal != nullptr) plan_.refusals.push_back(rowRefusal(record.line, refusal));
    }

  private:
    std::string value(int column) const {
        const int at = plan_.columns.position[static_cast<size_t>(column)];
        if (at < 0 || static_cast<size_t>(at) >= fields_->size()) return std::string();
        return std::string(trimmedValue((*fields_)[static_cast<size_t>(at)]));
    }

    // The order of the add dialogue: the staff number, then what is typed, then the date.
    const char* checkCrew(size_t line) {
        const std::string id = value(crewIdColumn);
        const bool taken = crewIds_.count(id) > 0 || fileKeys_.count(id) > 0;
        if (const char* refusal = crewIdRefusal(id, taken)) return refusal;
        keep(id);
        const std::string name = value(crewNameColumn);
        const std::string gender = value(genderColumn);
        const std::string birthText = value(birthColumn);
        const std::string rank = value(rankColumn);
        const std::string phone = value(phoneColumn);
        if (const char* refusal = tabRefusal({id, name, gender, rank, phone})) return refusal;
        if (const char* refusal = controlRefusal({id, name, gender, birthText, rank, phone})) {
            return refusal;
        }
        Date birth;
        if (!parseSheetDate(birthText, birth)) return kBirthDateWrong;
        add(Change{Change::addCrew, id, {id, name, gender, birth.toString(), rank, phone}}, line);
        return nullptr;
    }

    // The order of the add dialogue: the owner, the kind, the number, then what is typed, the
    // dates and the certificate's own rules.
    const char* checkCert(size_t line, std::string& reason) {
        const std::string owner = value(ownerColumn);
        if (owner.empty() || crewIds_.count(owner) == 0) return kCrewNotFound;
        const int type = kindOf(value(kindColumn));
        if (type == 0) return kKindWrong;
        const std::string certNo = value(certNoColumn);
        if (!certNo.empty()) {
            if (certNos_.count(certNo) > 0 || fileKeys_.count(certNo) > 0) return kCertNoTaken;
            keep(certNo);
        }
        std::string name = value(certNameColumn);
        if (name.empty()) name = kindName(type);
        const std::string issueText = value(issueColumn);
        const std::string expiryText = value(expiryColumn);
        const std::string issuer = value(issuerColumn);
        const std::string extra1 = value(type == 1   ? dutyColumn
                                         : type == 2 ? institutionColumn
                                                     : courseColumn);
        const std::string extra2 = type == 1   ? value(shipTypeColumn)
                                   : type == 2 ? value(conclusionColumn)
                                               : "";
        if (const char* refusal = tabRefusal({certNo, name, issuer, extra1, extra2})) {
            return refusal;
        }
        if (const char* refusal =
                controlRefusal({certNo, name, issueText, expiryText, issuer, extra1, extra2})) {
            return refusal;
        }
        Date issue;
        Date expiry;
        if (!parseSheetDate(issueText, issue) || !parseSheetDate(expiryText, expiry)) {
            return kCertDateWrong;
        }
        const std::unique_ptr<Certificate> cert(
            createCertificate(type, certNo, owner, name, issuer, issue, expiry, extra1, extra2));
        if (!cert->validate(reason)) return reason.c_str();
        add(Change{Change::addCert,
                   certNo,
                   {certNo, owner, std::to_string(type), name, issue.toString(), expiry.toString(),
                    issuer, extra1, extra2}},
            line);
        return nullptr;
    }

    // 1 to 3, or the kind's name; 0 for anything else.
    static int kindOf(const std::string& text) {
        for (int type = 1; type <= 3; ++type) {
            if (text == std::to_string(type) || text == kindName(type)) return type;
        }
        return 0;
    }

    void keep(const std::string& key) {
        keys_.push_back(key);
        fileKeys_.insert(keys_.back());
    }

    void add(Change change, size_t line) {
        ++plan_.accepted;
        if (!keepChanges_) return;
        plan_.changes.push_back(std::move(change));
        plan_.lines.push_back(line);
    }

    Sheet sheet_;
    ImportPlan& plan_;
    bool keepChanges_;
    const std::vector<std::string_view>* fields_ = nullptr;
    KeySet crewIds_;
    KeySet certNos_;
    KeySet fileKeys_;  // the keys of the rows before, refused ones too
    std::deque<std::string> keys_;
};

// Whether the record's bytes hold a "?" put in for a character GBK has no form for.
bool holdsUnmapped(const CsvRecord& record, const std::vector<size_t>& unmapped, size_t& next) {
    while (next < unmapped.size() && unmapped[next] < record.begin) ++next;
    return next < unmapped.size() && unmapped[next] < record.end;
}

bool isEmptyRow(const CsvRecord& record) {
    return std::all_of(record.fields.begin(), record.fields.end(), [](std::string_view field) {
        return field.find_first_not_of(' ') == std::string_view::npos;
    });
}

}  // namespace

std::string rowRefusal(size_t line, const std::string& refusal) {
    return "  第 " + std::to_string(line) + " 行：" + refusal;
}

bool startsLikeAFormula(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\'';
}

std::string cellOf(std::string_view value) {
    std::string cell;
    cell.reserve(value.size() + 1);
    if (!value.empty() && startsLikeAFormula(value.front())) cell += '\'';
    cell += value;
    return cell;
}

std::string_view valueOfCell(std::string_view cell) {
    if (cell.size() >= 2 && cell.front() == '\'' && startsLikeAFormula(cell[1]))
        cell.remove_prefix(1);
    return cell;
}

ImportPlan planImport(Sheet sheet, const SheetText& text, const CrewManager& manager,
                      bool keepChanges, const ImportProgress& progress) {
    ImportPlan plan;
    CsvReader reader(text.gbk);
    CsvRecord record;
    const bool hasHeader = reader.next(record);
    plan.columns = mapColumns(sheet, hasHeader ? record.fields : std::vector<std::string_view>());
    if (!plan.columns.missing.empty() || !plan.columns.repeated.empty()) return plan;

    const size_t lines = static_cast<size_t>(std::count(text.gbk.begin(), text.gbk.end(), '\n'));
    if (keepChanges) {
        plan.changes.reserve(lines + 1);
        plan.lines.reserve(lines + 1);
    }
    RowChecker checker(sheet, manager, plan, lines, keepChanges);
    size_t nextUnmapped = 0;
    size_t reported = 0;
    while (reader.next(record)) {
        if (isEmptyRow(record)) continue;
        checker.check(record, holdsUnmapped(record, text.unmapped, nextUnmapped));
        if (progress && record.line - reported >= 10000) {
            reported = record.line;
            progress(reported, lines);
        }
    }
    return plan;
}
