#pragma once

#include <cstddef>

// Crew members and certificates come by the million and live for the whole run: they are cut
// from large blocks instead of one allocation each, and a freed record's place is reused by the
// next record of the same size.
void* poolAllocate(size_t size);
void poolRelease(void* record, size_t size);
