/*
 * Converts a stored value to the integer, real, text or blob a caller asks for, whichever storage
 * class it holds. Text is the common middle step: a blob is read as text before it is parsed as a
 * number, and anything but a blob becomes bytes through its text. The optional reads add only a
 * NULL check before the same conversions.
 */
#include "platform/sql/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tellwick::sql {

namespace {

std::int64_t realToInt(double d) {
  // SQLite clamps out-of-range reals instead of overflowing.
  if (std::isnan(d)) return 0;
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  // The largest int64 has no exact double and would round up to this bound, so the test is >=;
  // casting 2^63 itself would be undefined behaviour.
  if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(d);
}

// Parsing stops at the first character that doesn't fit: "12abc" gives 12, "abc" gives 0, and
// "1e3" gives 1 here but 1000 in textToReal.
std::int64_t textToInt(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); }

double textToReal(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Renders a real the way SQLite's text conversion does: 15 significant digits
// and always a decimal point, so 1.0 reads back as a real.
std::string realToText(double d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  std::string s(buf);
  if (s.find_first_of(".ni") != std::string::npos) return s;  // has a point, inf or nan
  const auto e = s.find('e');
  if (e == std::string::npos) return s + ".0";
  // Only exponent forms without a point get here: 1e20 prints as "1e+20" and becomes "1.0e+20".
  return s.insert(e, ".0");
}

}  // namespace

std::int64_t Value::asInt() const {
  switch (type()) {
    case Type::Null: return 0;
    case Type::Integer: return std::get<std::int64_t>(data_);
    case Type::Real: return realToInt(std::get<double>(data_));
    case Type::Text: return textToInt(text());
    case Type::Blob: return textToInt(asText());
  }
  return 0;
}

double Value::asDouble() const {
  switch (type()) {
    case Type::Null: return 0.0;
    case Type::Integer: return static_cast<double>(std::get<std::int64_t>(data_));
    case Type::Real: return std::get<double>(data_);
    case Type::Text: return textToReal(text());
    case Type::Blob: return textToReal(asText());
  }
  return 0.0;
}

std::string Value::asText() const {
  switch (type()) {
    case Type::Null: return {};
    case Type::Integer: return std::to_string(std::get<std::int64_t>(data_));
    case Type::Real: return realToText(std::get<double>(data_));
    case Type::Text: return text();
    case Type::Blob: return std::string(blob().begin(), blob().end());
  }
  return {};
}

sql::Blob Value::asBlob() const {
  if (type() == Type::Blob) return blob();
  // The bytes are those of the printed form, so 42 gives the two bytes '4' and '2', and NULL gives
  // an empty blob.
  const std::string s = asText();
  return sql::Blob(s.begin(), s.end());
}

std::optional<std::int64_t> Value::asOptionalInt() const {
  if (isNull()) return std::nullopt;
  return asInt();
}

std::optional<double> Value::asOptionalDouble() const {
  if (isNull()) return std::nullopt;
  return asDouble();
}

std::optional<std::string> Value::asOptionalText() const {
  if (isNull()) return std::nullopt;
  return asText();
}

std::string Value::toString() const {
  switch (type()) {
    case Type::Null: return "NULL";
    case Type::Integer:
    case Type::Real: return asText();
    case Type::Text: {
      std::string out = "'";
      for (char c : text()) {
        // A quote inside the text is doubled, as in an SQL literal: it's becomes 'it''s'.
        if (c == '\'') out += '\'';
        out += c;
      }
      return out + "'";
    }
    case Type::Blob: {
      static const char* const kHex = "0123456789abcdef";
      std::string out = "x'";
      for (std::uint8_t b : blob()) {
        // High half first, so byte 0x0f gives "0f".
        out += kHex[b >> 4];
        out += kHex[b & 0xf];
      }
      return out + "'";
    }
  }
  return {};
}

const char* typeName(Value::Type type) {
  switch (type) {
    case Value::Type::Null: return "null";
    case Value::Type::Integer: return "integer";
    case Value::Type::Real: return "real";
    case Value::Type::Text: return "text";
    case Value::Type::Blob: return "blob";
  }
  return "?";
}

}  // namespace tellwick::sql
