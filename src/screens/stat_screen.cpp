#include "screens/stat_screen.h"

#include "model/crew_manager.h"

void statMenu(const CrewManager&) {}
