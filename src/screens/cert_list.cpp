/*
 * Offers the certificate menu and lists one crew member's certificates. The menu refreshes the
 * register after each choice and before acting on it, then calls either the listing here or an
 * editing dialogue from cert_edit. The listing reads today's date once and writes every row
 * through writeCertRow, so all rows are judged against the same day. The header and the row share
 * their column widths, which have to be changed together.
 */
#include "screens/cert_list.h"

#include <iostream>
#include <string>

#include "console/console.h"
#include "model/certificate.h"
#include "model/crew_manager.h"
#include "screens/cert_edit.h"
#include "screens/stale_notice.h"

namespace {

// One row against a day count of today read once for the whole table.
void writeCertRow(const Certificate& cert, int todayDays) {
    // Negative once the certificate has expired; the same number feeds the column and the status
    // word, so the two cannot disagree.
    const int days = cert.remainDays(todayDays);
    std::cout << pad(cert.certNo, 14) << pad(cert.crewId, 8) << pad(cert.typeName(), 14)
              << pad(cert.issueDate.toString(), 12) << pad(cert.expiryDate.toString(), 12)
              << pad(std::to_string(days), 6) << statusWord(days) << '\n';
}

}  // namespace

// The widths repeat those in writeCertRow: 14, 8, 14, 12, 12 and 6 make 66 columns, which leaves
// 12 of the 78-column rule for the status.
void printCertHeader() {
    std::cout << pad("证书编号", 14) << pad("工号", 8) << pad("类别", 14) << pad("发证日期", 12)
              << pad("到期日期", 12) << pad("剩余", 6) << "状态" << '\n';
    printLine(78, '-');
}

// Reads the date on each call, which suits a single row; a loop should take the day count once and
// use writeCertRow.
void printCertRow(const Certificate& cert) { writeCertRow(cert, Date::today().toDays()); }

void certMenu(CrewManager& manager) {
    for (;;) {
        const int choice = readMenu("证书管理",
                                    "  1. 查看某船员的全部证书\n"
                                    "  2. 新增证书\n"
                                    "  3. 修改证书\n"
                                    "  4. 删除证书\n"
                                    "  0. 返回主菜单\n");
        if (choice == 0) return;
        manager.refresh();  // another run may have saved since the menu was shown
        switch (choice) {
            case 1:
                showCrewCerts(manager);
                break;
            case 2:
                addCertUI(manager);
                break;
            case 3:
                editCertUI(manager);
                break;
            case 4:
                deleteCertUI(manager);
                break;
            default:
                std::cout << "  输入有误，请输入 0-4。\n";
                break;
        }
        waitEnter();
    }
}

// Also called from the statistics menu, so it must not rely on anything certMenu prepares except a
// refreshed register.
void showCrewCerts(const CrewManager& manager) {
    noticeStaleRegister(manager);
    printTitle("查看船员证书");
    // The pointer leads into the register and is used only within this call, during which nothing
    // reloads it.
    const Crew* crew = findCrew(manager, readLine("请输入工号："));
    if (crew == nullptr) {
        std::cout << "  未找到该船员。\n";
        return;
    }
    std::cout << "\n  姓名：" << screenText(crew->name) << "   职务：" << screenText(crew->rank)
              << "   证书 " << crew->certs.size() << " 本\n\n";
    // The name line above is printed in any case, so the user sees whom the empty result belongs
    // to.
    if (crew->certs.empty()) {
        std::cout << "  该船员暂无证书记录。\n";
        return;
    }
    const int todayDays = Date::today().toDays();
    printCertHeader();
    for (const Certificate* cert : crew->certs) {
        writeCertRow(*cert, todayDays);
        // Details that fit no column go on a second line, indented under the row: the fields
        // particular to the kind, then the issuer.
        std::cout << "      ";
        cert->printExtra();
        std::cout << "   签发机关：" << screenText(cert->issuer) << '\n';
    }
}
