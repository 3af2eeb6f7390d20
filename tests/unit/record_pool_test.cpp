#include "model/record_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

TEST(RecordPool, RecordsDoNotOverlapAndFreedPlacesAreReused) {
    const size_t sizes[] = {1, 16, 24, 200, 232, 512, 513, 4000};
    std::vector<std::pair<char*, size_t>> records;
    for (int round = 0; round < 2000; ++round) {
        for (size_t size : sizes) {
            char* record = static_cast<char*>(poolAllocate(size));
            ASSERT_NE(record, nullptr);
            std::memset(record, round & 0xFF, size);
            records.push_back({record, size});
        }
    }
    // Every record still holds what was written into it: none shares bytes with another.
    for (size_t i = 0; i < records.size(); ++i) {
        const int round = static_cast<int>(i / std::size(sizes));
        for (size_t b = 0; b < records[i].second; ++b) {
            ASSERT_EQ(static_cast<unsigned char>(records[i].first[b]), round & 0xFF) << i;
        }
    }
    std::set<char*> freed;
    for (size_t i = 0; i < records.size(); i += 2) {
        if (records[i].second == 232) freed.insert(records[i].first);
        poolRelease(records[i].first, records[i].second);
    }
    // A record of a size whose places were freed takes one of them.
    char* again = static_cast<char*>(poolAllocate(232));
    EXPECT_EQ(freed.count(again), 1u);
    poolRelease(again, 232);
    for (size_t i = 1; i < records.size(); i += 2) poolRelease(records[i].first, records[i].second);
}
