/*
 * Shows certificates by how many days they have left. The menu turns each choice into an inclusive
 * range of days and passes it to showAlerts, which collects the matching items from the register
 * and prints them as a table. showDue goes the same way without the menu, with a caller's own
 * limit. The two listing functions only read the register and return the number of rows; the menu
 * is what refreshes it.
 */
#include "screens/alert_screen.h"

#include <iostream>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "model/certificate.h"
#include "model/crew_manager.h"
#include "platform/memory.h"
#include "screens/stale_notice.h"

// In the calls below the upper bound comes before the title and the lower bound after it; swapped
// numbers would still compile and give an empty range.
void alertMenu(CrewManager& manager) {
    for (;;) {
        const int choice = readMenu("证书到期预警",
                                    "  1. 已过期证书\n"
                                    "  2. 30 天内到期（紧急）\n"
                                    "  3. 90 天内到期（含紧急）\n"
                                    "  4. 全部证书按剩余天数排序\n"
                                    "  0. 返回主菜单\n");
        if (choice == 0) return;
        manager.refresh();  // another run may have saved since the menu was shown
        switch (choice) {
            case 1:
                // Zero days left is not yet expired, so the upper bound is -1: a certificate that
                // ran out yesterday is listed, one that runs out today is not.
                showAlerts(manager, -1, "已过期证书", -100000);
                break;
            case 2:
                // From 0 to 30 days: a certificate expiring today is in, an expired one is left to
                // choice 1.
                showAlerts(manager, 30, "30 天内到期的证书", 0);
                break;
            case 3:
                showAlerts(manager, 90, "90 天内到期的证书", 0);
                break;
            case 4:
                showAlerts(manager, 100000, "全部证书（按剩余天数升序）", -100000);
                break;
            default:
                std::cout << "  输入有误，请输入 0-4。\n";
                break;
        }
        waitEnter();
    }
}

size_t showAlerts(const CrewManager& manager, int maxDays, const std::string& title, int minDays) {
    noticeStaleRegister(manager);
    printTitle(title);
    const std::vector<AlertItem> items = manager.collectAlerts(maxDays, minDays);
    if (items.empty()) {
        std::cout << "  没有符合条件的证书。\n";
        return 0;
    }
    std::string row;
    appendCell(row, "工号", 8);
    appendCell(row, "姓名", 10);
    appendCell(row, "证书编号", 14);
    appendCell(row, "类别", 14);
    appendCell(row, "到期日期", 12);
    appendCell(row, "剩余", 8);
    row += "状态\n";
    std::cout << row;
    printLine(78, '-');
    const size_t lookahead = 8;
    for (size_t k = 0; k < items.size(); ++k) {
        const AlertItem& item = items[k];
        // Keeps the early look inside the list: with 20 items the last request is made at k = 11
        // for item 19, and the final eight rows ask for nothing.
        if (k + lookahead < items.size()) {
            // Sorted, the items point all over the heap: ask for the records a few rows early.
            prefetchMemory(items[k + lookahead].crew);
            prefetchMemory(items[k + lookahead].cert);
        }
        // The same string is reused for each row, so its storage need not be allocated anew each
        // time.
        row.clear();
        appendCell(row, item.crew->id, 8);
        appendCell(row, item.crew->name, 10);
        appendCell(row, item.cert->certNo, 14);
        appendCell(row, kindName(item.cert->typeCode()), 14);
        appendCell(row, item.cert->expiryDate.toString(), 12);
        appendNumberCell(row, item.days, 8);
        // The days were counted against the same today as the status word needs.
        row += statusWord(item.days);
        row += '\n';
        std::cout.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    printLine(78, '-');
    std::cout << "  共 " << items.size() << " 条记录。\n";
    return items.size();
}

size_t showDue(const CrewManager& manager, int days) {
    // However long ago a certificate expired, it is still listed.
    return showAlerts(manager, days, "已过期及 " + std::to_string(days) + " 天内到期的证书",
                      -100000);
}
