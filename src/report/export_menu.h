#pragma once

class CrewManager;

void exportMenu(const CrewManager& manager);
