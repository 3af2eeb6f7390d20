/*
 * Writes two tab-separated text reports from the register in memory. The crew report is gathered
 * as lines and handed whole to Exporter::saveLines, while the certificate report sends each row to
 * a ReportFile and learns the outcome from close(). Either way a failure prints a line and returns
 * false, and success passes the file name to tellWritten.
 */
#include <iostream>
#include <string>
#include <vector>

#include "model/certificate.h"
#include "model/crew_manager.h"
#include "report/exporter.h"
#include "report/reports.h"

bool exportCrewList(const CrewManager& manager, ReportNotice notice) {
    std::vector<std::string> lines;
    lines.push_back("================ 船员台账 ================");
    lines.push_back("导出时间：" + nowText());
    lines.push_back("工号\t姓名\t性别\t出生日期\t职务\t电话\t证书数");
    for (const Crew* crew : manager.crews) {
        lines.push_back(crew->id + "\t" + crew->name + "\t" + crew->gender + "\t" +
                        crew->birthDate.toString() + "\t" + crew->rank + "\t" + crew->phone + "\t" +
                        std::to_string(crew->certs.size()));
    }
    lines.push_back("合计：" + std::to_string(manager.crews.size()) + " 人");

    const std::string name = Exporter::fileName("船员台账");
    if (!Exporter::saveLines(lines, name)) {
        std::cout << "  导出失败，请检查目录写权限。\n";
        return false;
    }
    tellWritten(notice, "  导出成功：", name);
    return true;
}

bool exportCertList(const CrewManager& manager, ReportNotice notice) {
    const std::string name = Exporter::fileName("证书清单");
    ReportFile report(name);
    report.line({"================ 证书清单 ================"});
    report.line({"导出时间：" + nowText()});
    report.line({"证书编号\t工号\t姓名\t类别\t发证日期\t到期日期\t剩余天数\t状态\t签发机关"});
    // One day count serves the whole report, so rows stay comparable even if midnight passes while
    // it is written.
    const int todayDays = Date::today().toDays();
    // Rows follow the order of the register, crew member by crew member; someone without
    // certificates gets no row.
    for (const Crew* crew : manager.crews) {
        for (const Certificate* cert : crew->certs) {
            const int days = cert->remainDays(todayDays);
            report.line({cert->certNo, cert->crewId, crew->name, kindName(cert->typeCode()),
                         cert->issueDate.toString(), cert->expiryDate.toString(),
                         std::to_string(days), statusWord(days), cert->issuer});
        }
    }

    // The single check of this report: what line() did is not looked at per row, so success may be
    // told only after this.
    if (!report.close()) {
        std::cout << "  导出失败。\n";
        return false;
    }
    tellWritten(notice, "  导出成功：", name);
    return true;
}
