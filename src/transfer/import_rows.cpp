#include "transfer/import_rows.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "model/certificate.h"
#include "model/crew_manager.h"
#include "model/entry_rules.h"
#include "platform/memory.h"
#include "text/text.h"
#include "transfer/csv_reader.h"
#include "transfer/key_set.h"
#include "transfer/repeated_keys.h"
#include "transfer/sheet_file.h"

namespace {

constexpr const char* kNotGbk = "含有 GBK 无法表示的字符。";

constexpr size_t kKeyBlock = size_t(1) << 20;

// A cell's value as a prompt takes a typed line: without the blanks around it. Tabs and line
// breaks stay, to be refused.
std::string_view trimmedValue(std::string_view cell) {
    const size_t first = cell.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return valueOfCell(cell.substr(first, cell.find_last_not_of(' ') - first + 1));
}

// The refusal of a date cell that holds no date, or null: a date of the right shape that no
// calendar has is named, any other with the dialogue's words.
const char* dateRefusal(std::string_view text, Date& date, const char* wrongShape,
                        std::string& reason) {
    switch (readSheetDate(text, date)) {
        case SheetDateRead::ok:
            return nullptr;
        case SheetDateRead::noSuchDay:
            reason = "没有这一天：" + screenText(text) + "。";
            return reason.c_str();
        case SheetDateRead::wrongShape:
            break;
    }
    return wrongShape;
}

// Takes out the elements at the places given, in ascending order.
template <typename T>
void removePlaces(std::vector<T>& list, const std::vector<size_t>& places) {
    if (places.empty() || places.front() >= list.size()) return;
    size_t kept = places.front();
    size_t next = 0;
    for (size_t i = places.front(); i < list.size(); ++i) {
        if (next < places.size() && places[next] == i) {
            ++next;
            continue;
        }
        list[kept++] = std::move(list[i]);
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
}

// The rows of one sheet, read one after another. Each row that passes becomes its record here,
// once: the import adds these very records.
class RowChecker {
  public:
    RowChecker(Sheet sheet, const CrewManager& manager, ImportPlan& plan, size_t rows,
               bool keepRecords)
        : sheet_(sheet), plan_(plan), crews_(manager.crews), keepRecords_(keepRecords) {
        fileKeys_.reserve(rows);
        // A check alone keeps no record, and so a copy of every key.
        if (!keepRecords) reserveLarge(held_, rows);
        crewIds_.reserve(crews_.size());
        size_t certs = 0;
        for (const Crew* crew : crews_) certs += crew->certs.size();
        if (sheet == Sheet::certs) certNos_.reserve(certs);
        for (size_t i = 0; i < crews_.size(); ++i) {
            if (!crewIds_.insert(KeySet::keyOf(crews_[i]->id), static_cast<std::uint32_t>(i))) {
                idsRepeat_ = true;
            }
            if (sheet == Sheet::certs) {
                for (const Certificate* cert : crews_[i]->certs) certNos_.insert(cert->certNo);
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
            refusal = checkCrew(record.line, reason);
        } else {
            refusal = checkCert(record.line, reason);
        }
        if (refusal != nullptr) {
            plan_.refusals.push_back(rowRefusal(record.line, refusal));
            refusalLines_.push_back(record.line);
        }
    }

    // Once every row is read: a row whose key a row above has is refused as a repeat of the
    // first row with the key, whatever else it was refused for (the key comes before what is
    // typed after it).
    void finish() {
        const std::vector<RepeatedKeys::Repeat> repeats =
            fileKeys_.takeRepeats([this](std::uint32_t tag) { return keyText(tag); });
        if (repeats.empty()) return;
        // The rows that passed until now, and their records.
        struct NewlyRefused {
            size_t line;
            RepeatedKeys::Repeat repeat;
        };
        std::vector<NewlyRefused> newlyRefused;
        std::vector<size_t> dropped;
        for (const RepeatedKeys::Repeat& repeat : repeats) {
            const size_t line = lineOf(repeat.tag);
            if ((repeat.tag & kHeld) != 0) {
                const auto refused =
                    std::lower_bound(refusalLines_.begin(), refusalLines_.end(), line);
                if (refused != refusalLines_.end() && *refused == line) {
                    plan_.refusals[static_cast<size_t>(refused - refusalLines_.begin())] =
                        repeatRefusal(line, repeat);
                    continue;
                }
            } else {
                dropped.push_back(repeat.tag);
            }
            newlyRefused.push_back({line, repeat});
            --plan_.accepted;
        }
        // The refusals stay in the file's order.
        std::sort(newlyRefused.begin(), newlyRefused.end(),
                  [](const NewlyRefused& a, const NewlyRefused& b) { return a.line < b.line; });
        std::vector<std::string> refusals;
        refusals.reserve(plan_.refusals.size() + newlyRefused.size());
        size_t next = 0;
        for (size_t i = 0; i < plan_.refusals.size(); ++i) {
            for (; next < newlyRefused.size() && newlyRefused[next].line < refusalLines_[i];
                 ++next) {
                refusals.push_back(
                    repeatRefusal(newlyRefused[next].line, newlyRefused[next].repeat));
            }
            refusals.push_back(std::move(plan_.refusals[i]));
        }
        for (; next < newlyRefused.size(); ++next) {
            refusals.push_back(repeatRefusal(newlyRefused[next].line, newlyRefused[next].repeat));
        }
        plan_.refusals = std::move(refusals);
        std::sort(dropped.begin(), dropped.end());
        if (sheet_ == Sheet::crew) {
            removePlaces(plan_.additions.crews, dropped);
        } else {
            removePlaces(plan_.additions.certs, dropped);
            removePlaces(plan_.additions.owners, dropped);
        }
        removePlaces(plan_.lines, dropped);
    }

  private:
    std::string_view value(int column) const {
        const int at = plan_.columns.position[static_cast<size_t>(column)];
        if (at < 0 || static_cast<size_t>(at) >= fields_->size()) return {};
        return trimmedValue((*fields_)[static_cast<size_t>(at)]);
    }

    // The order of the add dialogue: the staff number, then what is typed, then the date.
    const char* checkCrew(size_t line, std::string& reason) {
        const std::string_view id = value(crewIdColumn);
        const KeySet::Key idKey = KeySet::keyOf(id);
        if (const char* refusal = crewIdRefusal(id, !id.empty() && crewIds_.contains(idKey))) {
            return refusal;
        }
        const std::string_view name = value(crewNameColumn);
        const std::string_view gender = value(genderColumn);
        const std::string_view birthText = value(birthColumn);
        const std::string_view rank = value(rankColumn);
        const std::string_view phone = value(phoneColumn);
        const char* refusal = tabRefusal({id, name, gender, rank, phone});
        if (refusal == nullptr) {
            refusal = controlRefusal({id, name, gender, birthText, rank, phone});
        }
        Date birth;
        if (refusal == nullptr) refusal = dateRefusal(birthText, birth, kBirthDateWrong, reason);
        // A staff number that a row above has refuses the row before all this (finish).
        noteKey(idKey, line, refusal != nullptr);
        if (refusal != nullptr) return refusal;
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
        const std::string_view certNo = value(certNoColumn);
        // The number's slot lies anywhere in the register's set of tens of megabytes: asked for
        // first, it has arrived by the time the row's record is built, and the number is looked
        // up after that (a number taken still refuses the row before anything typed after it,
        // as one that a row above has does, in finish).
        const KeySet::Key certKey = KeySet::keyOf(certNo);
        certNos_.prefetch(certKey);
        // A crew member's certificates usually follow one another: the last owner found first.
        // An exported file lists them crew member by crew member in the register's order, so
        // the one after comes next (unless a staff number is there twice: the first of the two
        // has the certificates).
        if (owner.empty()) return kCrewNotFound;
        if (owner != lastOwner_) {
            std::uint32_t place = lastPlace_ + 1;
            const bool next = !idsRepeat_ && place < crews_.size() && crews_[place]->id == owner;
            if (!next && !crewIds_.placeOf(KeySet::keyOf(owner), place)) return kCrewNotFound;
            lastOwner_ = owner;
            lastPlace_ = place;
        }
        const int type = kindOf(value(kindColumn));
        if (type == 0) return kKindWrong;
        std::unique_ptr<Certificate> cert;
        const char* refusal = buildCert(type, certNo, owner, cert, reason);
        if (!certNo.empty()) {
            if (certNos_.contains(certKey)) return kCertNoTaken;
            noteKey(certKey, line, refusal != nullptr);
        }
        if (refusal != nullptr) return refusal;
        ++plan_.accepted;
        if (keepRecords_) {
            plan_.additions.certs.push_back(std::move(cert));
            plan_.additions.owners.push_back(crews_[lastPlace_]);
            plan_.lines.push_back(line);
        }
        return nullptr;
    }

    // The certificate of a row whose owner and kind are known, or why the dialogue refuses what
    // is typed for it.
    const char* buildCert(int type, std::string_view certNo, std::string_view owner,
                          std::unique_ptr<Certificate>& cert, std::string& reason) const {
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
        if (const char* refusal = dateRefusal(issueText, issue, kCertDateWrong, reason)) {
            return refusal;
        }
        if (const char* refusal = dateRefusal(expiryText, expiry, kCertDateWrong, reason)) {
            return refusal;
        }
        cert.reset(createCertificate(type, std::string(certNo), std::string(owner),
                                     std::string(name), std::string(issuer), issue, expiry,
                                     std::string(extra1), std::string(extra2)));
        if (!cert->validate(reason)) return reason.c_str();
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

    // Notes the key of a row that came as far as the key's check, to be compared with the
    // others' in finish. The record of a row that passes holds the key where it stays (its tag
    // is the record's place among the additions); any other key is copied, as the text of the
    // rows is read a part at a time.
    void noteKey(const KeySet::Key& key, size_t line, bool refused) {
        if (!refused && keepRecords_) {
            const size_t place =
                sheet_ == Sheet::crew ? plan_.additions.crews.size() : plan_.additions.certs.size();
            fileKeys_.add(key.hash, static_cast<std::uint32_t>(place));
            return;
        }
        fileKeys_.add(key.hash, kHeld | static_cast<std::uint32_t>(held_.size()));
        held_.push_back({copyOf(key.text), line});
    }

    // The line of the row a key was noted for.
    size_t lineOf(std::uint32_t tag) const {
        return (tag & kHeld) != 0 ? held_[tag & ~kHeld].line : plan_.lines[tag];
    }

    // The refusal of the row on the line, a repeat. The key is shown as any stored value is: a
    // refused row's key may hold control bytes.
    std::string repeatRefusal(size_t line, const RepeatedKeys::Repeat& repeat) const {
        std::string text = rowRefusal(line, sheet_ == Sheet::crew ? "工号 " : "证书编号 ");
        text += screenText(keyText(repeat.tag));
        text += " 与第 ";
        text += std::to_string(lineOf(repeat.first));
        text += " 行重复。";
        return text;
    }

    std::string_view keyText(std::uint32_t tag) const {
        if ((tag & kHeld) != 0) return held_[tag & ~kHeld].text;
        if (sheet_ == Sheet::crew) return plan_.additions.crews[tag]->id;
        return plan_.additions.certs[tag]->certNo;
    }

    // A copy that stays where it is while the rows are checked, in blocks that never move.
    std::string_view copyOf(std::string_view text) {
        if (keptRoom_ < text.size()) {
            const size_t block = std::max(kKeyBlock, text.size());
            kept_.push_back(std::unique_ptr<char[]>(new char[block]));
            keptNext_ = kept_.back().get();
            keptRoom_ = block;
        }
        std::copy(text.begin(), text.end(), keptNext_);
        const std::string_view copy(keptNext_, text.size());
        keptNext_ += text.size();
        keptRoom_ -= text.size();
        return copy;
    }

    Sheet sheet_;
    ImportPlan& plan_;
    const std::vector<Crew*>& crews_;  // the register's
    bool keepRecords_;
    const std::vector<std::string_view>* fields_ = nullptr;
    // The register's keys, as views of its records.
    KeySet crewIds_;  // with each crew member's place in the register
    KeySet certNos_;
    // The keys of the rows, refused ones too, tagged with the place of the record that holds
    // the key or, with kHeld, of the key in held_.
    RepeatedKeys fileKeys_;
    static constexpr std::uint32_t kHeld = std::uint32_t(1) << 31;
    struct HeldKey {
        std::string_view text;  // a copy in kept_
        size_t line;
    };
    std::vector<HeldKey> held_;
    std::vector<size_t> refusalLines_;  // the line of each refusal, ascending
    std::vector<std::unique_ptr<char[]>> kept_;
    char* keptNext_ = nullptr;
    size_t keptRoom_ = 0;
    std::string lastOwner_;  // the owner of the row above, found in the register
    std::uint32_t lastPlace_ = std::uint32_t(-1);  // and the place there
    bool idsRepeat_ = false;                       // a staff number is the register's twice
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

bool startsLikeAFormula(std::string_view value) {
    if (value.empty()) return false;
    // Nearly every value begins with a digit, a letter or a character of neither the blanks'
    // nor the forms' first bytes: a million rows of a dozen cells ask this of each.
    const char front = value.front();
    if (front == '\'') return true;
    if (front != ' ' && front != '\t' && front != '\xA1' && front != '\xA3' && front != '=' &&
        front != '+' && front != '-' && front != '@') {
        return false;
    }
    // A spreadsheet passes over the blanks before a formula: ASCII ones and the full-width one.
    size_t at = 0;
    for (;;) {
        if (at < value.size() && (value[at] == ' ' || value[at] == '\t')) {
            ++at;
        } else if (value.substr(at).starts_with("　")) {
            at += 2;
        } else {
            break;
        }
    }
    if (at >= value.size()) return false;
    const char first = value[at];
    if (first == '=' || first == '+' || first == '-' || first == '@') return true;
    // The full-width forms, two GBK bytes each, share their first byte.
    constexpr std::string_view kWide = "＝";
    if (first != kWide.front()) return false;
    const std::string_view rest = value.substr(at);
    return rest.starts_with("＝") || rest.starts_with("＋") || rest.starts_with("－") ||
           rest.starts_with("＠");
}

std::string cellOf(std::string_view value) {
    std::string cell;
    cell.reserve(value.size() + 1);
    if (startsLikeAFormula(value)) cell += '\'';
    cell += value;
    return cell;
}

std::string_view valueOfCell(std::string_view cell) {
    if (cell.size() >= 2 && cell.front() == '\'' && startsLikeAFormula(cell.substr(1))) {
        cell.remove_prefix(1);
    }
    return cell;
}

namespace {

// Hands on the text to check a part at a time: drops the text before keepFrom, appends the next
// part, and is false when nothing was left to append.
using TextParts = std::function<bool(SheetText& text, size_t keepFrom)>;

// The refusal of a record that reading stops at.
std::string faultRefusal(const CsvRecord& record) {
    if (record.openQuoteLine != 0) return rowRefusal(record.openQuoteLine, "引号没有闭合。");
    return rowRefusal(record.line, record.fault == CsvFault::fieldTooLong ? "有一格超过 64 KiB。"
                                                                          : "这一行超过 1 MiB。");
}

// A record past its limit that the part's end cut off: if a quote of it is open there, the rest
// of the text is followed, a part at a time and kept nowhere, until the quote closes. It is
// the record's fault if it never does.
void followOpenQuote(CsvRecord& record, SheetText& text, const TextParts& more) {
    QuoteTracker quotes(record.line);
    quotes.feed(std::string_view(text.gbk).substr(record.begin));
    while (quotes.inside() && more(text, text.gbk.size())) quotes.feed(text.gbk);
    record.openQuoteLine = quotes.openAtEnd() ? quotes.quoteLine() : 0;
}

ImportPlan planParts(Sheet sheet, const TextParts& more, size_t lines, const CrewManager& manager,
                     bool keepRecords, const ImportProgress& progress) {
    ImportPlan plan;
    std::optional<RowChecker> checker;  // once the header is read
    SheetText text;
    CsvRecord record;
    size_t keepFrom = 0;
    size_t line = 1;
    size_t reported = 0;
    bool last = false;
    while (!last) {
        last = !more(text, keepFrom);
        CsvReader reader(text.gbk, line);
        keepFrom = text.gbk.size();
        size_t nextUnmapped = 0;
        bool cut = false;
        while (reader.next(record)) {
            // A record that the end of a part cuts off is read again with the next part, while
            // it is within its limit: past it, whatever follows cannot make it readable.
            if (!record.lineEnded && !last && record.end - record.begin <= kCsvRowLimit) {
                cut = true;
                keepFrom = record.begin;
                break;
            }
            if (!record.lineEnded && !last) followOpenQuote(record, text, more);
            // Reading stops at a record it cannot hold.
            if (record.openQuoteLine != 0 || record.fault != CsvFault::none) {
                plan.refusals.push_back(faultRefusal(record));
                if (checker) checker->finish();
                return plan;
            }
            if (!checker) {
                plan.columns = mapColumns(sheet, record.fields);
                if (!plan.columns.missing.empty() || !plan.columns.repeated.empty()) return plan;
                if (keepRecords) {
                    if (sheet == Sheet::crew) {
                        reserveLarge(plan.additions.crews, lines + 1);
                    } else {
                        reserveLarge(plan.additions.certs, lines + 1);
                        reserveLarge(plan.additions.owners, lines + 1);
                    }
                    reserveLarge(plan.lines, lines + 1);
                }
                checker.emplace(sheet, manager, plan, lines, keepRecords);
                continue;
            }
            if (isEmptyRow(record)) continue;
            checker->check(record, holdsUnmapped(record, text.unmapped, nextUnmapped));
            if (progress && record.line - reported >= 10000) {
                reported = record.line;
                progress(reported, lines);
            }
        }
        line = cut ? record.line : reader.line();
    }
    if (checker) checker->finish();
    // A text without a single record has no header either.
    if (!checker) plan.columns = mapColumns(sheet, std::vector<std::string_view>());
    return plan;
}

}  // namespace

ImportPlan planImport(Sheet sheet, const SheetText& text, const CrewManager& manager,
                      bool keepRecords, const ImportProgress& progress) {
    bool given = false;
    const auto whole = [&](SheetText& part, size_t keepFrom) {
        dropTextBefore(part, keepFrom);
        if (given) return false;
        given = true;
        part = text;
        return true;
    };
    return planParts(sheet, whole, lineEnds(text.gbk), manager, keepRecords, progress);
}

ImportPlan planImport(Sheet sheet, SheetFile& file, const CrewManager& manager, bool keepRecords,
                      const ImportProgress& progress) {
    const auto parts = [&file](SheetText& part, size_t keepFrom) {
        return file.more(part, keepFrom);
    };
    return planParts(sheet, parts, file.lineEnds(), manager, keepRecords, progress);
}
