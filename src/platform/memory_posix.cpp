#include <sys/mman.h>

#include "platform/memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define BREVINOR_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BREVINOR_LEAK_CHECKED 1
#endif
#endif
#ifdef BREVINOR_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

void* reserveBlock(size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
#ifdef BREVINOR_LEAK_CHECKED
    // The records cut from the block hold the heap's strings and lists: the leak checker
    // searches the block for them as it searches the heap.
    __lsan_register_root_region(block, bytes);
#endif
#ifdef MADV_HUGEPAGE
    madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return block;
}

void preferLargePages(void* buffer, size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr size_t kLargePage = size_t(2) << 20;
    if (bytes < 2 * kLargePage) return;
    // Only the large pages that lie wholly inside the buffer.
    const size_t start =
        (reinterpret_cast<size_t>(buffer) + kLargePage - 1) / kLargePage * kLargePage;
    const size_t end = (reinterpret_cast<size_t>(buffer) + bytes) / kLargePage * kLargePage;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)buffer;
    (void)bytes;
#endif
}
