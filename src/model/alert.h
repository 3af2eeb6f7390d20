#pragma once

class Crew;
class Certificate;

// One certificate selected by its remaining days, with its holder.
struct AlertItem {
    Crew* crew;
    Certificate* cert;
    int days;
};

bool alertLess(const AlertItem& a, const AlertItem& b);
