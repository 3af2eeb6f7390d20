#pragma once

#include <vector>

class Crew;
class Certificate;

// One certificate selected by its remaining days, with its holder.
struct AlertItem {
    Crew* crew;
    Certificate* cert;
    int days;
};

bool alertLess(const AlertItem& a, const AlertItem& b);

// Sorts the list in place into the order of alertLess that a plain selection sort leaves,
// equal days included.
void sortAlerts(std::vector<AlertItem>& items);
