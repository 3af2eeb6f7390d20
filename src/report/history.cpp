#include "report/history.h"

#include <string_view>
#include <vector>

#include "console/text.h"
#include "model/journal.h"
#include "model/records.h"

namespace {

using Fields = std::vector<std::string_view>;

// A record's fields as the journal holds them, joined by tabs.
void splitTabs(std::string_view text, Fields& fields) {
    fields.clear();
    size_t start = 0;
    for (;;) {
        const size_t tab = text.find('\t', start);
        fields.push_back(text.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return;
        start = tab + 1;
    }
}

const char* const kCrewLabels[] = {"工号", "姓名", "性别", "出生日期", "职务", "电话"};
const char* const kCertLabels[] = {"证书编号", "工号",     "类别",    "证书名称",
                                   "发证日期", "到期日期", "签发机关"};
const char* const kAccountLabels[] = {"账号", "角色"};

// The names of a record's fields; a certificate's last two depend on its kind.
std::vector<std::string_view> labelsOf(JournalRecord record, const Fields& fields) {
    if (record == JournalRecord::crew) return {std::begin(kCrewLabels), std::end(kCrewLabels)};
    if (record == JournalRecord::account) {
        return {std::begin(kAccountLabels), std::end(kAccountLabels)};
    }
    std::vector<std::string_view> labels(std::begin(kCertLabels), std::end(kCertLabels));
    const std::string_view type =
        fields.size() > CertField::kind ? fields[CertField::kind] : std::string_view();
    if (type == "1")
        labels.insert(labels.end(), {"职务", "适用船型"});
    else if (type == "2")
        labels.insert(labels.end(), {"体检机构", "体检结论"});
    else
        labels.insert(labels.end(), {"培训项目", "附加"});
    return labels;
}

// The pieces of the listing gathered into large blocks before they are written.
class Printer {
  public:
    explicit Printer(const std::function<void(std::string_view)>& write) : write_(write) {}
    ~Printer() { flush(); }
    Printer& operator<<(std::string_view text) {
        out_.append(text);
        if (out_.size() >= (1 << 20)) flush();
        return *this;
    }
    void flush() {
        if (!out_.empty()) write_(out_);
        out_.clear();
    }

  private:
    const std::function<void(std::string_view)>& write_;
    std::string out_;
};

// A record's fields as "名称：值" pairs on one line.
void printRecord(Printer& out, const char* heading, const Fields& fields,
                 const std::vector<std::string_view>& labels) {
    out << "  " << heading;
    for (size_t i = 0; i < labels.size() && i < fields.size(); ++i) {
        out << (i == 0 ? "" : "  ") << labels[i] << "：" << screenText(fields[i]);
    }
    out << "\n";
}

// Fields shown as they stand, their tabs as two spaces.
void printFields(Printer& out, const char* heading, const Fields& fields) {
    out << "  " << heading;
    for (size_t i = 0; i < fields.size(); ++i) out << (i == 0 ? "" : "  ") << screenText(fields[i]);
    out << "\n";
}

void printChange(Printer& out, const JournalEntry& entry, Fields& before, Fields& after) {
    // The journal keeps values byte for byte; the terminal is shown no control byte of them.
    out << screenText(entry.time) << "  " << screenText(entry.account) << "  "
        << screenText(entry.word) << "  " << screenText(entry.key) << "\n";
    if (!entry.before && !entry.after) return;  // a password change names nothing more
    if (entry.before) splitTabs(*entry.before, before);
    if (entry.after) splitTabs(*entry.after, after);
    const JournalRecord record = recordOf(entry.action);
    if (record == JournalRecord::line) return printFields(out, "移出的行：", before);
    if (record == JournalRecord::none || entry.action == JournalAction::unknown) {
        return printFields(out, "内容：", before);
    }
    if (!entry.before) return printRecord(out, "新增：", after, labelsOf(record, after));
    const std::vector<std::string_view> labels = labelsOf(record, before);
    if (!entry.after) {
        // A deletion, or an edit whose fields are not two whole records.
        if (isDeletion(entry.action)) return printRecord(out, "删除前：", before, labels);
        return printFields(out, "内容：", before);
    }
    bool any = false;
    for (size_t i = 0; i < labels.size() && i < before.size() && i < after.size(); ++i) {
        if (before[i] == after[i]) continue;
        out << "  " << labels[i] << "：" << screenText(before[i]) << " → " << screenText(after[i])
            << "\n";
        any = true;
    }
    if (!any) out << "  （内容未变）\n";
}

// An edit saved without a change of any field tells nothing: it is not listed.
bool changedNothing(const JournalEntry& entry) {
    const JournalAction effect = registerEffect(entry.action);
    return (effect == JournalAction::editCrew || effect == JournalAction::editCert) &&
           entry.before && entry.after && *entry.before == *entry.after;
}

// Whether an entry belongs to the key: its own key, or the staff number a certificate belongs
// to.
bool concerns(const JournalEntry& entry, std::string_view key) {
    if (key.empty() || entry.key == key) return true;
    if (recordOf(entry.action) != JournalRecord::cert || (!entry.before && !entry.after)) {
        return false;
    }
    std::string_view record = entry.before ? *entry.before : *entry.after;
    for (size_t i = 0; i < CertField::owner; ++i) {
        const size_t tab = record.find('\t');
        if (tab == std::string_view::npos) return false;
        record.remove_prefix(tab + 1);
    }
    return record.substr(0, record.find('\t')) == key;
}

}  // namespace

HistoryListed listHistory(const LineSource& lines, const std::string& key, const std::string& by,
                          const std::function<void(std::string_view)>& write) {
    Printer out(write);
    JournalEntry entry;
    Fields before;
    Fields after;
    long long shown = 0;
    const OpenResult read = lines([&](std::string_view line) {
        // A quick look at the key before the whole line is split.
        if (!key.empty() && line.find(key) == std::string_view::npos) return;
        if (!by.empty() && line.find(by) == std::string_view::npos) return;
        if (!readJournalLine(line, entry) || !concerns(entry, key) || changedNothing(entry)) {
            return;
        }
        if (!by.empty() && entry.account != by) return;  // who made the change
        if (shown++ > 0) out << "\n";
        printChange(out, entry, before, after);
    });
    return {read, shown};
}
