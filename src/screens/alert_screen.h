#pragma once

#include <string>

class CrewManager;

void alertMenu(CrewManager& manager);
void showAlerts(const CrewManager& manager, int maxDays, const std::string& title, int minDays);
