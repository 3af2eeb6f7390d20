/*
 * Passes the register's staleSince() time to the console's notice.
 */
#include "screens/stale_notice.h"

#include "console/console.h"
#include "model/crew_manager.h"

void noticeStaleRegister(const CrewManager& manager) { printStaleNotice(manager.staleSince()); }
