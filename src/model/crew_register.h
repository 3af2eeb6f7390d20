#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/change.h"
#include "model/expiry_days.h"

class Crew;

// The register in memory: the crew members in list order, each with their certificates, and
// the lines of the data files that made no record. What the screens read, and what a change is
// applied to; where it is kept is the store's business (storage/).
class CrewRegister {
  public:
    std::vector<Crew*> crews;  // owned
    // Lines of the data files that make no record: kept as they were until a save moves them
    // to the side files (crew.txt.rejected, cert.txt.rejected).
    std::vector<std::string> crewRejected;
    std::vector<std::string> certRejected;
    // Where each of them is in its file: the line number, counting from 1.
    std::vector<size_t> crewRejectedLines;
    std::vector<size_t> certRejectedLines;
    // The certificates' expiry days, for the headline figures. Whatever puts a certificate in
    // or takes one out of the lists above counts it here too (countIn and countOut for a crew
    // member's whole list); replaceCrews counts the new lists.
    ExpiryDays expiryDays;

    CrewRegister() = default;
    ~CrewRegister();
    CrewRegister(const CrewRegister&) = delete;
    CrewRegister& operator=(const CrewRegister&) = delete;

    // Replaces the crew members (and so their certificates) by these; the second form takes
    // their expiry days as counted while the records were made.
    void replaceCrews(std::vector<Crew*> fresh);
    void replaceCrews(std::vector<Crew*> fresh, ExpiryDays counted);
    void countIn(const Crew& crew);
    void countOut(const Crew& crew);
};

// Applies a change to the register, in memory only: the records it changed, or the reason it
// was refused (the register then as it was).
ChangeResult applyChange(CrewRegister& reg, const Change& change);
// Applies several changes in order as one. When any of them is refused, none is applied
// (refusedChange says which one).
ChangeResult applyChange(CrewRegister& reg, const std::vector<Change>& changes);

// The first crew member with exactly this staff number, or null.
Crew* findCrew(const CrewRegister& reg, const std::string& id);

// Where a certificate sits: its owner and its position in the owner's list.
struct CertPlace {
    Crew* owner = nullptr;
    size_t index = 0;
};
// The first certificate with exactly this number, crew member by crew member in list order.
bool findCert(const CrewRegister& reg, const std::string& certNo, CertPlace& place);

// The headline figures of the register against today's day count: all certificates, those expired
// (remaining days below 0) and those due within 90 days (0 to 90, expired ones not among them).
// Read from the expiry days the register keeps, without a walk over its certificates.
struct ExpiryCounts {
    int certs = 0;
    int expired = 0;
    int due90 = 0;
};
ExpiryCounts countExpiry(const CrewRegister& reg, int todayDays);
