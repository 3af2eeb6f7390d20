// The account loader on any bytes as file content, in memory: every password word ends up a
// token, or a damaged token kept as it was for an account that cannot log in; what the
// accounts then write reads back to the same accounts, needs no second upgrade, and writes the
// same bytes again.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "auth/auth_manager.h"
#include "auth/password.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    AuthManager first("user.txt");
    first.loadText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const User& user : first.users) {
        if (isPasswordToken(user.password)) continue;
        const auto& locked = first.lockedAccounts;
        if (!hasTokenPrefix(user.password) ||
            std::find(locked.begin(), locked.end(), user.account) == locked.end()) {
            std::abort();
        }
    }
    const std::string saved = first.text();
    AuthManager second("user.txt");
    if (second.loadText(saved)) std::abort();  // nothing left in the clear
    if (second.users.size() != first.users.size()) std::abort();
    for (size_t i = 0; i < first.users.size(); ++i) {
        const User& a = first.users[i];
        const User& b = second.users[i];
        if (a.account != b.account || a.password != b.password || a.role != b.role) std::abort();
    }
    if (second.lockedAccounts != first.lockedAccounts || second.text() != saved) std::abort();
    return 0;
}
