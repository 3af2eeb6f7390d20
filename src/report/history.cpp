#include "report/history.h"

#include <iostream>
#include <string_view>
#include <vector>

#include "console/text.h"
#include "model/journal.h"
#include "model/line_reader.h"

namespace {

using Fields = std::vector<std::string_view>;

void splitTabs(std::string_view line, Fields& fields) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fields.clear();
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return;
        start = tab + 1;
    }
}

const char* const kCrewLabels[] = {"工号", "姓名", "性别", "出生日期", "职务", "电话"};
const char* const kCertLabels[] = {"证书编号", "工号",     "类别",    "证书名称",
                                   "发证日期", "到期日期", "签发机关"};
const char* const kAccountLabels[] = {"账号", "角色"};

// The names of a record's fields; a certificate's last two depend on its kind.
std::vector<std::string_view> labelsOf(std::string_view action, std::string_view type) {
    if (action.find("船员") != std::string_view::npos) {
        return {std::begin(kCrewLabels), std::end(kCrewLabels)};
    }
    if (action.find("账号") != std::string_view::npos) {
        return {std::begin(kAccountLabels), std::end(kAccountLabels)};
    }
    std::vector<std::string_view> labels(std::begin(kCertLabels), std::end(kCertLabels));
    if (type == "1")
        labels.insert(labels.end(), {"职务", "适用船型"});
    else if (type == "2")
        labels.insert(labels.end(), {"体检机构", "体检结论"});
    else
        labels.insert(labels.end(), {"培训项目", "附加"});
    return labels;
}

class Printer {
  public:
    ~Printer() { flush(); }
    Printer& operator<<(std::string_view text) {
        out_.append(text);
        if (out_.size() >= (1 << 20)) flush();
        return *this;
    }
    void flush() {
        // Through the stream: a command in a UTF-8 locale converts what it writes.
        std::cout.write(out_.data(), static_cast<std::streamsize>(out_.size()));
        out_.clear();
    }

  private:
    std::string out_;
};

// Fields from..from+count as "名称：值" pairs on one line.
void printRecord(Printer& out, const char* heading, const Fields& fields, size_t from,
                 const std::vector<std::string_view>& labels) {
    out << "  " << heading;
    for (size_t i = 0; i < labels.size() && from + i < fields.size(); ++i) {
        out << (i == 0 ? "" : "  ") << labels[i] << "：" << screenText(fields[from + i]);
    }
    out << "\n";
}

void printChange(Printer& out, const Fields& fields) {
    const std::string_view action = fields[2];
    // The journal keeps values byte for byte; the terminal is shown no control byte of them.
    out << screenText(fields[0]) << "  " << screenText(fields[1]) << "  " << screenText(action)
        << "  " << screenText(fields[3]) << "\n";
    const size_t recordFields = fields.size() - 4;
    if (recordFields == 0) return;  // a password change names nothing more
    if (action == kMovedLineWord) {
        // The line as it stood in the data file, its tabs shown as two spaces.
        out << "  移出的行：";
        for (size_t i = 4; i < fields.size(); ++i) {
            out << (i == 4 ? "" : "  ") << screenText(fields[i]);
        }
        out << "\n";
        return;
    }
    const bool adding = action.substr(0, 4) == "新增";
    const bool deleting = action.substr(0, 4) == "删除";
    // An edit holds the record twice, before and after.
    const size_t width = adding || deleting ? recordFields : recordFields / 2;
    const std::string_view type = width > 2 ? fields[4 + 2] : std::string_view();
    const std::vector<std::string_view> labels = labelsOf(action, type);
    if (adding) return printRecord(out, "新增：", fields, 4, labels);
    if (deleting) return printRecord(out, "删除前：", fields, 4, labels);
    bool any = false;
    for (size_t i = 0; i < width && i < labels.size(); ++i) {
        const std::string_view was = fields[4 + i];
        const std::string_view now = fields[4 + width + i];
        if (was == now) continue;
        out << "  " << labels[i] << "：" << screenText(was) << " → " << screenText(now) << "\n";
        any = true;
    }
    if (!any) out << "  （内容未变）\n";
}

// Whether a line belongs to the key: its own key, or the staff number a certificate belongs to.
bool concerns(const Fields& fields, std::string_view key) {
    if (key.empty() || fields[3] == key) return true;
    return fields[2].find("证书") != std::string_view::npos && fields.size() > 5 &&
           fields[5] == key;
}

}  // namespace

int showHistory(const std::string& journalFile, const std::string& key, const std::string& by) {
    // A line another run is still appending is left for the next look.
    return showHistoryOf(
        [&](const std::function<void(std::string_view)>& onLine) {
            return forEachLine(journalFile, onLine, true);
        },
        key, by, journalFile);
}

int showHistoryOf(const LineSource& lines, const std::string& key, const std::string& by,
                  const std::string& journalName) {
    Printer out;
    Fields fields;
    long long shown = 0;
    const OpenResult read = lines([&](std::string_view line) {
        // A quick look at the key before the whole line is split.
        if (!key.empty() && line.find(key) == std::string_view::npos) return;
        if (!by.empty() && line.find(by) == std::string_view::npos) return;
        splitTabs(line, fields);
        if (fields.size() < 4 || !concerns(fields, key)) return;
        if (!by.empty() && fields[1] != by) return;  // who made the change
        if (shown++ > 0) out << "\n";
        printChange(out, fields);
    });
    if (read != OpenResult::ok && read != OpenResult::missing) {
        out << "无法读取变更记录 " << journalName << "。\n";
        return 1;
    }
    if (shown == 0) out << "  没有变更记录。\n";
    return 0;
}
