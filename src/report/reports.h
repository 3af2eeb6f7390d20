#pragma once

#include <string>

class CrewManager;

// How a report tells of the file it wrote: the export menu's sentence, or the file name alone,
// for a script to pick up.
enum class ReportNotice { sentence, fileName };

// Each writes one report file and prints the outcome on one line; true when the file is in place.
bool exportCrewList(const CrewManager& manager, ReportNotice notice = ReportNotice::sentence);
bool exportCertList(const CrewManager& manager, ReportNotice notice = ReportNotice::sentence);
bool exportAlertList(const CrewManager& manager, ReportNotice notice = ReportNotice::sentence);
bool exportSummary(const CrewManager& manager, ReportNotice notice = ReportNotice::sentence);

// The success line: the sentence followed by the file name, or the file name alone.
void tellWritten(ReportNotice notice, const std::string& sentence, const std::string& name);
