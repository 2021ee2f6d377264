#pragma once

// Typed key-value preferences. A store is loaded once; afterwards every read
// is served synchronously from its in-memory copy. Each value keeps the type
// it was written with, and reading it as another type is an error rather
// than a guess (the one allowed widening: an int read as a double).
//
// Stores are used from one thread (the UI thread) and are not thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick {

using PreferenceValue =
    std::variant<bool, std::int64_t, double, std::string, std::vector<std::string>>;

// The type's tag as the preference file writes it: "bool", "int", "double",
// "string" or "stringList".
std::string_view preferenceTypeName(const PreferenceValue& value);

enum class PreferenceErrorKind {
  typeMismatch,  // the stored value has another type than the one asked for
  invalidValue,  // a value no file could hold: a non-finite number, text that is not UTF-8
  ioFailure,     // the preference file could not be read or written
};

struct PreferenceError {
  PreferenceErrorKind kind = PreferenceErrorKind::ioFailure;
  std::string message;
};

class PreferenceStore {
 public:
  PreferenceStore() = default;
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;
  virtual ~PreferenceStore();

  // Replaces the in-memory copy with what is stored. Emits no change.
  virtual Result<void, PreferenceError> load() = 0;

  virtual std::optional<PreferenceValue> value(const std::string& key) const = 0;
  // Sorted.
  virtual std::vector<std::string> keys() const = 0;
  // The key of every value that was set to something new or removed, after
  // the in-memory copy changed (writing an equal value emits nothing).
  virtual Stream<std::string> changes() const = 0;

  // Removing an absent key succeeds. Like the setters, these change the
  // in-memory copy even when persisting fails.
  virtual Result<void, PreferenceError> remove(const std::string& key) = 0;
  virtual Result<void, PreferenceError> clear() = 0;

  bool containsKey(const std::string& key) const;

  // An absent key is an empty optional; a value of another type is a
  // typeMismatch error.
  Result<std::optional<bool>, PreferenceError> getBool(const std::string& key) const;
  Result<std::optional<std::int64_t>, PreferenceError> getInt(const std::string& key) const;
  Result<std::optional<double>, PreferenceError> getDouble(const std::string& key) const;
  Result<std::optional<std::string>, PreferenceError> getString(const std::string& key) const;
  Result<std::optional<std::vector<std::string>>, PreferenceError> getStringList(
      const std::string& key) const;

  // The value is applied in memory at once, so a read right after sees it,
  // also when persisting it then fails (an ioFailure result). An invalid
  // value or key is refused and changes nothing.
  Result<void, PreferenceError> setBool(const std::string& key, bool value);
  Result<void, PreferenceError> setInt(const std::string& key, std::int64_t value);
  Result<void, PreferenceError> setDouble(const std::string& key, double value);
  Result<void, PreferenceError> setString(const std::string& key, std::string value);
  Result<void, PreferenceError> setStringList(const std::string& key,
                                              std::vector<std::string> value);
  Result<void, PreferenceError> setValue(const std::string& key, PreferenceValue value);

 protected:
  // Gets only keys and values that passed setValue's checks.
  virtual Result<void, PreferenceError> storeValue(const std::string& key,
                                                   PreferenceValue value) = 0;
};

}  // namespace tellwick
