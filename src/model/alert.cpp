#include "model/alert.h"

#include "model/certificate.h"
#include "model/crew_manager.h"
#include "model/date.h"
#include "model/selection_sort.h"

bool alertLess(const AlertItem& a, const AlertItem& b) { return a.days < b.days; }

void sortAlerts(std::vector<AlertItem>& items) {
    // alertLess compares the days and nothing else.
    selectionSortByKey(items, [](const AlertItem& item) { return item.days; });
}

std::vector<AlertItem> CrewManager::collectAlerts(int maxDays, int minDays) const {
    std::vector<AlertItem> items;
    // One reading of the clock, so a list collected across midnight stays consistent.
    const int todayDays = Date::today().toDays();
    for (Crew* crew : crews) {
        for (Certificate* cert : crew->certs) {
            const int days = cert->remainDays(todayDays);
            if (days >= minDays && days <= maxDays) items.push_back(AlertItem{crew, cert, days});
        }
    }
    sortAlerts(items);
    return items;
}
