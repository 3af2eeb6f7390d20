#include <windows.h>

#include "platform/memory.h"

void* reserveBlock(size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// Large pages there need a privilege that an ordinary account lacks.
void preferLargePages(void*, size_t) {}
