#pragma once

#include <vector>

struct Date;

// How many certificates expire on each day, kept up to date as records come and go, so that
// the headline figures are two prefix sums and never a walk over a million certificates. Days
// are day counts (Date::toDays), not remaining days: today may change while a run goes on.
//
// The days a date can hold (1900-01-01 to 2200-12-31) each have a count in a Fenwick tree;
// a day before or after them counts in an end slot, so the sums are exact for any day in that
// span. A run of additions after clear() only counts (each addition one step); the tree is
// built over them at the first sum.
class ExpiryDays {
  public:
    void add(const Date& expiry);
    void remove(const Date& expiry);
    void clear();

    int total() const { return total_; }
    // The certificates that expire before this day.
    int before(int day) const;

  private:
    void change(int day, int by);
    void build() const;

    int total_ = 0;
    mutable std::vector<int> tree_;  // per day while built_ is false, then the Fenwick tree
    mutable bool built_ = false;
};
