/*
 * Declares the crew menu, its listings and the table header.
 */
#pragma once

class CrewManager;

void crewMenu(CrewManager& manager);
void showAllCrews(const CrewManager& manager);
void searchCrew(const CrewManager& manager);
void printCrewHeader();
