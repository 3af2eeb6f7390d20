#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// The keys of a file's rows, searched for repeats once every row is read. A million look-ups
// in a set of tens of megabytes each wait for memory somewhere in it; here each key is eight
// bytes written in order, and the search sorts them by hash, a few passes in order over a few
// megabytes, and compares the text only of keys whose hashes are equal.
class RepeatedKeys {
  public:
    void reserve(size_t keys);
    // Adds the next key by its hash (KeySet::keyOf) and a tag of the caller's that finds its
    // text again.
    void add(std::uint32_t hash, std::uint32_t tag) { entries_.push_back({hash, tag}); }
    // A key equal to one added before it, and the first key added of that text.
    struct Repeat {
        std::uint32_t tag;
        std::uint32_t first;
    };
    // The keys equal to a key added before them, in no particular order; textOf gives a key's
    // text by its tag. Once only: the keys are gone after.
    std::vector<Repeat> takeRepeats(
        const std::function<std::string_view(std::uint32_t tag)>& textOf);

  private:
    struct Entry {
        std::uint32_t hash;
        std::uint32_t tag;
    };
    std::vector<Entry> entries_;
};
