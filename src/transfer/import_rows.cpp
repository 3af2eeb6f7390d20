#include "transfer/import_rows.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "console/text.h"
#include "model/certificate.h"
#include "model/crew_manager.h"
#include "model/entry_rules.h"
#include "transfer/csv_reader.h"
#include "transfer/key_set.h"

namespace {

constexpr const char* kNotGbk = "含有 GBK 无法表示的字符。";

// A cell's value as a prompt takes a typed line: without the blanks around it. Tabs and line
// breaks stay, to be refused.
std::string_view trimmedValue(std::string_view cell) {
    const size_t first = cell.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return valueOfCell(cell.substr(first, cell.find_last_not_of(' ') - first + 1));
}

// The rows of one sheet, read one after another. Each row that passes becomes its record here,
// once: the import adds these very records.
class RowChecker {
  public:
    RowChecker(Sheet sheet, const CrewManager& manager, std::string_view text, ImportPlan& plan,
               size_t rows, bool keepRecords)
        : sheet_(sheet), plan_(plan), text_(text), keepRecords_(keepRecords) {
        fileKeys_.reserve(rows);
        crewIds_.reserve(manager.crews.size());
        size_t certs = 0;
        for (const Crew* crew : manager.crews) certs += crew->certs.size();
        if (sheet == Sheet::certs) certNos_.reserve(certs);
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
    std::string_view value(int column) const {
        const int at = plan_.columns.position[static_cast<size_t>(column)];
        if (at < 0 || static_cast<size_t>(at) >= fields_->size()) return {};
        return trimmedValue((*fields_)[static_cast<size_t>(at)]);
    }

    // The order of the add dialogue: the staff number, then what is typed, then the date.
    const char* checkCrew(size_t line) {
        const std::string_view id = value(crewIdColumn);
        const bool taken = !id.empty() && (crewIds_.contains(id) || !keep(id));
        if (const char* refusal = crewIdRefusal(id, taken)) return refusal;
        const std::string_view name = value(crewNameColumn);
        const std::string_view gender = value(genderColumn);
        const std::string_view birthText = value(birthColumn);
        const std::string_view rank = value(rankColumn);
        const std::string_view phone = value(phoneColumn);
        if (const char* refusal = tabRefusal({id, name, gender, rank, phone})) return refusal;
        if (const char* refusal = controlRefusal({id, name, gender, birthText, rank, phone})) {
            return refusal;
        }
        Date birth;
        if (!parseSheetDate(birthText, birth)) return kBirthDateWrong;
        ++plan_.accepted;
        if (keepRecords_) {
            plan_.additions.crews.push_back(
                std::make_unique<Crew>(std::string(id), std::string(name), std::string(gender),
                                       birth, std::string(rank), std::string(phone)));
            plan_.lines.push_back(line);
        }
        return nullptr;
    }

    // The order of the add dialogue: the owner, the kind, the number, then what is typed, the
    // dates and the certificate's own rules.
    const char* checkCert(size_t line, std::string& reason) {
        const std::string_view owner = value(ownerColumn);
        // A crew member's certificates usually follow one another: the last owner found first.
        if (owner.empty() || (owner != lastOwner_ && !crewIds_.contains(owner))) {
            return kCrewNotFound;
        }
        lastOwner_ = owner;
        const int type = kindOf(value(kindColumn));
        if (type == 0) return kKindWrong;
        const std::string_view certNo = value(certNoColumn);
        if (!certNo.empty() && (certNos_.contains(certNo) || !keep(certNo))) return kCertNoTaken;
        std::string_view name = value(certNameColumn);
        if (name.empty()) name = kindName(type);
        const std::string_view issueText = value(issueColumn);
        const std::string_view expiryText = value(expiryColumn);
        const std::string_view issuer = value(issuerColumn);
        const std::string_view extra1 = value(type == 1   ? dutyColumn
                                              : type == 2 ? institutionColumn
                                                          : courseColumn);
        const std::string_view extra2 = type == 1   ? value(shipTypeColumn)
                                        : type == 2 ? value(conclusionColumn)
                                                    : std::string_view();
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
        std::unique_ptr<Certificate> cert(createCertificate(
            type, std::string(certNo), std::string(owner), std::string(name), std::string(issuer),
            issue, expiry, std::string(extra1), std::string(extra2)));
        if (!cert->validate(reason)) return reason.c_str();
        ++plan_.accepted;
        if (keepRecords_) {
            plan_.additions.certs.push_back(std::move(cert));
            plan_.lines.push_back(line);
        }
        return nullptr;
    }

    // 1 to 3, or the kind's name; 0 for anything else.
    static int kindOf(std::string_view text) {
        if (text.size() == 1 && text[0] >= '1' && text[0] <= '3') return text[0] - '0';
        for (int type = 1; type <= 3; ++type) {
            if (text == kindName(type)) return type;
        }
        return 0;
    }

    // Keeps the key of a row, false when a row above has it. A key of the text itself is kept
    // as a view of it; one whose quotes were undone, as a copy.
    bool keep(std::string_view key) {
        const auto begin = reinterpret_cast<std::uintptr_t>(text_.data());
        const auto at = reinterpret_cast<std::uintptr_t>(key.data());
        if (at >= begin && at + key.size() <= begin + text_.size()) return fileKeys_.insert(key);
        copies_.emplace_back(key);
        if (fileKeys_.insert(copies_.back())) return true;
        copies_.pop_back();
        return false;
    }

    Sheet sheet_;
    ImportPlan& plan_;
    std::string_view text_;
    bool keepRecords_;
    const std::vector<std::string_view>* fields_ = nullptr;
    // Keys as views of text that stays where it is while the rows are checked: the register's
    // records, the sheet's text, and the file's keys that had to be copied, kept in a deque,
    // which never moves what it holds.
    KeySet crewIds_;
    KeySet certNos_;
    KeySet fileKeys_;  // the keys of the rows before, refused ones too
    std::deque<std::string> copies_;
    std::string lastOwner_;  // the owner of the row above, found in the register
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
                      bool keepRecords, const ImportProgress& progress) {
    ImportPlan plan;
    CsvReader reader(text.gbk);
    CsvRecord record;
    const bool hasHeader = reader.next(record);
    plan.columns = mapColumns(sheet, hasHeader ? record.fields : std::vector<std::string_view>());
    if (!plan.columns.missing.empty() || !plan.columns.repeated.empty()) return plan;

    const size_t lines = static_cast<size_t>(std::count(text.gbk.begin(), text.gbk.end(), '\n'));
    if (keepRecords) {
        if (sheet == Sheet::crew) {
            plan.additions.crews.reserve(lines + 1);
        } else {
            plan.additions.certs.reserve(lines + 1);
        }
        plan.lines.reserve(lines + 1);
    }
    RowChecker checker(sheet, manager, text.gbk, plan, lines, keepRecords);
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
