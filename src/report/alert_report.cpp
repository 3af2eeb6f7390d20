#include <iostream>
#include <string>
#include <vector>

#include "model/certificate.h"
#include "model/crew_manager.h"
#include "report/exporter.h"
#include "report/reports.h"

void exportAlertList(const CrewManager& manager) {
    // Every expired certificate, however old, and those due within 90 days.
    const std::vector<AlertItem> alerts = manager.collectAlerts(90, -100000);

    std::vector<std::string> lines;
    lines.push_back("========= 证书到期预警名单（含已过期） =========");
    lines.push_back("导出时间：" + nowText());
    lines.push_back("工号\t姓名\t证书编号\t类别\t到期日期\t剩余天数\t状态");
    for (const AlertItem& item : alerts) {
        lines.push_back(item.crew->id + "\t" + item.crew->name + "\t" + item.cert->certNo + "\t" +
                        item.cert->typeName() + "\t" + item.cert->expiryDate.toString() + "\t" +
                        std::to_string(item.days) + "\t" + statusWord(item.days));
    }

    const std::string name = Exporter::fileName("到期预警名单");
    if (Exporter::saveLines(lines, name)) {
        std::cout << "  导出成功，共 " << alerts.size() << " 条：" << name << '\n';
    } else {
        std::cout << "  导出失败。\n";
    }
}
