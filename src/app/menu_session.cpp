#include "app/menu_session.h"

#include <iostream>

#include "app/command_line.h"
#include "auth/auth_manager.h"
#include "auth/user_menu.h"
#include "console/console.h"
#include "console/system_text.h"
#include "model/crew_manager.h"
#include "platform/files.h"
#include "report/export_menu.h"
#include "screens/alert_screen.h"
#include "screens/cert_list.h"
#include "screens/crew_list.h"
#include "screens/stale_notice.h"
#include "screens/stat_screen.h"
#include "storage/store.h"

namespace {

void showMainMenu(const CrewManager& manager, const User& user) {
    clearScreen();
    noticeStaleRegister(manager);  // the figures below are from memory too
    const Date today = Date::today();
    const ExpiryCounts counts =
        countExpiry(manager, today.toDays());  // the date shown is the date counted
    printTitle("Brevinor  V1.0");
    std::cout << "  当前用户：" << screenText(user.account) << "（" << roleWord(user.role) << "）"
              << "    今天：" << today.toString() << '\n';
    std::cout << "  船员 " << manager.crews.size() << " 人 | 证书 " << counts.certs << " 本"
              << " | 已过期 " << counts.expired << " 本"
              << " | 90 天内到期 " << counts.due90 << " 本" << '\n';
    printLine(72, '-');
    std::cout << "  1. 船员档案管理\n"
                 "  2. 证书管理\n"
                 "  3. 到期预警\n"
                 "  4. 查询与统计\n"
                 "  5. 报表导出\n";
    if (user.role == 1) std::cout << "  6. 用户管理\n";
    std::cout << "  0. 退出系统\n";
    printLine(72, '-');
}

}  // namespace

int runMenus() {
    const SystemText terminalText(SystemText::menus);  // UTF-8 at a UTF-8 terminal, else GBK
    clearScreen();

    Store store;  // the text files, or the database brevinor.conf names
    if (!openStore(store)) return 1;
    AuthManager auth(store.accountStore());
    if (!loadAccounts(auth)) return 1;
    const User* found = auth.login();
    if (found == nullptr) {
        std::cout << "\n登录失败次数过多，系统退出。\n";
        return 0;
    }
    // A copy: the account list may grow, and move, while this user is logged in.
    const User user = *found;
    auth.account = user.account;

    CrewManager manager(store.registerStore());
    manager.account = user.account;
    if (!loadRegister(manager)) return 1;
    if (noticeRejectedLines(manager)) waitEnter();
    // Lines that another run's files bring later are named the same way, before a screen.
    manager.onUnreadableLines = [&manager] {
        if (noticeRejectedLines(manager)) waitEnter();
    };

    for (;;) {
        manager.refresh();  // another run may have saved since the menu was last shown
        showMainMenu(manager, user);
        const int choice = readChoice();
        if (choice == 0) break;
        switch (choice) {
            case 1:
                crewMenu(manager);
                break;
            case 2:
                certMenu(manager);
                break;
            case 3:
                alertMenu(manager);
                break;
            case 4:
                statMenu(manager);
                break;
            case 5:
                exportMenu(manager);
                break;
            case 6:
                if (user.role == 1)
                    userMenu(auth);
                else
                    std::cout << "  权限不足。\n";
                break;
            default:
                std::cout << "  输入有误，请输入 0-6。\n";
                waitEnter();
                break;
        }
    }
    std::cout << "\n  感谢使用，再见！\n";
    return 0;
}
