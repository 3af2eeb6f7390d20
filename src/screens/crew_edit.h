#pragma once

#include <initializer_list>
#include <string_view>

class CrewManager;

void addCrewUI(CrewManager& manager);
void editCrewUI(CrewManager& manager);
void deleteCrewUI(CrewManager& manager);

// True, after writing the refusal, when a typed value holds a tab: the data files keep their
// fields apart by tabs.
bool refuseTabs(std::initializer_list<std::string_view> values);
