#include "storage/transaction.h"

#include "platform/file_failure.h"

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
    // The cause a failed step notes is handed up with the result: only this step's own.
    forgetFileFailure();
    const bool locked = store.lock();
    const FileFailure lockFailure = lastFileFailure();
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
    if (!locked) {
        result.outcome = Outcome::saveFailed;
        result.cause = lockFailure;
        return result;
    }
    forgetFileFailure();
    if (!store.write(stored, result.journalFailed)) result.outcome = Outcome::saveFailed;
    if (result.outcome == Outcome::saveFailed || result.journalFailed) {
        result.cause = lastFileFailure();
    }
    return result;
}
