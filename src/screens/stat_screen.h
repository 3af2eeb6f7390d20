#pragma once

class CrewManager;

void statMenu(const CrewManager& manager);
void showOverview(const CrewManager& manager);
void statByRank(const CrewManager& manager);
void statByType(const CrewManager& manager);
