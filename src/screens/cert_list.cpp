#include "screens/cert_list.h"

#include "model/crew_manager.h"

void certMenu(CrewManager&) {}
void showCrewCerts(const CrewManager&) {}
void printCertHeader() {}
void printCertRow(const Certificate&) {}
