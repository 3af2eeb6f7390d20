#pragma once

class AuthManager;

// The administrator's account screen: create accounts and set passwords.
void userMenu(AuthManager& auth);
