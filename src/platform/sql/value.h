#pragma once

// One SQLite value as read from or bound to a statement. The five storage
// classes are kept apart: an empty text is not NULL, 1 is not 1.0, and an
// empty blob stays a blob.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tellwick::sql {

using Blob = std::vector<std::uint8_t>;

class Value {
 public:
  enum class Type { Null, Integer, Real, Text, Blob };

  Value() = default;
  Value(std::nullopt_t) {}
  Value(bool b) : data_(std::int64_t{b ? 1 : 0}) {}
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  Value(I i) : data_(static_cast<std::int64_t>(i)) {}
  Value(double d) : data_(d) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(sql::Blob b) : data_(std::move(b)) {}
  // A nullable column: NULL when empty.
  template <class T>
  Value(const std::optional<T>& v) {
    if (v) *this = Value(*v);
  }

  static Value null() { return {}; }

  Type type() const { return static_cast<Type>(data_.index()); }
  bool isNull() const { return type() == Type::Null; }

  // Reads convert the way SQLite's column accessors do: NULL reads as 0 or
  // empty, a real reads as an integer by truncation, a text as the number it
  // starts with.
  std::int64_t asInt() const;
  bool asBool() const { return asInt() != 0; }
  double asDouble() const;
  std::string asText() const;
  sql::Blob asBlob() const;

  // Null when NULL, else the converted value.
  std::optional<std::int64_t> asOptionalInt() const;
  std::optional<double> asOptionalDouble() const;
  std::optional<std::string> asOptionalText() const;

  // Direct access without conversion; valid only for the matching type.
  const std::string& text() const { return std::get<std::string>(data_); }
  const sql::Blob& blob() const { return std::get<sql::Blob>(data_); }

  // Same storage class and same value.
  friend bool operator==(const Value&, const Value&) = default;

  // NULL, 42, 1.5, 'text', x'00ff': for test output and debugging only.
  std::string toString() const;

 private:
  std::variant<std::monostate, std::int64_t, double, std::string, sql::Blob> data_;
};

const char* typeName(Value::Type type);

}  // namespace tellwick::sql
