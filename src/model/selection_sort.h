#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Sorts in place into exactly the order a plain selection sort gives: for each position i in
// turn, the first element of the unsorted rest that nothing there comes before (the scan
// replaces its candidate only when the ordering holds strictly) is exchanged into place. Equal
// elements therefore end up as the exchanges leave them, not in their first order.
//
// A literal selection sort is quadratic, far too slow for a million certificates. A tree of
// minima over the positions keeps, in every node, the leftmost position of its range holding a
// minimal element, so its root is the scan's choice; each step then costs two point updates
// (the exchanged-out element at its new position, and the filled position leaving the tree).
// The ordering must be a strict weak ordering, as for every standard sort.
namespace selection_sort_detail {

template <typename T, typename Index, typename Less>
void sortWithIndex(std::vector<T>& list, Less less) {
    const size_t n = list.size();
    const Index none = static_cast<Index>(-1);
    size_t leaves = 1;
    while (leaves < n) leaves *= 2;
    std::vector<Index> tree(2 * leaves, none);

    // The earlier position wins unless the later one is strictly less, as in the scan.
    auto better = [&](Index left, Index right) -> Index {
        if (left == none) return right;
        if (right == none) return left;
        return less(list[right], list[left]) ? right : left;
    };
    auto recompute = [&](size_t node) {
        tree[node] = better(tree[2 * node], tree[2 * node + 1]);
        return tree[node];
    };

    for (size_t i = 0; i < n; ++i) tree[leaves + i] = static_cast<Index>(i);
    for (size_t node = leaves - 1; node >= 1; --node) recompute(node);

    for (size_t i = 0; i + 1 < n; ++i) {
        const size_t m = tree[1];
        if (m != i) {
            using std::swap;
            swap(list[i], list[m]);
        }
        tree[leaves + i] = none;
        // Both leaves sit at the same depth, so their paths climb in step and meet once. Below
        // the meeting point the filled position's path may stop early: a node that keeps its
        // winner changes nothing above it, since that winner is neither of the two exchanged
        // positions (the filled one has left the tree, the other lies on the other path).
        size_t filled = leaves + i;
        size_t moved = leaves + m;
        bool climbing = true;
        while (filled > 1) {
            filled /= 2;
            moved /= 2;
            if (filled == moved) {
                recompute(filled);
                continue;
            }
            if (climbing) {
                const Index old = tree[filled];
                if (recompute(filled) == old) climbing = false;
            }
            recompute(moved);
        }
    }
}

}  // namespace selection_sort_detail

template <typename T>
void selectionSort(std::vector<T>& list, bool (*less)(const T&, const T&)) {
    if (list.size() <= 1) return;
    // Narrow positions halve the tree, which is what a million-item sort waits on.
    if (list.size() < UINT32_MAX) {
        selection_sort_detail::sortWithIndex<T, uint32_t>(list, less);
    } else {
        selection_sort_detail::sortWithIndex<T, size_t>(list, less);
    }
}

// The same order when the ordering compares one int key of each element (a before b exactly when
// key(a) < key(b)). Each node of the tree then holds the key and the position in one word, key
// above position, and the leftmost smallest element is simply the smallest word: the comparisons
// need neither the elements nor a call, and a list of alerts sorts in about half the time.
template <typename T, typename Key>
void selectionSortByKey(std::vector<T>& list, Key key) {
    const size_t n = list.size();
    if (n <= 1) return;
    if (n >= UINT32_MAX) {
        // Positions no longer fit beside the key.
        auto less = [&key](const T& a, const T& b) { return key(a) < key(b); };
        selection_sort_detail::sortWithIndex<T, size_t>(list, less);
        return;
    }
    using Word = uint64_t;
    const Word none = UINT64_MAX;  // no real element: its position would be UINT32_MAX
    const Word positionBits = 0xFFFFFFFFu;
    auto word = [](int k, size_t position) {
        // The key's sign bit flipped: unsigned words then order as the signed keys do.
        return (static_cast<Word>(static_cast<uint32_t>(k) ^ 0x80000000u) << 32) | position;
    };
    size_t leaves = 1;
    while (leaves < n) leaves *= 2;
    std::vector<Word> tree(2 * leaves, none);
    for (size_t i = 0; i < n; ++i) tree[leaves + i] = word(key(list[i]), i);
    for (size_t node = leaves - 1; node >= 1; --node) {
        tree[node] = std::min(tree[2 * node], tree[2 * node + 1]);
    }
    auto climb = [&tree](size_t node) {
        for (node /= 2; node >= 1; node /= 2) {
            tree[node] = std::min(tree[2 * node], tree[2 * node + 1]);
        }
    };

    for (size_t i = 0; i + 1 < n; ++i) {
        const size_t m = static_cast<size_t>(tree[1] & positionBits);
        if (m != i) {
            using std::swap;
            swap(list[i], list[m]);
            // The element that stood at i now stands at m, with its key.
            tree[leaves + m] = (tree[leaves + i] & ~positionBits) | m;
            climb(leaves + m);
        }
        tree[leaves + i] = none;
        climb(leaves + i);
    }
}
