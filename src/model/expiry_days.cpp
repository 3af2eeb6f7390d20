#include "model/expiry_days.h"

#include <algorithm>

#include "model/date.h"

namespace {

int dayOf(int year, int month, int day) {
    Date date;
    date.year = year;
    date.month = month;
    date.day = day;
    return date.toDays();
}

// Slot 0 holds every day before the first a date can hold, the last slot every day after the
// last one.
const int kFirstDay = dayOf(1900, 1, 1) - 1;
const int kSlots = dayOf(2200, 12, 31) + 1 - kFirstDay + 1;

int slotOf(int day) { return std::clamp(day, kFirstDay, kFirstDay + kSlots - 1) - kFirstDay; }

}  // namespace

void ExpiryDays::add(const Date& expiry) {
    change(expiry.toDays(), 1);
    ++total_;
}

void ExpiryDays::remove(const Date& expiry) {
    change(expiry.toDays(), -1);
    --total_;
}

void ExpiryDays::clear() {
    tree_.clear();
    built_ = false;
    total_ = 0;
}

void ExpiryDays::change(int day, int by) {
    if (tree_.empty()) tree_.assign(static_cast<size_t>(kSlots) + 1, 0);
    const int slot = slotOf(day) + 1;  // the tree counts from 1
    if (!built_) {
        tree_[static_cast<size_t>(slot)] += by;
        return;
    }
    for (int i = slot; i <= kSlots; i += i & -i) tree_[static_cast<size_t>(i)] += by;
}

void ExpiryDays::build() const {
    // Each slot passes its sum to the next slot whose range covers it: the tree in one pass.
    for (int i = 1; i <= kSlots; ++i) {
        const int up = i + (i & -i);
        if (up <= kSlots) tree_[static_cast<size_t>(up)] += tree_[static_cast<size_t>(i)];
    }
    built_ = true;
}

int ExpiryDays::before(int day) const {
    if (tree_.empty()) return 0;
    if (!built_) build();
    // Slots below the one of this day; past the last date, every certificate.
    int count = 0;
    const int slots = day > kFirstDay + kSlots - 1 ? kSlots : slotOf(day);
    for (int i = slots; i > 0; i -= i & -i) count += tree_[static_cast<size_t>(i)];
    return count;
}
