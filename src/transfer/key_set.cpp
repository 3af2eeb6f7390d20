/*
 * Keeps a set of text keys by open addressing in a power-of-two array, with an optional number
 * beside each slot. Look-ups and insertions go through find, which walks from the hash's slot to
 * the key or to an empty slot. Insertion grows the array before it would be more than half full,
 * so that walk has somewhere to stop.
 */
#include "transfer/key_set.h"

#include <cstring>

#include "platform/memory.h"

std::uint32_t KeySet::hashOf(std::string_view key) {
    // Keys are staff and certificate numbers of a few bytes: eight bytes at a time, each
    // mixed in by a multiplication.
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ key.size();
    size_t at = 0;
    for (; at + 8 <= key.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, key.data() + at, 8);
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 31;
    }
    if (at < key.size()) {
        // The last one to seven bytes are padded with zeros; the length in the starting value
        // makes a key ending in real zero bytes start differently.
        std::uint64_t word = 0;
        std::memcpy(&word, key.data() + at, key.size() - at);
        hash = (hash ^ word) * 0x94D049BB133111EBull;
        hash ^= hash >> 29;
    }
    hash *= 0xBF58476D1CE4E5B9ull;
    const auto folded = static_cast<std::uint32_t>(hash ^ (hash >> 32));
    return folded == 0 ? 1 : folded;
}

size_t KeySet::find(std::string_view key, std::uint32_t hash) const {
    // The mask works only for a non-empty power-of-two array, so callers rule out the empty one
    // first.
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.hash == 0) return i;
        if (slot.hash == hash && std::string_view(slot.data, slot.size) == key) return i;
    }
}

void KeySet::grow(size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    std::vector<std::uint32_t> oldPlaces = std::move(places_);
    slots_.reserve(slots);
    preferLargePages(slots_.data(), slots * sizeof(Slot));
    slots_.assign(slots, Slot());
    if (placed_) places_.assign(slots, 0);
    for (size_t i = 0; i < old.size(); ++i) {
        const Slot& slot = old[i];
        if (slot.hash == 0) continue;
        const size_t at = find(std::string_view(slot.data, slot.size), slot.hash);
        slots_[at] = slot;
        // A place is found by its slot's index, so it must move with the key.
        if (placed_) places_[at] = oldPlaces[i];
    }
}

void KeySet::reserve(size_t keys) {
    // At most half full, so that a look-up seldom walks far.
    size_t slots = 16;
    while (slots < keys * 2) slots *= 2;
    if (slots > slots_.size()) grow(slots);
}

bool KeySet::contains(const Key& key) const {
    if (slots_.empty()) return false;
    return slots_[find(key.text, key.hash)].hash != 0;
}

void KeySet::prefetch(const Key& key) const {
    if (slots_.empty()) return;
    prefetchMemory(&slots_[static_cast<size_t>(key.hash) & (slots_.size() - 1)]);
}

bool KeySet::insert(const Key& key, std::uint32_t place) {
    // Set before the key goes in, so that a grow during the insertion carries the places along.
    if (!placed_) {
        placed_ = true;
        places_.assign(slots_.size(), 0);
    }
    if (!insert(key)) return false;
    places_[find(key.text, key.hash)] = place;
    return true;
}

bool KeySet::placeOf(const Key& key, std::uint32_t& place) const {
    if (slots_.empty() || !placed_) return false;
    const size_t at = find(key.text, key.hash);
    if (slots_[at].hash == 0) return false;
    place = places_[at];
    return true;
}

bool KeySet::insert(const Key& key) {
    // With 16 slots the ninth key asks for room for 18, which gives 64 slots.
    if ((size_ + 1) * 2 > slots_.size()) reserve(size_ + 1 < 8 ? 8 : (size_ + 1) * 2);
    Slot& slot = slots_[find(key.text, key.hash)];
    if (slot.hash != 0) return false;
    slot = Slot{key.hash, static_cast<std::uint32_t>(key.text.size()), key.text.data()};
    ++size_;
    return true;
}
