#pragma once

// What the report tests share: running one export and reading back the file it wrote.

#include <gtest/gtest.h>
#include <time.h>

#include <cctype>
#include <initializer_list>
#include <string>

#include "harness.h"
#include "model/date.h"

// True when the text has a digit wherever the pattern has 'd' and the pattern's byte elsewhere.
inline bool hasForm(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

// Logs in as the administrator, opens the export menu, runs one report and leaves.
inline RunResult exportOnce(const Workdir& dir, int choice, const RunOptions& options = {}) {
    return dir.run(std::string(kAdminLogin) + "5\n" + std::to_string(choice) + "\n0\n0\n", options);
}

// The line the report printed: what follows the export menu's prompt, up to its line end.
inline std::string exportMessage(const RunResult& r) {
    const std::string rest = after(r.out, "请选择：", 2);
    const size_t end = rest.find('\n');
    return end == std::string::npos ? rest : rest.substr(0, end + 1);
}

struct WrittenReport {
    std::string name;
    std::string content;
};

// The one file whose name is the prefix and a time stamp.
inline WrittenReport writtenReport(const Workdir& dir, const std::string& prefix) {
    WrittenReport found;
    int count = 0;
    for (const auto& [name, content] : dir.files()) {
        if (name.compare(0, prefix.size() + 1, prefix + "_") == 0) {
            found = {name, content};
            ++count;
        }
    }
    EXPECT_EQ(count, 1) << "files named " << prefix << "_...";
    if (count == 1) {
        EXPECT_TRUE(hasForm(found.name.substr(prefix.size()), "_dddddddd_dddddd.txt"))
            << found.name;
    }
    return found;
}

// The time stamp of a report file named this many seconds from now.
inline std::string stampIn(int seconds) {
    const time_t when = time(nullptr) + seconds;
    struct tm parts = {};
    localtime_r(&when, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y%m%d_%H%M%S", &parts);
    return text;
}

// Files whose name begins with the prefix, of any kind of content.
inline int reportFileCount(const Workdir& dir, const std::string& prefix) {
    int count = 0;
    for (const auto& entry : dir.files()) {
        if (entry.first.compare(0, prefix.size(), prefix) == 0) ++count;
    }
    return count;
}

// The report with its second line's export time, checked for its form, shown as "<time>".
inline std::string maskExportTime(const std::string& content) {
    const std::string label = "导出时间：";
    const size_t start = content.find("\r\n");
    const size_t timeAt = start + 2 + label.size();
    if (start == std::string::npos || content.compare(start + 2, label.size(), label) != 0 ||
        content.size() < timeAt + 21 ||
        !hasForm(content.substr(timeAt, 21), "dddd-dd-dd dd:dd:dd\r\n")) {
        ADD_FAILURE() << "no export time on the second line";
        return content;
    }
    return content.substr(0, timeAt) + "<time>" + content.substr(timeAt + 19);
}

// Lines as a report file holds them.
inline std::string crlfLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Three crew members, the last without certificates and with an empty telephone; eight
// certificates, one with an empty issuer and one whose expiry date cannot be read (1900-01-01).
inline void writeSmallRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01") +
                              crewLine("C002", "船员乙", "女", "1990-06-30", "大副", "139-02") +
                              crewLine("C003", "船员丙", "男", "1979-01-05", "船长", ""));
    dir.write("cert.txt", certLine("A1", "C001", 1, "船长适任证书", "2020-01-01", dayFromToday(400),
                                   "海事局", "船长", "远洋") +
                              certLine("H1", "C001", 2, "健康证", dayFromToday(-300),
                                       dayFromToday(5), "海事局", "某医院", "合格") +
                              certLine("T1", "C001", 3, "基本安全培训", "2020-01-01",
                                       dayFromToday(-15), "培训中心", "基本安全", "") +
                              certLine("X1", "C001", 2, "健康证", "2020-01-01", "2023-02-30",
                                       "海事局", "某医院", "合格") +
                              certLine("H2", "C002", 2, "健康证", dayFromToday(-300),
                                       dayFromToday(91), "海事局", "某医院", "合格") +
                              certLine("A2", "C002", 1, "大副适任证书", "2020-01-01",
                                       dayFromToday(90), "", "大副", "沿海") +
                              certLine("T2", "C002", 3, "高级消防培训", "2020-01-01",
                                       dayFromToday(5), "培训中心", "高级消防", "") +
                              certLine("T3", "C002", 3, "精通救生艇筏", "2020-01-01",
                                       dayFromToday(0), "培训中心", "救生艇筏", ""));
}

// The remaining days of a certificate whose expiry date could not be read.
inline int unreadableExpiryDays() {
    Date unread;
    return unread.toDays() - Date::today().toDays();
}
