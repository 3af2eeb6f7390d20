#include "screens/stale_notice.h"

#include <iostream>
#include <string>

#include "model/crew_manager.h"

void noticeStaleRegister(const CrewManager& manager) {
    const std::string readAt = manager.staleSince();
    if (readAt.empty()) return;
    std::cout << "  注意：暂时连不上数据库，以下是 " << readAt << " 读取的数据。\n";
}
