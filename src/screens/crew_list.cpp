/*
 * Offers the crew menu, lists the whole register and searches it by staff number or name. The menu
 * refreshes the register after each choice, then calls a listing here or a dialogue from
 * crew_edit. Both listings take today's day count once and pass it to writeCrewRow, which counts
 * the expired certificates of one person while printing the row. Crew::printRow gives the same row
 * for a caller that has just one.
 */
#include "screens/crew_list.h"

#include <iostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "model/certificate.h"
#include "model/crew_manager.h"
#include "screens/crew_edit.h"
#include "screens/stale_notice.h"

namespace {

// One row against a day count of today read once for the whole table.
void writeCrewRow(const Crew& crew, int todayDays) {
    int expired = 0;
    for (const Certificate* cert : crew.certs) {
        // A certificate that runs out today has 0 days left and is not counted; from tomorrow on
        // it has -1 and is.
        if (cert->remainDays(todayDays) < 0) ++expired;
    }
    std::cout << pad(crew.id, 8) << pad(crew.name, 10) << pad(crew.gender, 6)
              << pad(crew.birthDate.toString(), 14) << pad(crew.rank, 16) << pad(crew.phone, 14)
              << pad(std::to_string(crew.certs.size()), 8) << expired << '\n';
}

}  // namespace

// Takes today's date on each call; the loops here go straight to writeCrewRow to avoid reading it
// for every row.
void Crew::printRow() const { writeCrewRow(*this, Date::today().toDays()); }

// The widths repeat those in writeCrewRow and must change with them: they add up to 76, so the
// last heading starts just before the end of the 78-column rule.
void printCrewHeader() {
    std::cout << pad("工号", 8) << pad("姓名", 10) << pad("性别", 6) << pad("出生日期", 14)
              << pad("职务", 16) << pad("电话", 14) << pad("证书数", 8) << "已过期" << '\n';
    printLine(78, '-');
}

void crewMenu(CrewManager& manager) {
    for (;;) {
        const int choice = readMenu("船员档案管理",
                                    "  1. 浏览全部船员\n"
                                    "  2. 按工号 / 姓名查找\n"
                                    "  3. 新增船员\n"
                                    "  4. 修改船员信息\n"
                                    "  5. 删除船员\n"
                                    "  0. 返回主菜单\n");
        if (choice == 0) return;
        manager.refresh();  // another run may have saved since the menu was shown
        switch (choice) {
            case 1:
                showAllCrews(manager);
                break;
            case 2:
                searchCrew(manager);
                break;
            case 3:
                addCrewUI(manager);
                break;
            case 4:
                editCrewUI(manager);
                break;
            case 5:
                deleteCrewUI(manager);
                break;
            default:
                std::cout << "  输入有误，请输入 0-5。\n";
                break;
        }
        waitEnter();
    }
}

void showAllCrews(const CrewManager& manager) {
    // Comes before the title, so a reader learns that the data may be old before seeing any of it.
    noticeStaleRegister(manager);
    printTitle("船员档案列表");
    // An empty register gets a sentence of its own, with no header and no total.
    if (manager.crews.empty()) {
        std::cout << "  暂无船员记录。\n";
        return;
    }
    const int todayDays = Date::today().toDays();
    printCrewHeader();
    for (const Crew* crew : manager.crews) writeCrewRow(*crew, todayDays);
    printLine(78, '-');
    std::cout << "  共 " << manager.crews.size() << " 名船员。" << '\n';
}

void searchCrew(const CrewManager& manager) {
    noticeStaleRegister(manager);
    printTitle("查找船员");
    const std::string key = readLine("请输入工号或姓名（直接回车取消）：");
    // An empty key means cancel, and stopping here also keeps it from being looked up or compared
    // with names.
    if (key.empty()) return;

    const int todayDays = Date::today().toDays();
    // An exact staff number wins over every name that merely contains the key.
    if (const Crew* crew = findCrew(manager, key)) {
        // A staff number belongs to one person, so one row is the whole answer and the names are
        // not searched.
        printCrewHeader();
        writeCrewRow(*crew, todayDays);
        return;
    }
    // Printed before the search, since rows are written as they are found; with no match the
    // header stands above the notice.
    printCrewHeader();
    bool any = false;
    for (const Crew* crew : manager.crews) {
        // Part of a name is enough, so several people can match; they appear in the order of the
        // register.
        if (!containsWholeChars(crew->name, key)) continue;
        writeCrewRow(*crew, todayDays);
        any = true;
    }
    if (!any) std::cout << "  未找到匹配的船员。\n";
}
