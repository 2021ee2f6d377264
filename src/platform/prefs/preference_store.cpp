/*
 * Gives every preference store its typed getters and setters on top of two operations the concrete
 * store supplies, value() and storeValue(). Reads go through typedRead(), which checks the stored
 * type against the one asked for. Writes go through setValue(), which refuses keys and values that
 * could not be saved as JSON before the store sees them.
 */
#include "platform/prefs/preference_store.h"

#include <QByteArrayView>
#include <cmath>

namespace tellwick {

namespace {

bool isUtf8(const std::string& text) {
  return QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8();
}

// Returns the end of an error sentence, or nullopt when the value may be stored. Booleans and
// integers always pass; JSON has no way to write NaN or infinity, and its text must be UTF-8.
std::optional<std::string> invalidReason(const PreferenceValue& value) {
  if (const auto* number = std::get_if<double>(&value)) {
    if (!std::isfinite(*number)) return "a number that is not finite";
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    if (!isUtf8(*text)) return "text that is not UTF-8";
  } else if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
    for (const auto& item : *list) {
      if (!isUtf8(item)) return "a list item that is not UTF-8";
    }
  }
  return std::nullopt;
}

// These names are also the type tags in the JSON preference file, where decodeValue() compares
// them literally. Renaming one would make existing files unreadable. The last branch takes
// whatever type is left, so a new value type needs a branch of its own.
template <class T>
constexpr std::string_view typeNameOf() {
  if constexpr (std::is_same_v<T, bool>)
    return "bool";
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return "int";
  else if constexpr (std::is_same_v<T, double>)
    return "double";
  else if constexpr (std::is_same_v<T, std::string>)
    return "string";
  else
    return "stringList";
}

template <class T>
Result<std::optional<T>, PreferenceError> typedRead(const PreferenceStore& store,
                                                    const std::string& key) {
  auto stored = store.value(key);
  // A missing key is a success with no value; the error is kept for a value of the wrong type.
  if (!stored) return std::optional<T>{};
  if (const auto* exact = std::get_if<T>(&*stored)) return std::optional<T>{*exact};
  // An int can be read as a double, so a stored 2 gives 2.0, rounded if it is beyond 2^53. The
  // reverse fails: getInt() on a stored 2.0 is a type mismatch.
  if constexpr (std::is_same_v<T, double>) {
    if (const auto* whole = std::get_if<std::int64_t>(&*stored)) {
      return std::optional<T>{static_cast<double>(*whole)};
    }
  }
  return fail(PreferenceError{PreferenceErrorKind::typeMismatch,
                              "preference \"" + key + "\" holds a " +
                                  std::string(preferenceTypeName(*stored)) + ", not a " +
                                  std::string(typeNameOf<T>())});
}

}  // namespace

std::string_view preferenceTypeName(const PreferenceValue& value) {
  // The visitor is instantiated for each alternative of the variant, so the name follows the type
  // held now, not the value.
  return std::visit([](const auto& v) { return typeNameOf<std::decay_t<decltype(v)>>(); }, value);
}

PreferenceStore::~PreferenceStore() = default;

// True whatever type the key holds, so a typed getter may still fail for it.
bool PreferenceStore::containsKey(const std::string& key) const { return value(key).has_value(); }

Result<std::optional<bool>, PreferenceError> PreferenceStore::getBool(
    const std::string& key) const {
  return typedRead<bool>(*this, key);
}

Result<std::optional<std::int64_t>, PreferenceError> PreferenceStore::getInt(
    const std::string& key) const {
  return typedRead<std::int64_t>(*this, key);
}

Result<std::optional<double>, PreferenceError> PreferenceStore::getDouble(
    const std::string& key) const {
  return typedRead<double>(*this, key);
}

Result<std::optional<std::string>, PreferenceError> PreferenceStore::getString(
    const std::string& key) const {
  return typedRead<std::string>(*this, key);
}

Result<std::optional<std::vector<std::string>>, PreferenceError> PreferenceStore::getStringList(
    const std::string& key) const {
  return typedRead<std::vector<std::string>>(*this, key);
}

// Setting replaces a value of any earlier type: a key that held text holds a bool afterwards, and
// getString() on it then fails.
Result<void, PreferenceError> PreferenceStore::setBool(const std::string& key, bool value) {
  return setValue(key, value);
}

Result<void, PreferenceError> PreferenceStore::setInt(const std::string& key, std::int64_t value) {
  return setValue(key, value);
}

Result<void, PreferenceError> PreferenceStore::setDouble(const std::string& key, double value) {
  return setValue(key, value);
}

Result<void, PreferenceError> PreferenceStore::setString(const std::string& key,
                                                         std::string value) {
  return setValue(key, std::move(value));
}

Result<void, PreferenceError> PreferenceStore::setStringList(const std::string& key,
                                                             std::vector<std::string> value) {
  return setValue(key, std::move(value));
}

Result<void, PreferenceError> PreferenceStore::setValue(const std::string& key,
                                                        PreferenceValue value) {
  // The file must be able to hold whatever memory holds, or every later
  // write would fail on the one bad value.
  if (!isUtf8(key)) {
    return fail(
        PreferenceError{PreferenceErrorKind::invalidValue, "a preference key must be UTF-8 text"});
  }
  // Checked before storeValue(), so a refused value leaves the stored one in place and announces
  // no change.
  if (auto reason = invalidReason(value)) {
    return fail(PreferenceError{PreferenceErrorKind::invalidValue,
                                "preference \"" + key + "\" cannot hold " + *reason});
  }
  return storeValue(key, std::move(value));
}

}  // namespace tellwick
