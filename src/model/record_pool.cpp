/*
 * Hands out small records from large blocks and keeps freed ones in one list per rounded size. An
 * allocation tries its list first, then the current block, then a new block. The lists and block
 * pointers are shared by all callers and changed without a lock, so calls must not overlap.
 */
#include "model/record_pool.h"

#include <new>

#include "platform/memory.h"

namespace {

constexpr size_t kGrain = 16;
constexpr size_t kLargest = 512;  // larger records are not pooled
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kBlock = size_t(32) << 20;

// The link lies in the freed record's own memory; the 16-byte grain leaves room for it.
struct FreeRecord {
    FreeRecord* next;
};

FreeRecord* freeLists[kLargest / kGrain + 1];
char* blockNext = nullptr;
char* blockEnd = nullptr;

size_t roundUp(size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }

bool newBlock() {
    // One large page more than needed, so the block can start on a large-page boundary.
    char* raw = static_cast<char*>(reserveBlock(kBlock + kHugePage));
    if (raw == nullptr) return false;
    const size_t misalign = reinterpret_cast<size_t>(raw) % kHugePage;
    // The part skipped is less than the extra large page, so kBlock bytes always remain.
    blockNext = misalign == 0 ? raw : raw + (kHugePage - misalign);
    blockEnd = blockNext + kBlock;
    return true;
}

}  // namespace

void* poolAllocate(size_t size) {
    const size_t rounded = roundUp(size == 0 ? 1 : size);
    if (rounded > kLargest) return ::operator new(size);
    FreeRecord*& head = freeLists[rounded / kGrain];
    if (head != nullptr) {
        FreeRecord* record = head;
        head = record->next;
        return record;
    }
    if (static_cast<size_t>(blockEnd - blockNext) < rounded && !newBlock()) {
        return ::operator new(size);  // the system refused a block; fall back to the heap
    }
    void* record = blockNext;
    blockNext += rounded;
    return record;
}

void poolRelease(void* record, size_t size) {
    if (record == nullptr) return;
    // The size picks the list, so it must be the one given to poolAllocate: 40 rounds to 48, list
    // 3.
    const size_t rounded = roundUp(size == 0 ? 1 : size);
    if (rounded > kLargest) {
        ::operator delete(record);
        return;
    }
    FreeRecord* freed = static_cast<FreeRecord*>(record);
    freed->next = freeLists[rounded / kGrain];
    freeLists[rounded / kGrain] = freed;
}
