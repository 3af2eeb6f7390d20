#pragma once

class CrewManager;

void exportMenu(CrewManager& manager);
