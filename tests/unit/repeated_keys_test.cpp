// The search for keys repeated in a file: every later copy of a key found, and no key that only
// shares its hash with another.

#include "transfer/repeated_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "transfer/key_set.h"

namespace {

std::vector<std::uint32_t> repeatsOf(const std::vector<std::string>& keys,
                                     const std::vector<std::uint32_t>& hashes) {
    RepeatedKeys set;
    for (size_t i = 0; i < keys.size(); ++i) set.add(hashes[i], static_cast<std::uint32_t>(i));
    std::vector<std::uint32_t> repeats =
        set.takeRepeats([&](std::uint32_t tag) { return std::string_view(keys[tag]); });
    std::sort(repeats.begin(), repeats.end());
    return repeats;
}

}  // namespace

TEST(RepeatedKeys, LaterCopiesAmongKeysOfOneHash) {
    // All of one hash, as keys that collide are: only equal texts repeat, and the first of
    // each stays, wherever it comes in the run.
    const std::vector<std::string> keys = {"B", "A", "B", "C", "A", "B", "", ""};
    const std::vector<std::uint32_t> sameHash(keys.size(), 42);
    EXPECT_EQ(repeatsOf(keys, sameHash), (std::vector<std::uint32_t>{2, 4, 5, 7}));
    // Hashes that differ in each of the sorted passes' bits keep their keys apart.
    const std::vector<std::uint32_t> apart = {1u, 1u << 11, 1u << 22, 1u << 31, 3, 5, 7, 9};
    EXPECT_EQ(repeatsOf(keys, apart), (std::vector<std::uint32_t>{}));
    EXPECT_EQ(repeatsOf({}, {}), (std::vector<std::uint32_t>{}));
}

TEST(RepeatedKeys, FindsWhatASetFindsInManyKeys) {
    std::vector<std::string> keys;
    std::vector<std::uint32_t> hashes;
    std::vector<std::uint32_t> expected;
    std::set<std::string> seen;
    for (int i = 0; i < 200000; ++i) {
        // Every seventh key repeats one a little before it.
        keys.push_back(i % 7 == 6 ? keys[static_cast<size_t>(i - 5)] : "Z" + std::to_string(i));
        hashes.push_back(KeySet::keyOf(keys.back()).hash);
        if (!seen.insert(keys.back()).second) expected.push_back(static_cast<std::uint32_t>(i));
    }
    EXPECT_EQ(repeatsOf(keys, hashes), expected);
}
