// The search for keys repeated in a file: every later copy of a key found, and no key that only
// shares its hash with another.

#include "transfer/repeated_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "transfer/key_set.h"

namespace {

// Each repeat as the tag of the key and the tag of the first key of its text, in tag order.
using Repeats = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

Repeats repeatsOf(const std::vector<std::string>& keys, const std::vector<std::uint32_t>& hashes) {
    RepeatedKeys set;
    for (size_t i = 0; i < keys.size(); ++i) set.add(hashes[i], static_cast<std::uint32_t>(i));
    Repeats repeats;
    for (const RepeatedKeys::Repeat& repeat :
         set.takeRepeats([&](std::uint32_t tag) { return std::string_view(keys[tag]); })) {
        repeats.emplace_back(repeat.tag, repeat.first);
    }
    std::sort(repeats.begin(), repeats.end());
    return repeats;
}

}  // namespace

TEST(RepeatedKeys, LaterCopiesAmongKeysOfOneHash) {
    // All of one hash, as keys that collide are: only equal texts repeat, and the first of
    // each stays, wherever it comes in the run.
    const std::vector<std::string> keys = {"B", "A", "B", "C", "A", "B", "", ""};
    const std::vector<std::uint32_t> sameHash(keys.size(), 42);
    EXPECT_EQ(repeatsOf(keys, sameHash), (Repeats{{2, 0}, {4, 1}, {5, 0}, {7, 6}}));
    // Hashes that differ in each of the sorted passes' bits keep their keys apart.
    const std::vector<std::uint32_t> apart = {1u, 1u << 11, 1u << 22, 1u << 31, 3, 5, 7, 9};
    EXPECT_EQ(repeatsOf(keys, apart), Repeats{});
    EXPECT_EQ(repeatsOf({}, {}), Repeats{});
}

TEST(RepeatedKeys, FindsWhatASetFindsInManyKeys) {
    std::vector<std::string> keys;
    std::vector<std::uint32_t> hashes;
    Repeats expected;
    std::map<std::string, std::uint32_t> seen;
    for (int i = 0; i < 200000; ++i) {
        // Every seventh key repeats one a little before it.
        keys.push_back(i % 7 == 6 ? keys[static_cast<size_t>(i - 5)] : "Z" + std::to_string(i));
        hashes.push_back(KeySet::keyOf(keys.back()).hash);
        const auto [at, added] = seen.emplace(keys.back(), static_cast<std::uint32_t>(i));
        if (!added) expected.emplace_back(static_cast<std::uint32_t>(i), at->second);
    }
    EXPECT_EQ(repeatsOf(keys, hashes), expected);
}
