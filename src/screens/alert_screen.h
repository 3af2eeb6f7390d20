#pragma once

#include <cstddef>
#include <string>

class CrewManager;

void alertMenu(CrewManager& manager);
// The title block and the table of the certificates with minDays <= remaining days <= maxDays;
// the number of certificates listed.
size_t showAlerts(const CrewManager& manager, int maxDays, const std::string& title, int minDays);
// The same for a scheduler's check: every expired certificate and those due within the days.
size_t showDue(const CrewManager& manager, int days);
