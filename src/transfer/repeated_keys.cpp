#include "transfer/repeated_keys.h"

#include <algorithm>

#include "platform/memory.h"

namespace {

// Eleven bits of the hash at a time: three passes, each with a count for each of 2,048 values.
constexpr int kBits = 11;
constexpr std::uint32_t kValues = std::uint32_t(1) << kBits;

}  // namespace

void RepeatedKeys::reserve(size_t keys) { reserveLarge(entries_, keys); }

std::vector<RepeatedKeys::Repeat> RepeatedKeys::takeRepeats(
    const std::function<std::string_view(std::uint32_t tag)>& textOf) {
    // Sorted by hash, least significant bits first; each pass keeps the order of the one
    // before among equal bits, so keys of one hash stay in the order they were added.
    std::vector<Entry> sorted;
    reserveLarge(sorted, entries_.size());
    sorted.resize(entries_.size());
    for (int shift = 0; shift < 32; shift += kBits) {
        std::vector<size_t> next(kValues + 1, 0);
        for (const Entry& entry : entries_) ++next[((entry.hash >> shift) & (kValues - 1)) + 1];
        for (std::uint32_t value = 0; value < kValues; ++value) next[value + 1] += next[value];
        for (const Entry& entry : entries_) {
            sorted[next[(entry.hash >> shift) & (kValues - 1)]++] = entry;
        }
        entries_.swap(sorted);
    }
    sorted = std::vector<Entry>();

    // Among the keys of one hash, a key equal to one before it is a repeat. Sorted by text, a
    // run keeps the order of adding among equal texts: all but the first of each are repeats
    // of that first (and a file made to give many keys one hash costs a sort, not a comparison
    // of each pair).
    std::vector<Repeat> repeats;
    std::vector<std::uint32_t> run;
    for (size_t first = 0; first < entries_.size();) {
        size_t end = first + 1;
        while (end < entries_.size() && entries_[end].hash == entries_[first].hash) ++end;
        if (end - first > 1) {
            run.clear();
            for (size_t i = first; i < end; ++i) run.push_back(entries_[i].tag);
            std::stable_sort(run.begin(), run.end(), [&](std::uint32_t a, std::uint32_t b) {
                return textOf(a) < textOf(b);
            });
            size_t original = 0;  // the first of the texts equal to run[i]
            for (size_t i = 1; i < run.size(); ++i) {
                if (textOf(run[i]) == textOf(run[original])) {
                    repeats.push_back({run[i], run[original]});
                } else {
                    original = i;
                }
            }
        }
        first = end;
    }
    entries_ = std::vector<Entry>();
    return repeats;
}
