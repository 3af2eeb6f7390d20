#pragma once

class CrewManager;

// Each writes one report file and prints the outcome on one line.
void exportCrewList(const CrewManager& manager);
void exportCertList(const CrewManager& manager);
void exportAlertList(const CrewManager& manager);
void exportSummary(const CrewManager& manager);
