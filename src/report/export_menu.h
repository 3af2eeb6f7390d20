#pragma once

#include <string>

#include "report/reports.h"

class CrewManager;

void exportMenu(CrewManager& manager);

// The report a command names (crew, certs, alerts, summary), or null for any other name.
using ReportFunction = bool (*)(const CrewManager&, ReportNotice);
ReportFunction reportNamed(const std::string& name);
