#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A set of keys for a million look-ups, as an import checks every row's key against the
// register's: open addressing in one array, each slot the key's hash and a
// view of it, so that most look-ups touch one slot and compare no bytes. The keys are views:
// what they show must stay where it is while the set is used.
class KeySet {
  public:
    // A key with its hash, worked out once for each set it is looked up in.
    struct Key {
        std::string_view text;
        std::uint32_t hash;
    };
    static Key keyOf(std::string_view text) { return Key{text, hashOf(text)}; }

    // Room for this many keys without growing.
    void reserve(size_t keys);
    bool contains(const Key& key) const;
    bool contains(std::string_view text) const { return contains(keyOf(text)); }
    // Asks the processor for the key's slot ahead of a look-up: a set of a million keys is far
    // larger than its caches, and each look-up would otherwise wait for memory.
    void prefetch(const Key& key) const;
    // Adds the key; false when it is in the set already.
    bool insert(const Key& key);
    bool insert(std::string_view text) { return insert(keyOf(text)); }
    // The same for a set whose keys name records by their place in a list (every key of the
    // set, or none): the place is kept with the key, and found by it.
    bool insert(const Key& key, std::uint32_t place);
    bool placeOf(const Key& key, std::uint32_t& place) const;
    size_t size() const { return size_; }

  private:
    struct Slot {
        std::uint32_t hash = 0;  // 0: empty (a key's hash is never 0)
        std::uint32_t size = 0;
        const char* data = nullptr;
    };
    static std::uint32_t hashOf(std::string_view key);
    // The slot of the key, or the empty slot where it would go.
    size_t find(std::string_view key, std::uint32_t hash) const;
    void grow(size_t slots);

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> places_;  // by slot, for a set of places
    bool placed_ = false;
    size_t size_ = 0;
};
