// The import's set of keys: each key found again, and only those put in, whatever their length
// and however far the set has grown.

#include "transfer/key_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(KeySet, FindsEveryKeyPutInAndNoOther) {
    // Keys of every length around the eight bytes hashed at a time, some alike but for one
    // byte at the end or in the middle, and the empty key.
    std::vector<std::string> keys = {"",          "C",         "C0000001",   "C0000002",
                                     "C00000011", "C00000012", "J00000001X", "证书编号很长的一个",
                                     "A1234567B", "A1234568B"};
    for (int i = 0; i < 50000; ++i) keys.push_back("P" + std::to_string(i * 7919));
    KeySet set;
    for (const std::string& key : keys) {
        ASSERT_TRUE(set.insert(key)) << key;
    }
    EXPECT_EQ(set.size(), keys.size());
    for (const std::string& key : keys) {
        EXPECT_TRUE(set.contains(key)) << key;
        EXPECT_FALSE(set.insert(KeySet::keyOf(key))) << key;  // taken: not added twice
    }
    for (const char* absent : {"C0000003", "C000000", "C00000013", "P1", "J00000001", " C"}) {
        EXPECT_FALSE(set.contains(absent)) << absent;
    }
    EXPECT_EQ(set.size(), keys.size());
    // An empty set, never grown, holds nothing.
    EXPECT_FALSE(KeySet().contains("C0000001"));
}

TEST(KeySet, KeepsEachKeysPlaceAsTheSetGrows) {
    std::vector<std::string> keys;
    for (int i = 0; i < 20000; ++i) keys.push_back("C" + std::to_string(i * 104729));
    KeySet set;
    set.reserve(100);  // grown many times over
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(set.insert(KeySet::keyOf(keys[i]), static_cast<std::uint32_t>(i)));
    }
    // A key put in again keeps the first one's place.
    EXPECT_FALSE(set.insert(KeySet::keyOf(keys[7]), 99999));
    for (size_t i = 0; i < keys.size(); ++i) {
        std::uint32_t place = 0;
        ASSERT_TRUE(set.placeOf(KeySet::keyOf(keys[i]), place)) << keys[i];
        EXPECT_EQ(place, i) << keys[i];
    }
    std::uint32_t place = 12345;
    EXPECT_FALSE(set.placeOf(KeySet::keyOf("C1"), place));
    EXPECT_FALSE(KeySet().placeOf(KeySet::keyOf("C0"), place));
    EXPECT_EQ(place, 12345u);
}
