#pragma once

#include <cstddef>

// A block of zeroed memory for the whole run, asking the system for large pages where it offers
// them: a register of a million records then costs a few hundred page faults, not a hundred
// thousand. Null when the system has no memory to give.
void* reserveBlock(size_t bytes);
