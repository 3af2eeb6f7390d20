#include "screens/alert_screen.h"

#include "model/crew_manager.h"

void alertMenu(const CrewManager&) {}
void showAlerts(const CrewManager&, int, const std::string&, int) {}
