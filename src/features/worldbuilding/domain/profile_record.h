#pragma once

// What the profiles of a story world (characters, locations, organizations)
// share: the fields every kind has, the step of a copy with changes, and a
// fixed set of values with their stored names and labels.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "platform/time/date_time.h"

namespace tellwick::worldbuilding {

// The fields of every kind; each kind's record adds its own.
struct ProfileRecord {
  std::string id;
  std::string projectId;
  std::optional<std::string> documentId;  // the binder document that mirrors it
  std::string name;
  // The writer's own fields and the reserved keys ("ymraEntityId", a
  // character's "statBlockData", ...), in stored order.
  Json customFields = Json::object();
  std::vector<std::string> tags;
  std::optional<std::string> notes;
  DateTime createdAt;
  DateTime updatedAt;

  friend bool operator==(const ProfileRecord&, const ProfileRecord&) = default;
};

// A copy with changes: a given value replaces the field.
template <class T>
void take(T& field, const std::optional<T>& given) {
  if (given) field = *given;
}

// A copy's stamp: the given time, else now.
inline DateTime stampOf(const std::optional<DateTime>& given) { return given ? *given : DateTime::now(); }

// One value of a fixed set, its stored name and its label.
template <class E>
struct NamedValue {
  E value;
  const char* name;
  const char* label;
};

template <class E, std::size_t N>
using NamedValues = std::array<NamedValue<E>, N>;

// ASCII letters compared without their case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The entry of the value; the fallback's entry for a value the set lacks.
template <class E, std::size_t N>
const NamedValue<E>& entryOf(const NamedValues<E, N>& values, E value, E fallback) {
  const NamedValue<E>* fallbackEntry = &values.front();
  for (const auto& entry : values) {
    if (entry.value == value) return entry;
    if (entry.value == fallback) fallbackEntry = &entry;
  }
  return *fallbackEntry;
}

// The value whose stored name equals the text exactly; the fallback for any other.
template <class E, std::size_t N>
E valueNamed(const NamedValues<E, N>& values, std::string_view name, E fallback) {
  for (const auto& entry : values) {
    if (name == entry.name) return entry.value;
  }
  return fallback;
}

// The value whose stored name equals the text in any letter case.
template <class E, std::size_t N>
std::optional<E> valueMatching(const NamedValues<E, N>& values, std::string_view text) {
  for (const auto& entry : values) {
    if (equalsIgnoringCase(text, entry.name)) return entry.value;
  }
  return std::nullopt;
}

}  // namespace tellwick::worldbuilding

// A kind's list of the fields a copy with changes may replace (an X-macro of
// field names) applied in its copyWith, where `copy` and `changes` are in scope.
#define TELLWICK_TAKE_CHANGE(field) ::tellwick::worldbuilding::take(copy.field, changes.field);
