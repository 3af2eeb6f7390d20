#pragma once

#include <cstddef>

// A block of zeroed memory for the whole run, asking the system for large pages where it offers
// them: a register of a million records then costs a few hundred page faults, not a hundred
// thousand. Null when the system has no memory to give. A leak checker searches the block for
// the heap memory that what it holds points to.
void* reserveBlock(size_t bytes);

// Asks for large pages for a buffer of tens of megabytes that is about to be filled (a
// spreadsheet file's text, a save's history lines), where the system offers them on request.
// Nothing is moved or cleared; a small buffer, or a system without them, is left as it is.
void preferLargePages(void* buffer, size_t bytes);

// Asks the processor to start bringing the memory at the address into its cache, for a loop
// that will read it a few steps later; where the compiler offers no such hint, nothing.
inline void prefetchMemory(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// Room for a list of a million entries about to be added, on large pages where offered.
template <typename List>
void reserveLarge(List& list, size_t entries) {
    list.reserve(entries);
    preferLargePages(list.data(), list.capacity() * sizeof(typename List::value_type));
}

// Asks the processor to bring the memory at this address into its cache ahead of a read: a walk
// over a million records that lie far apart asks a few ahead. Nothing where it cannot be asked.
inline void prefetchRead(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}
