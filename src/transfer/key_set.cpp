#include "transfer/key_set.h"

#include <functional>

#include "platform/memory.h"

std::uint32_t KeySet::hashOf(std::string_view key) {
    const size_t full = std::hash<std::string_view>()(key);
    const auto hash = static_cast<std::uint32_t>(full ^ (full >> 32));
    return hash == 0 ? 1 : hash;
}

size_t KeySet::find(std::string_view key, std::uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.hash == 0) return i;
        if (slot.hash == hash && std::string_view(slot.data, slot.size) == key) return i;
    }
}

void KeySet::grow(size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    slots_.reserve(slots);
    preferLargePages(slots_.data(), slots * sizeof(Slot));
    slots_.assign(slots, Slot());
    for (const Slot& slot : old) {
        if (slot.hash != 0) slots_[find(std::string_view(slot.data, slot.size), slot.hash)] = slot;
    }
}

void KeySet::reserve(size_t keys) {
    // At most half full, so that a look-up seldom walks far.
    size_t slots = 16;
    while (slots < keys * 2) slots *= 2;
    if (slots > slots_.size()) grow(slots);
}

bool KeySet::contains(std::string_view key) const {
    if (slots_.empty()) return false;
    return slots_[find(key, hashOf(key))].hash != 0;
}

void KeySet::prefetch(std::string_view key) const {
    if (slots_.empty()) return;
    __builtin_prefetch(&slots_[static_cast<size_t>(hashOf(key)) & (slots_.size() - 1)]);
}

bool KeySet::insert(std::string_view key) {
    if ((size_ + 1) * 2 > slots_.size()) reserve(size_ + 1 < 8 ? 8 : (size_ + 1) * 2);
    const std::uint32_t hash = hashOf(key);
    Slot& slot = slots_[find(key, hash)];
    if (slot.hash != 0) return false;
    slot = Slot{hash, static_cast<std::uint32_t>(key.size()), key.data()};
    ++size_;
    return true;
}
