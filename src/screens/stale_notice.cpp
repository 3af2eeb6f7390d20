#include "screens/stale_notice.h"

#include "console/console.h"
#include "model/crew_manager.h"
#include "model/register_database.h"

void noticeStaleRegister(const CrewManager& manager) {
    if (manager.database == nullptr) return;
    printStaleNotice(manager.database->staleSince());
}
