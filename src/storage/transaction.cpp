#include "storage/transaction.h"

namespace {

class Unlocker {
  public:
    explicit Unlocker(ChangeStore& store) : store_(store) {}
    ~Unlocker() { store_.unlock(); }
    Unlocker(const Unlocker&) = delete;
    Unlocker& operator=(const Unlocker&) = delete;

  private:
    ChangeStore& store_;
};

}  // namespace

ChangeResult transact(ChangeStore& store, const std::function<ChangeResult()>& apply,
                      const std::function<StoredChange(const ChangeResult&)>& toStore) {
    const bool locked = store.lock();
    const Unlocker unlocker(store);
    // Another run's save comes first: the change is checked against what it made.
    if (locked && !store.catchUp()) {
        ChangeResult failed;
        failed.outcome = Outcome::saveFailed;
        return failed;
    }
    ChangeResult result = apply();
    if (result.outcome != Outcome::saved) return result;
    StoredChange stored = toStore(result);
    if (!locked || !store.write(stored, result.journalFailed)) result.outcome = Outcome::saveFailed;
    return result;
}
