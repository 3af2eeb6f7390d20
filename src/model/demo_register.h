#pragma once

#include <vector>

#include "model/change.h"

// A small register to try the program with: four crew members and eight certificates whose
// expiry dates, counted from the given day, give every status and alert an example. As
// additions: the crew members in list order, then the certificates.
std::vector<Change> demoRegister(int todayDays);
