/*
 * Declares the dialogues that add, edit and delete one crew member.
 */
#pragma once

class CrewManager;

void addCrewUI(CrewManager& manager);
void editCrewUI(CrewManager& manager);
void deleteCrewUI(CrewManager& manager);
