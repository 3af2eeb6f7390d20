#include "model/entry_rules.h"

const char* crewIdRefusal(std::string_view id, bool taken) {
    if (id.empty()) return kCrewIdEmpty;
    if (taken) return kCrewIdTaken;
    return nullptr;
}
