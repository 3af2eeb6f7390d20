/*
 * Tests typed values and keeps no state.
 */
#include "model/entry_rules.h"

const char* crewIdRefusal(std::string_view id, bool taken) {
    if (id.empty()) return kCrewIdEmpty;
    if (taken) return kCrewIdTaken;
    return nullptr;
}

bool isAccountName(std::string_view account) {
    if (account.empty()) return false;
    for (char c : account) {
        // The cast keeps UTF-8 bytes, which are negative where char is signed, from being refused
        // here as control bytes.
        if (static_cast<unsigned char>(c) <= 0x20) return false;
    }
    return true;
}

bool isTypablePassword(std::string_view password) {
    if (password.empty()) return false;
    for (char c : password) {
        if (c <= ' ' || c > '~') return false;
    }
    return true;
}
