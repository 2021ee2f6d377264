#pragma once

// The strict reads the calendar's stored definitions share. Every stored
// text is a list of flat objects (or one flat object), read in one pass
// without building a JSON tree: the calendars are read again on every change
// of their table. A value counts only when it is of the expected JSON kind,
// and an integer key refuses a real (31.0), so a damaged or foreign
// definition reads as unreadable instead of as a guess.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/json_fwd.h"

namespace tellwick::calendar {

// One member of a flat object; objects and lists inside it are only noted.
struct FlatValue {
  enum class Kind { null, boolean, integer, unsignedInteger, real, text, nested };
  Kind kind = Kind::null;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  double real = 0.0;
  std::string text{};

  friend bool operator==(const FlatValue&, const FlatValue&) = default;
};
using FlatRecord = std::vector<std::pair<std::string, FlatValue>>;

struct FlatDocument {
  enum class Shape { scalar, list, object };
  Shape shape = Shape::scalar;
  std::vector<std::optional<FlatRecord>> elements{};  // a list's elements; none for one that is no object
  FlatRecord object{};                                // the members of a top-level object
};

// None when the text is no JSON or nests deeper than 256 levels.
std::optional<FlatDocument> readFlatJson(std::string_view text);
// The members of a JSON object (none for anything else).
std::optional<FlatRecord> flatRecordOf(const Json& json);

// A key's read: absent (missing or null), a value, or of the wrong kind. A
// key given twice reads its last value.
template <class T>
struct KeyRead {
  bool wrongKind = false;
  std::optional<T> value{};
};

KeyRead<std::string> readTextKey(const FlatRecord& record, std::string_view key);
// A JSON integer that fits 64 bits; a real, or an integer beyond the range, is of the wrong kind.
KeyRead<std::int64_t> readIntegerKey(const FlatRecord& record, std::string_view key);
// Any JSON number as a real.
KeyRead<double> readNumberKey(const FlatRecord& record, std::string_view key);
// Any JSON number, truncated toward zero and held to the 64-bit range.
KeyRead<std::int64_t> readTruncatedKey(const FlatRecord& record, std::string_view key);

}  // namespace tellwick::calendar
