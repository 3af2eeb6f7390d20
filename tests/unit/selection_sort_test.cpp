/*
 * Holds selectionSort and selectionSortByKey to the exact order of a plain selection sort,
 * including where equal items end up. That order is not the stable one, because each swap can
 * carry an item past its equals, so tags record the starting places. Random, long and extreme
 * inputs are sorted by the reference and the tested functions from equal copies. The last test
 * fixes the resulting order of alerts and rank counts as literal strings.
 */
#include "model/selection_sort.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "model/alert.h"
#include "model/crew.h"
#include "screens/stat_screen.h"

namespace {

// The sort as written out step by step: the reference the fast one must match exactly.
template <typename T>
void literalSelectionSort(std::vector<T>& list, bool (*less)(const T&, const T&)) {
    const size_t n = list.size();
    if (n <= 1) return;
    for (size_t i = 0; i + 1 < n; ++i) {
        size_t m = i;
        for (size_t j = i + 1; j < n; ++j) {
            // Strictly less, so the first of several equal minimums is taken; accepting equals
            // would take the last and change the order of ties.
            if (less(list[j], list[m])) m = j;
        }
        // The displaced item goes to where the minimum was, perhaps behind its equals: keys 5, 5,
        // 1 with tags 0, 1, 2 become tags 2, 1, 0, where a stable sort gives 2, 0, 1.
        if (m != i) std::swap(list[i], list[m]);
    }
}

// A key that decides the order and a tag that shows where equal keys ended up.
struct Tagged {
    int key;
    int tag;
    // Compares the tag as well as the key, so comparing whole vectors also checks the order of
    // ties.
    bool operator==(const Tagged&) const = default;
};

bool keyLess(const Tagged& a, const Tagged& b) { return a.key < b.key; }
bool keyGreater(const Tagged& a, const Tagged& b) { return a.key > b.key; }
// Ties between different keys: 12 and 17 are equal here, so an item's place can't be worked out
// from its key alone.
bool tensLess(const Tagged& a, const Tagged& b) { return a.key / 10 < b.key / 10; }
// Nothing is ever less, so the list has to come back untouched.
bool allEqual(const Tagged&, const Tagged&) { return false; }

std::string tags(const std::vector<Tagged>& list) {
    std::string text;
    for (const Tagged& item : list) text += std::to_string(item.tag) + ",";
    return text;
}

}  // namespace

TEST(SelectionSort, MatchesTheLiteralSortOnRandomInputsFullOfTies) {
    struct Ordering {
        const char* name;
        bool (*less)(const Tagged&, const Tagged&);
    };
    const Ordering orderings[] = {
        {"ascending", keyLess},
        {"descending", keyGreater},
        {"by tens", tensLess},
        {"all equal", allEqual},
    };
    // A fixed seed, and remainders instead of a library distribution, give the same inputs on
    // every run and platform, so a failing round can be repeated.
    std::mt19937 random(20240517);
    for (int round = 0; round < 3000; ++round) {
        // From 0 to 69 items, which takes in the empty list and the single item.
        const int n = static_cast<int>(random() % 70);
        // Few distinct keys for most rounds, so runs of equal keys are long.
        const int distinct = round % 3 == 0 ? 1000 : 1 + static_cast<int>(random() % 6);
        std::vector<Tagged> input;
        for (int i = 0; i < n; ++i) input.push_back({static_cast<int>(random() % distinct), i});
        for (const Ordering& ordering : orderings) {
            std::vector<Tagged> expected = input;
            std::vector<Tagged> actual = input;
            literalSelectionSort(expected, ordering.less);
            selectionSort(actual, ordering.less);
            ASSERT_EQ(tags(actual), tags(expected))
                << ordering.name << ", round " << round << ", input " << tags(input);
        }
        std::vector<Tagged> expected = input;
        std::vector<Tagged> byKey = input;
        literalSelectionSort(expected, keyLess);
        // Takes a function that returns the number to sort by, not a comparison; ascending order
        // is implied, so keyLess is its reference.
        selectionSortByKey(byKey, [](const Tagged& item) { return item.key; });
        ASSERT_EQ(tags(byKey), tags(expected)) << "by key, round " << round;
    }
}

TEST(SelectionSort, MatchesTheLiteralSortOnLongInputs) {
    std::mt19937 random(7);
    for (int n : {1000, 1023, 1024, 1025, 3000}) {
        std::vector<Tagged> input;
        // Forty keys over 3000 items leave about 75 items to a key, so ties matter at these
        // lengths too.
        for (int i = 0; i < n; ++i) input.push_back({static_cast<int>(random() % 40), i});
        std::vector<Tagged> expected = input;
        std::vector<Tagged> actual = input;
        std::vector<Tagged> byKey = input;
        literalSelectionSort(expected, keyLess);
        selectionSort(actual, keyLess);
        selectionSortByKey(byKey, [](const Tagged& item) { return item.key; });
        ASSERT_TRUE(actual == expected) << "n = " << n;
        ASSERT_TRUE(byKey == expected) << "by key, n = " << n;
    }
}

TEST(SelectionSort, ByKeyOrdersNegativeAndExtremeKeysAsSignedNumbers) {
    // Subtracting such keys to compare them would overflow, and read as unsigned the negative ones
    // would sort after INT_MAX.
    const std::vector<Tagged> input = {{0, 0},  {INT_MAX, 1}, {-1, 2},      {INT_MIN, 3}, {1, 4},
                                       {-1, 5}, {INT_MAX, 6}, {INT_MIN, 7}, {-46000, 8}};
    std::vector<Tagged> expected = input;
    std::vector<Tagged> byKey = input;
    literalSelectionSort(expected, keyLess);
    selectionSortByKey(byKey, [](const Tagged& item) { return item.key; });
    EXPECT_EQ(tags(byKey), tags(expected));
    // Written out so that the result doesn't rest on the reference alone. Tag 5 precedes tag 2,
    // both of key -1, because placing -46000 third sent tag 2 to the end.
    EXPECT_EQ(tags(byKey), "3,7,8,5,2,0,4,1,6,");
}

TEST(SelectionSort, TieOrdersOfAlertsAndRanks) {
    struct AlertCase {
        std::vector<int> days;  // collected in this order, named A, B, C...
        std::string expected;   // names after sorting
    };
    // Fewest days come first, overdue ones included. In the last case C is swapped with B, F with
    // D, then B with D, which leaves D behind E although both have 30 days.
    const AlertCase alertCases[] = {
        {{5, 5, 1}, "CBA"},
        {{5, 1, 5}, "BAC"},
        {{3, 3, 3}, "ABC"},
        {{2, 1}, "BA"},
        {{7}, "A"},
        {{}, ""},
        {{-10000, 0, -1, 30, 30, -1}, "ACFBED"},
    };
    // One holder for each place of the longest case, six. The items keep pointers to them, so the
    // array has to outlive each list.
    Crew holders[] = {{"A", "", "", Date(), "", ""}, {"B", "", "", Date(), "", ""},
                      {"C", "", "", Date(), "", ""}, {"D", "", "", Date(), "", ""},
                      {"E", "", "", Date(), "", ""}, {"F", "", "", Date(), "", ""}};
    for (const AlertCase& c : alertCases) {
        std::vector<AlertItem> items;
        for (size_t i = 0; i < c.days.size(); ++i) {
            items.push_back(AlertItem{&holders[i], nullptr, c.days[i]});
        }
        sortAlerts(items);
        std::string names;
        for (const AlertItem& item : items) names += item.crew->id;
        EXPECT_EQ(names, c.expected);
    }

    std::vector<RankStat> ranks = {{"A", 1}, {"B", 1}, {"C", 2}};
    selectionSort(ranks, rankStatLess);
    ASSERT_EQ(ranks.size(), 3u);
    // The larger count leads: C changes places with A, which puts A behind B although their counts
    // are equal.
    EXPECT_EQ(ranks[0].rank + ranks[1].rank + ranks[2].rank, "CBA");
    EXPECT_EQ(ranks[0].count, 2);
}
