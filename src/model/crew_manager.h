#pragma once

#include <string>
#include <vector>

#include "model/alert.h"
#include "model/crew.h"

class CrewManager {
public:
    std::vector<Crew*> crews;  // owned
    std::string crewFile;
    std::string certFile;

    CrewManager(const std::string& crewFile, const std::string& certFile);
    ~CrewManager();
    CrewManager(const CrewManager&) = delete;
    CrewManager& operator=(const CrewManager&) = delete;

    // Appends what the two files hold; false only when the crew file cannot be read.
    bool load();
    // Replaces both files whole; on failure both keep their old content.
    bool save() const;

    // The certificates with minDays <= remaining days <= maxDays, the most overdue first.
    std::vector<AlertItem> collectAlerts(int maxDays, int minDays) const;
};

// The first crew member with exactly this staff number, or null.
Crew* findCrew(const CrewManager& manager, const std::string& id);

// The headline figures of the register against today's day count: all certificates, those expired
// (remaining days below 0) and those due within 90 days (0 to 90, expired ones not among them).
struct ExpiryCounts {
    int certs = 0;
    int expired = 0;
    int due90 = 0;
};
ExpiryCounts countExpiry(const CrewManager& manager, int todayDays);
