#include "model/alert.h"

#include "model/crew_manager.h"

bool alertLess(const AlertItem& a, const AlertItem& b) { return a.days < b.days; }

std::vector<AlertItem> CrewManager::collectAlerts(int, int) const { return {}; }
