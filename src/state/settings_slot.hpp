#pragma once
// The held settings record. Readers take copies; every store writes
// settings.json before it swaps the record, one store at a time, so the file
// and the held record never disagree and read-change-store sequences of the
// native side never lose each other's changes.

#include <filesystem>
#include <functional>
#include <mutex>
#include <shared_mutex>

#include "state/settings.hpp"
#include "util/guarded.hpp"

namespace quarn {

class SettingsSlot {
 public:
  // Any thread; waits only for a swap in progress.
  Settings copy() const { return record_.copy(); }
  // Replaces the record without writing the file: for the setup step, which
  // has just read it, and for tests.
  void reset(Settings s) { record_.replace(std::move(s)); }
  // Writes `file`, then swaps the record; on failure nothing changes. Blocks
  // on the disk and on other stores.
  Status store(const std::filesystem::path& file, Settings s);
  // Applies `change` to the current record and stores it, as one store, and
  // returns the stored record. `change` runs while other stores wait: it must
  // not store settings itself.
  Result<Settings> update(const std::filesystem::path& file,
                          const std::function<void(Settings&)>& change);

 private:
  Status store_locked(const std::filesystem::path& file, Settings s);
  Guarded<Settings, std::shared_mutex> record_;
  std::mutex store_lock_;  // held over the file write; the record's lock never is
};

}  // namespace quarn
