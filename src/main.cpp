/*
 * Runs one command when arguments are given, otherwise the menus.
 */
#include <iostream>

#include "app/command_line.h"
#include "app/menu_session.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc > 1) return runCommand(argc, argv);
    return runMenus();
}
