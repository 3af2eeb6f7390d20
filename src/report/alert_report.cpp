/*
 * Writes the certificates already expired or soon due to a tab-separated text file, one line per
 * alert in the order collectAlerts gives them, and returns whether the finished file is in place.
 */
#include <iostream>
#include <string>
#include <vector>

#include "model/certificate.h"
#include "model/crew_manager.h"
#include "report/exporter.h"
#include "report/reports.h"

bool exportAlertList(const CrewManager& manager, ReportNotice notice) {
    // Every expired certificate, however old, and those due within 90 days.
    const std::vector<AlertItem> alerts = manager.collectAlerts(90, -100000);

    // Built once and kept: the name holds the current second, so a second call for the message
    // could name another file.
    const std::string name = Exporter::fileName("到期预警名单");
    ReportFile report(name);
    report.line({"========= 证书到期预警名单（含已过期） ========="});
    report.line({"导出时间：" + nowText()});
    report.line({"工号\t姓名\t证书编号\t类别\t到期日期\t剩余天数\t状态"});
    for (const AlertItem& item : alerts) {
        report.line({item.crew->id, item.crew->name, item.cert->certNo,
                     kindName(item.cert->typeCode()), item.cert->expiryDate.toString(),
                     std::to_string(item.days), statusWord(item.days)});
    }

    // The constructor and line() report no failure, so a file that could not be opened shows up
    // only here.
    if (!report.close()) {
        std::cout << "  导出失败。\n";
        return false;
    }
    tellWritten(notice, "  导出成功，共 " + std::to_string(alerts.size()) + " 条：", name);
    return true;
}
