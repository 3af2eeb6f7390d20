/*
 * Sets up certificates whose expiry dates are counted from the current day, and beside them the
 * exact text the alert screens must print. writeAlertRegister puts users, crew and certificates
 * into a test's directory; the row strings state the same certificates a second time, so a change
 * to one must be made in the other too. As the dates move with today, the remaining days and
 * states stay the same whenever the tests run, except for the unreadable date, whose count is
 * worked out afresh.
 */
#pragma once

// The register the alert tests share: certificates with remaining days -10000, -1 (twice), 0,
// 30 (twice), 31, 90, 91 and one with an unreadable expiry date, and the rows the alert table
// shows for them.

#include <string>

#include "harness.h"
#include "model/date.h"

inline std::string titleBlock(const std::string& title) {
    const std::string rule(72, '=');
    return rule + "\n  " + title + "\n" + rule + "\n";
}

// Ends at the prompt with no line break, so the text that follows it in the captured output is
// already the chosen screen.
inline const std::string kAlertMenu =
    titleBlock("证书到期预警") +
    "  1. 已过期证书\n"
    "  2. 30 天内到期（紧急）\n"
    "  3. 90 天内到期（含紧急）\n"
    "  4. 全部证书按剩余天数排序\n"
    "  0. 返回主菜单\n"
    "------------------------------------------------------------------------\n"
    "请选择：";

inline const std::string kHeader =
    "工号    姓名      证书编号      类别          到期日期    剩余    状态\n"
    "------------------------------------------------------------------------------\n";
inline const std::string kRule =
    "------------------------------------------------------------------------------\n";

// The remaining-days cell: the number and blanks to 8 bytes.
inline std::string daysCell(int value) {
    // For example -10000 takes 6 bytes and gets 2 blanks. The number may not be longer than 8
    // bytes: the subtraction is unsigned and would wrap.
    const std::string text = std::to_string(value);
    return text + std::string(8 - text.size(), ' ');
}

// Collected in this order; the remaining days are in the certificate numbers' comments.
inline void writeAlertRegister(const Workdir& dir) {
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01") +
                              crewLine("C002", "船员乙", "女", "1990-06-01", "大副", "139-02"));
    // The order matters, since it decides how equal days come out of the sort. T002 is issued in
    // 1970 because its expiry lies some 27 years back and a 2020 issue date would fall after it.
    dir.write(
        "cert.txt",
        certLine("A001", "C001", 1, "适任证书", "2020-01-01", dayFromToday(30), "局", "船长",
                 "远洋") +
            certLine("H001", "C001", 2, "健康证", "2020-01-01", dayFromToday(-1), "局", "医院",
                     "合格") +
            certLine("T001", "C001", 3, "培训", "2020-01-01", dayFromToday(91), "局", "消防", "") +
            // An unreadable expiry date: 1900-01-01, the most overdue of all.
            certLine("A002", "C001", 1, "适任证书", "2020-01-01", "2024-13-45", "局", "船长",
                     "远洋") +
            certLine("H002", "C002", 2, "健康证", "2020-01-01", dayFromToday(0), "局", "医院",
                     "合格") +
            certLine("T002", "C002", 3, "培训", "1970-01-01", dayFromToday(-10000), "局", "消防",
                     "") +
            certLine("A003", "C002", 1, "适任证书", "2020-01-01", dayFromToday(90), "局", "大副",
                     "沿海") +
            certLine("H003", "C002", 2, "健康证", "2020-01-01", dayFromToday(31), "局", "医院",
                     "合格") +
            certLine("T003", "C002", 3, "培训", "2020-01-01", dayFromToday(30), "局", "消防", "") +
            certLine("A004", "C002", 1, "适任证书", "2020-01-01", dayFromToday(-1), "局", "大副",
                     "沿海"));
}

// A default Date stands for the unreadable one. The count is far below -10000, so A002 sorts ahead
// of T002. It has to be defined above A002, which is built from it at start-up.
inline const int kUnreadable = Date().toDays() - Date::today().toDays();

inline const std::string A001 = "C001    船员甲    A001          适任证书      " +
                                dayFromToday(30) + "  " + daysCell(30) + "紧急(30天内)\n";
inline const std::string H001 = "C001    船员甲    H001          健康证        " +
                                dayFromToday(-1) + "  " + daysCell(-1) + "已过期\n";
// The category cell comes from kind 3, not from the stored name, which is shorter.
inline const std::string T001 = "C001    船员甲    T001          培训合格证    " +
                                dayFromToday(91) + "  " + daysCell(91) + "正常\n";
inline const std::string A002 = "C001    船员甲    A002          适任证书      1900-01-01  " +
                                daysCell(kUnreadable) + "已过期\n";
// A certificate that expires today, with 0 days left, is urgent and not yet expired.
inline const std::string H002 = "C002    船员乙    H002          健康证        " + dayFromToday(0) +
                                "  " + daysCell(0) + "紧急(30天内)\n";
inline const std::string T002 = "C002    船员乙    T002          培训合格证    " +
                                dayFromToday(-10000) + "  " + daysCell(-10000) + "已过期\n";
inline const std::string A003 = "C002    船员乙    A003          适任证书      " +
                                dayFromToday(90) + "  " + daysCell(90) + "提醒(90天内)\n";
inline const std::string H003 = "C002    船员乙    H003          健康证        " +
                                dayFromToday(31) + "  " + daysCell(31) + "提醒(90天内)\n";
inline const std::string T003 = "C002    船员乙    T003          培训合格证    " +
                                dayFromToday(30) + "  " + daysCell(30) + "紧急(30天内)\n";
inline const std::string A004 = "C002    船员乙    A004          适任证书      " +
                                dayFromToday(-1) + "  " + daysCell(-1) + "已过期\n";
