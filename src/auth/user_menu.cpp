#include "auth/user_menu.h"

#include "auth/auth_manager.h"

void userMenu(AuthManager&) {}
