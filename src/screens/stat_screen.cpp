#include "screens/stat_screen.h"

#include "model/crew_manager.h"

void statMenu(const CrewManager&) {}
void showOverview(const CrewManager&) {}
void statByRank(const CrewManager&) {}
void statByType(const CrewManager&) {}
