#pragma once

#include <string>
#include <vector>

class CrewManager;

// One row of the head count by rank.
struct RankStat {
    std::string rank;
    int count;
};

// True when a has more crew members than b: the largest count sorts first.
bool rankStatLess(const RankStat& a, const RankStat& b);

// The head count by rank, largest first, in the order the selection sort leaves equal counts.
std::vector<RankStat> countByRank(const CrewManager& manager);

void statMenu(CrewManager& manager);
void showOverview(const CrewManager& manager);
void statByRank(const CrewManager& manager);
void statByType(const CrewManager& manager);
