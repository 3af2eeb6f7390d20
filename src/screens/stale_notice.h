#pragma once

class CrewManager;

// Above a list, an alert or a statistics screen drawn from memory because the database could
// not be reached to bring it up to date: the time what follows was read. Nothing for the text
// files, which are always read afresh.
void noticeStaleRegister(const CrewManager& manager);
