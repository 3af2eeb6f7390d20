#include "screens/crew_list.h"

#include "model/crew_manager.h"

void crewMenu(CrewManager&) {}
void showAllCrews(const CrewManager&) {}
void searchCrew(const CrewManager&) {}
void printCrewHeader() {}
void Crew::printRow() const {}
