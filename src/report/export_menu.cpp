#include "report/export_menu.h"

#include "model/crew_manager.h"

void exportMenu(const CrewManager&) {}
