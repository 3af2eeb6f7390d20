/*
 * Builds the statistics report: register totals first, then one line per rank with its head count.
 * The expiry figures come from countExpiry and the rank figures from a map filled here; the
 * finished lines go to Exporter::saveLines, whose result decides the message and the return value.
 */
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "model/crew_manager.h"
#include "report/exporter.h"
#include "report/reports.h"

bool exportSummary(const CrewManager& manager, ReportNotice notice) {
    const ExpiryCounts counts = countExpiry(manager, Date::today().toDays());
    // std::string compares its bytes as unsigned values, so the ranks come in GBK byte order.
    std::map<std::string, int> byRank;
    // operator[] starts an unseen rank at 0, so its first holder makes it 1; an empty rank is
    // counted as a group of its own.
    for (const Crew* crew : manager.crews) ++byRank[crew->rank];

    std::vector<std::string> lines;
    lines.push_back("============ 证书管理统计汇总 ============");
    lines.push_back("导出时间：" + nowText());
    lines.push_back("船员总数：" + std::to_string(manager.crews.size()) + " 人");
    lines.push_back("证书总数：" + std::to_string(counts.certs) + " 本");
    lines.push_back("已过期证书：" + std::to_string(counts.expired) + " 本");
    lines.push_back("90 天内到期：" + std::to_string(counts.due90) + " 本");
    lines.push_back("");
    lines.push_back("---- 按职务统计 ----");
    for (const auto& [rank, count] : byRank) {
        lines.push_back(rank + "\t" + std::to_string(count) + " 人");
    }

    const std::string name = Exporter::fileName("统计汇总");
    if (!Exporter::saveLines(lines, name)) {
        std::cout << "  导出失败。\n";
        return false;
    }
    tellWritten(notice, "  导出成功：", name);
    return true;
}
