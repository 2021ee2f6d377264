#pragma once

// A preference store that lives only in memory, for tests. Write and load
// failures can be injected so callers' error paths can be exercised; as with
// the file store, a failing write still changes the in-memory copy.

#include <map>

#include "platform/prefs/preference_store.h"

namespace tellwick {

class InMemoryPreferenceStore final : public PreferenceStore {
 public:
  InMemoryPreferenceStore() = default;
  explicit InMemoryPreferenceStore(std::map<std::string, PreferenceValue> initial);

  // Every later set, remove and clear reports this error; nullopt stops it.
  void failWrites(std::optional<PreferenceError> error);
  // Every later load reports this error; nullopt stops it.
  void failLoad(std::optional<PreferenceError> error);

  // Keeps the values: there is nothing behind memory to load from.
  Result<void, PreferenceError> load() override;
  std::optional<PreferenceValue> value(const std::string& key) const override;
  std::vector<std::string> keys() const override;
  Stream<std::string> changes() const override;
  Result<void, PreferenceError> remove(const std::string& key) override;
  Result<void, PreferenceError> clear() override;

 protected:
  Result<void, PreferenceError> storeValue(const std::string& key, PreferenceValue value) override;

 private:
  Result<void, PreferenceError> writeOutcome() const;

  std::map<std::string, PreferenceValue> values_;
  StreamController<std::string> changes_;
  std::optional<PreferenceError> writeFailure_;
  std::optional<PreferenceError> loadFailure_;
};

}  // namespace tellwick
