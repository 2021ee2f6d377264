/*
 * Keeps preferences in a map and announces each changed key on a stream. Writes change the map
 * first, then announce, and last ask writeOutcome() whether to report the injected failure, so a
 * write that returns an error has still taken effect. An injected load failure is separate and
 * leaves the map as it was.
 */
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick {

InMemoryPreferenceStore::InMemoryPreferenceStore(std::map<std::string, PreferenceValue> initial)
    : values_(std::move(initial)) {}

void InMemoryPreferenceStore::failWrites(std::optional<PreferenceError> error) {
  writeFailure_ = std::move(error);
}

void InMemoryPreferenceStore::failLoad(std::optional<PreferenceError> error) {
  loadFailure_ = std::move(error);
}

Result<void, PreferenceError> InMemoryPreferenceStore::load() {
  if (loadFailure_) return fail(*loadFailure_);
  return {};
}

std::optional<PreferenceValue> InMemoryPreferenceStore::value(const std::string& key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> InMemoryPreferenceStore::keys() const {
  std::vector<std::string> result;
  result.reserve(values_.size());
  for (const auto& [key, unused] : values_) result.push_back(key);
  return result;
}

Stream<std::string> InMemoryPreferenceStore::changes() const { return changes_.stream(); }

Result<void, PreferenceError> InMemoryPreferenceStore::storeValue(const std::string& key,
                                                                  PreferenceValue value) {
  // `value` is copied in here, not moved, because the comparison and the assignment below still
  // need it when the key already exists.
  auto [it, inserted] = values_.try_emplace(key, value);
  const bool changed = inserted || it->second != value;
  if (!inserted) it->second = std::move(value);
  // Storing an equal value again announces nothing.
  if (changed) changes_.add(key);
  return writeOutcome();
}

Result<void, PreferenceError> InMemoryPreferenceStore::remove(const std::string& key) {
  if (values_.erase(key) > 0) changes_.add(key);
  return writeOutcome();
}

Result<void, PreferenceError> InMemoryPreferenceStore::clear() {
  // The keys are copied first, since after the map is emptied there would be nothing left to
  // announce.
  const auto removed = keys();
  values_.clear();
  for (const auto& key : removed) changes_.add(key);
  return writeOutcome();
}

Result<void, PreferenceError> InMemoryPreferenceStore::writeOutcome() const {
  if (writeFailure_) return fail(*writeFailure_);
  return {};
}

}  // namespace tellwick
