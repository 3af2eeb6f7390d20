/*
 * Counts the register in several ways and prints the figures: an overview, head counts by rank and
 * certificate counts by kind. Each screen walks the crew list once, keeps its counts in local
 * variables and prints them afterwards; nothing is stored between screens. The menu refreshes the
 * register before each choice is carried out, and the screens only read it. Where expiry matters,
 * one day count of today is used for the whole walk, so the figures of a screen fit together.
 */
#include "screens/stat_screen.h"

#include <iostream>
#include <string_view>
#include <unordered_map>

#include "console/console.h"
#include "model/certificate.h"
#include "model/crew_manager.h"
#include "model/date.h"
#include "model/selection_sort.h"
#include "screens/cert_list.h"
#include "screens/stale_notice.h"

// Despite its name it puts the larger count first: with counts 5 and 2, the 5 comes before the 2.
bool rankStatLess(const RankStat& a, const RankStat& b) { return a.count > b.count; }

std::vector<RankStat> countByRank(const CrewManager& manager) {
    std::vector<RankStat> rows;
    // Rank text to its row: one look-up per crew member, rows kept in first-occurrence order.
    std::unordered_map<std::string_view, size_t> rowOf;
    for (const Crew* crew : manager.crews) {
        const auto found = rowOf.find(crew->rank);
        if (found != rowOf.end()) {
            ++rows[found->second].count;
        } else {
            // rows.size() is taken before the push, so it is the index of the row about to be
            // added. Ranks A, B, A give rows 0 and 1, and the third person raises rows[0] to 2.
            // The key views the text in the crew record, which stays put during the loop, whereas
            // elements of rows can move as it grows.
            rowOf.emplace(crew->rank, rows.size());
            rows.push_back(RankStat{crew->rank, 1});
        }
    }
    // Has to wait until counting is over: rowOf holds positions, and sorting moves the rows away
    // from them.
    selectionSort(rows, rankStatLess);
    return rows;
}

void statMenu(CrewManager& manager) {
    for (;;) {
        const int choice = readMenu("查询与统计",
                                    "  1. 系统总览\n"
                                    "  2. 按职务统计人数\n"
                                    "  3. 按证书类别统计\n"
                                    "  4. 查看某船员证书明细\n"
                                    "  0. 返回主菜单\n");
        if (choice == 0) return;
        manager.refresh();  // another run may have saved since the menu was shown
        switch (choice) {
            case 1:
                showOverview(manager);
                break;
            case 2:
                statByRank(manager);
                break;
            case 3:
                statByType(manager);
                break;
            // The same listing as in the certificate menu, reached from here as well.
            case 4:
                showCrewCerts(manager);
                break;
            default:
                std::cout << "  输入有误，请输入 0-4。\n";
                break;
        }
        waitEnter();
    }
}

void showOverview(const CrewManager& manager) {
    noticeStaleRegister(manager);
    printTitle("系统总览");
    // One pass against one today; the bracketed figure counts what collectAlerts(30, -100000)
    // would return, without building the list.
    const int todayDays = Date::today().toDays();
    // The groups overlap on purpose. With -3 days left a certificate counts as expired and in
    // alerts30; with 20 in due30, alerts30 and due90; with 60 in due90 alone.
    long long total = 0, expired = 0, due30 = 0, alerts30 = 0, due90 = 0;
    for (const Crew* crew : manager.crews) {
        for (const Certificate* cert : crew->certs) {
            const int days = cert->remainDays(todayDays);
            ++total;
            if (days < 0) ++expired;
            if (days >= 0 && days <= 30) ++due30;
            if (days >= -100000 && days <= 30) ++alerts30;
            if (days >= 0 && days <= 90) ++due90;
        }
    }
    // The last figure is what remains with more than 90 days. due30 lies within due90 and must not
    // be subtracted again: 100 certificates, 5 expired and 12 due within 90 days leave 83.
    std::cout << "  船员总数：" << manager.crews.size() << " 人\n"
              << "  证书总数：" << total << " 本\n"
              << "  已过期    ：" << expired << " 本\n"
              << "  30 天内到期：" << due30 << " 本（含已过期则 " << alerts30 << " 本）\n"
              << "  90 天内到期：" << due90 << " 本（含 30 天内到期）\n"
              << "  无风险    ：" << total - expired - due90 << " 本\n";
}

void statByRank(const CrewManager& manager) {
    noticeStaleRegister(manager);
    printTitle("按职务统计");
    const std::vector<RankStat> rows = countByRank(manager);
    std::string line;
    appendCell(line, "职务", 20);
    line += "人数\n";
    std::cout << line;
    printLine(30, '-');
    for (const RankStat& row : rows) {
        // Cleared, not rebuilt, so one buffer serves all rows.
        line.clear();
        appendCell(line, row.rank, 20);
        appendNumberCell(line, row.count, 0);
        line += '\n';
        std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}

void statByType(const CrewManager& manager) {
    noticeStaleRegister(manager);
    printTitle("按证书类别统计");
    const int todayDays = Date::today().toDays();
    // Three counters per figure, with kind 1 to 3 stored at index 0 to 2.
    long long total[3] = {0, 0, 0}, expired[3] = {0, 0, 0}, due[3] = {0, 0, 0};
    for (const Crew* crew : manager.crews) {
        for (const Certificate* cert : crew->certs) {
            const int kind = cert->typeCode();
            // Keeps the index within the arrays. A certificate of another kind is left out of this
            // table, though the overview still counts it.
            if (kind < 1 || kind > 3) continue;
            const int days = cert->remainDays(todayDays);
            ++total[kind - 1];
            // Unlike in the overview, a certificate falls into one group at most: the second test
            // sees only 0 days or more, so 0 to 90 counts as due and 91 only in the total.
            if (days < 0)
                ++expired[kind - 1];
            else if (days <= 90)
                ++due[kind - 1];
        }
    }
    std::string line;
    appendCell(line, "类别", 18);
    appendCell(line, "总数", 8);
    appendCell(line, "已过期", 10);
    line += "90天内到期\n";
    std::cout << line;
    printLine(48, '-');
    // All three kinds get a row, even with zero certificates, so the table keeps its shape.
    for (int kind = 1; kind <= 3; ++kind) {
        line.clear();
        appendCell(line, kindName(kind), 18);
        appendCell(line, std::to_string(total[kind - 1]), 8);
        appendCell(line, std::to_string(expired[kind - 1]), 10);
        line += std::to_string(due[kind - 1]);
        line += '\n';
        std::cout << line;
    }
}
