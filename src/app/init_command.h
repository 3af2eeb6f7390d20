#pragma once

// brevinor init [--demo]: a new register in the working folder, or in the database that
// brevinor.conf names, with its first administrator and, with demo, the demo register. Returns
// the exit status: 0 made, 1 when nothing was made (a register there already, an answer
// refused, a failure).
int initCommand(bool demo);
