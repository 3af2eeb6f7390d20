#pragma once

#include <cstddef>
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
template <typename T>
void selectionSort(std::vector<T>& list, bool (*less)(const T&, const T&)) {
    const size_t n = list.size();
    if (n <= 1) return;

    const size_t none = static_cast<size_t>(-1);
    size_t leaves = 1;
    while (leaves < n) leaves *= 2;
    std::vector<size_t> tree(2 * leaves, none);

    // The earlier position wins unless the later one is strictly less, as in the scan.
    auto better = [&](size_t left, size_t right) {
        if (left == none) return right;
        if (right == none) return left;
        return less(list[right], list[left]) ? right : left;
    };
    auto refresh = [&](size_t position) {
        for (size_t node = (leaves + position) / 2; node >= 1; node /= 2) {
            tree[node] = better(tree[2 * node], tree[2 * node + 1]);
        }
    };

    for (size_t i = 0; i < n; ++i) tree[leaves + i] = i;
    for (size_t node = leaves - 1; node >= 1; --node) {
        tree[node] = better(tree[2 * node], tree[2 * node + 1]);
    }

    for (size_t i = 0; i + 1 < n; ++i) {
        const size_t m = tree[1];
        if (m != i) {
            using std::swap;
            swap(list[i], list[m]);
            refresh(m);
        }
        tree[leaves + i] = none;
        refresh(i);
    }
}
