/*
 * Offers the reports in a menu loop and by command name, both leading to the same four export
 * functions. Each valid menu choice reloads the register before its report is written, and 0
 * leaves the loop. A report that has its file in place calls tellWritten to announce it.
 */
#include "report/export_menu.h"

#include <iostream>

#include "console/console.h"
#include "model/crew_manager.h"
#include "report/reports.h"

void exportMenu(CrewManager& manager) {
    for (;;) {
        const int choice = readMenu("报表导出",
                                    "  1. 导出船员台账\n"
                                    "  2. 导出证书清单\n"
                                    "  3. 导出到期预警名单\n"
                                    "  4. 导出统计汇总\n"
                                    "  0. 返回主菜单\n");
        if (choice == 0) return;
        manager.refresh();  // another run may have saved since the menu was shown
        // A report written from memory the database could not bring up to date says so.
        if (choice >= 1 && choice <= 4) printStaleNotice(manager.staleSince());
        switch (choice) {
            case 1:
                exportCrewList(manager);
                break;
            case 2:
                exportCertList(manager);
                break;
            case 3:
                exportAlertList(manager);
                break;
            case 4:
                exportSummary(manager);
                break;
            default:
                std::cout << "  输入有误，请输入 0-4。\n";
                break;
        }
        // Reached after a wrong choice too, so its message can be read before the menu returns.
        waitEnter();
    }
}

// The match is exact, so "Crew" gives null; callers must test the result before calling through
// it.
ReportFunction reportNamed(const std::string& name) {
    if (name == "crew") return exportCrewList;
    if (name == "certs") return exportCertList;
    if (name == "alerts") return exportAlertList;
    if (name == "summary") return exportSummary;
    return nullptr;
}

// The name follows the sentence directly, so the sentence brings its own ending, as in "共 3 条：".
// With fileName the name stands alone on its line.
void tellWritten(ReportNotice notice, const std::string& sentence, const std::string& name) {
    if (notice == ReportNotice::fileName)
        std::cout << name << '\n';
    else
        std::cout << sentence << name << '\n';
}
