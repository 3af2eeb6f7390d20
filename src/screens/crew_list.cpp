#include "screens/crew_list.h"

#include "model/crew_manager.h"

void crewMenu(CrewManager&) {}
