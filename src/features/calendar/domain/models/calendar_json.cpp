/*
 * Reads stored calendar JSON into flat records and takes typed values out of them by key.
 * readFlatJson runs FlatJsonScanner once over the text, and flatRecordOf builds the same kind of
 * record from an already parsed Json object. The read...Key functions then work on either, all
 * looking keys up through presentMember, which settles duplicates and nulls in one place. Inside
 * the scanner a single pointer, p_, moves forward through the text; a false result from any step
 * makes the whole document fail, so no partly read document is returned.
 */
#include "features/calendar/domain/models/calendar_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace tellwick::calendar {
namespace {

// Bounds the recursion of value(), so that deeply nested text is refused instead of exhausting the
// stack.
constexpr int kCalendarMaxJsonDepth = 256;
using Kind = FlatValue::Kind;

// A one-pass reader of the stored texts: full JSON syntax (as strict as the
// platform's parser: UTF-8 checked, no comments, a leading byte-order mark
// skipped), collecting the flat members of the top-level object or of each
// element of the top-level list; deeper values are checked and skipped.
class FlatJsonScanner {
 public:
  // Keeps only pointers into the text, which must outlive the scanner; keys and strings are copied
  // out as they are decoded.
  explicit FlatJsonScanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") p_ += 3;
  }

  std::optional<FlatDocument> document() {
    FlatDocument document;
    skipSpace();
    // Empty or blank text is a failure, not an empty document.
    if (p_ == end_) return std::nullopt;
    bool ok = false;
    if (*p_ == '{') {
      document.shape = FlatDocument::Shape::object;
      // Depth 1 is the top-level container. flatObject takes the depth of the object itself, while
      // value() takes that of the container around it, hence value(0) for a bare scalar and
      // value(1) for a list's elements.
      ok = flatObject(1, document.object);
    } else if (*p_ == '[') {
      document.shape = FlatDocument::Shape::list;
      ok = list(document.elements);
    } else {
      ok = value(0);
    }
    skipSpace();
    // A NUL byte ends the text, as it does for the platform's parser.
    if (!ok || (p_ != end_ && *p_ != '\0')) return std::nullopt;
    return document;
  }

 private:
  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  // Skips white space even when the character does not match, but consumes the character only on a
  // match.
  bool take(char c) {
    skipSpace();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool list(std::vector<std::optional<FlatRecord>>& elements) {
    ++p_;  // '['
    if (take(']')) return true;
    // Each comma leads back to reading an element, so a trailing comma as in [1,] fails: the
    // closing bracket is no value.
    do {
      skipSpace();
      if (p_ != end_ && *p_ == '{') {
        FlatRecord record;
        if (!flatObject(2, record)) return false;
        elements.emplace_back(std::move(record));
      } else {
        if (!value(1)) return false;
        // An element that is not an object still takes a place, so positions match the stored
        // list: [{}, 5] gives an empty record and then none.
        elements.emplace_back(std::nullopt);
      }
    } while (take(','));
    return take(']');
  }

  // An object at `depth` whose members are kept; containers inside are noted.
  bool flatObject(int depth, FlatRecord& record) {
    if (depth > kCalendarMaxJsonDepth) return false;
    ++p_;  // '{'
    if (take('}')) return true;
    do {
      skipSpace();
      std::string key;
      if (p_ == end_ || *p_ != '"' || !text(&key) || !take(':')) return false;
      skipSpace();
      FlatValue member;
      if (p_ != end_ && (*p_ == '{' || *p_ == '[')) {
        // The contents are dropped but must still be valid JSON. The key stays on record as
        // nested, so the typed readers report a wrong kind rather than a missing key.
        if (!value(depth)) return false;
        member.kind = Kind::nested;
      } else if (!scalar(member)) {
        return false;
      }
      // Duplicate keys are all kept in text order; presentMember relies on that order to pick the
      // last.
      record.emplace_back(std::move(key), std::move(member));
    } while (take(','));
    return take('}');
  }

  // Any value inside a container at `depth`, checked and dropped.
  bool value(int depth) {
    skipSpace();
    if (p_ == end_) return false;
    if (*p_ == '{' || *p_ == '[') {
      const char close = *p_ == '{' ? '}' : ']';
      const bool isObject = *p_ == '{';
      if (depth + 1 > kCalendarMaxJsonDepth) return false;
      ++p_;
      if (take(close)) return true;
      do {
        if (isObject) {
          skipSpace();
          // With no output string the key is checked but not built.
          if (p_ == end_ || *p_ != '"' || !text(nullptr) || !take(':')) return false;
        }
        if (!value(depth + 1)) return false;
      } while (take(','));
      return take(close);
    }
    FlatValue ignored;
    return scalar(ignored);
  }

  // Expects p_ at the value itself, so callers skip white space first. Any character that opens no
  // string or literal goes to number(), which refuses what is not a digit or a minus sign.
  bool scalar(FlatValue& out) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '"':
        out.kind = Kind::text;
        return text(&out.text);
      case 't': return literal("true", out, Kind::boolean);
      case 'f': return literal("false", out, Kind::boolean);
      case 'n': return literal("null", out, Kind::null);
      default: return number(out);
    }
  }

  // Records the kind only, so true and false read alike. Letters after the word, as in truex, are
  // left for the caller, which finds no comma, closing bracket or end there.
  bool literal(std::string_view word, FlatValue& out, Kind kind) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    out.kind = kind;
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool number(FlatValue& out) {
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_ || !digit(*p_)) return false;
    // Nothing may follow a leading zero but a point or an exponent: 012 stops after the 0, and the
    // caller then fails on the 1.
    if (*p_ == '0') ++p_;
    else while (p_ != end_ && digit(*p_)) ++p_;
    const char* integerEnd = p_;
    bool isReal = false;
    if (p_ != end_ && *p_ == '.') {
      isReal = true;
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    const char* exponent = nullptr;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      isReal = true;
      ++p_;
      exponent = p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    if (!isReal) {
      // Integers beyond 64 bits read as reals, as the platform's parser does.
      if (*start == '-') {
        std::int64_t v = 0;
        if (std::from_chars(start, p_, v).ec == std::errc()) {
          out = FlatValue{.kind = Kind::integer, .integer = v};
          return true;
        }
      } else {
        std::uint64_t v = 0;
        if (std::from_chars(start, p_, v).ec == std::errc()) {
          out = FlatValue{.kind = Kind::unsignedInteger, .unsignedInteger = v};
          return true;
        }
      }
    }
    double v = 0.0;
    const auto parsed = std::from_chars(start, p_, v);
    // from_chars gives this one error for both too large and too small and leaves v unset, so
    // belowOne tells them apart: 1e400 is refused, 1e-400 becomes 0.
    if (parsed.ec == std::errc::result_out_of_range) {
      // Too large is refused, as the platform's parser refuses it; too small is zero.
      if (!belowOne(start, integerEnd, exponent)) return false;
      v = *start == '-' ? -0.0 : 0.0;
    } else if (parsed.ec != std::errc() || parsed.ptr != p_) {
      return false;
    }
    out = FlatValue{.kind = Kind::real, .real = v};
    return true;
  }

  // Whether a number's magnitude is below 1, from its digits and exponent.
  bool belowOne(const char* start, const char* integerEnd, const char* exponent) const {
    const char* digits = *start == '-' ? start + 1 : start;
    long long magnitude = 0;
    if (*digits != '0') {
      magnitude = integerEnd - digits;
    } else if (integerEnd != end_ && *integerEnd == '.') {
      const char* d = integerEnd + 1;
      while (d != end_ && *d == '0') ++d;
      magnitude = -(d - integerEnd - 1);
    }
    if (exponent) {
      long long e = 0;
      const bool negativeExponent = *exponent == '-';
      for (const char* d = exponent + ((*exponent == '-' || *exponent == '+') ? 1 : 0); d != p_; ++d) {
        // Held at a ceiling, so a long run of exponent digits cannot overflow.
        e = std::min<long long>(e * 10 + (*d - '0'), 1000000000LL);
      }
      magnitude += negativeExponent ? -e : e;
    }
    return magnitude <= 0;
  }

  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // Moves p_ only when all four digits are valid.
  bool hex4(unsigned& code) {
    if (end_ - p_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hexValue(p_[i]);
      if (h < 0) return false;
      code = code * 16 + static_cast<unsigned>(h);
    }
    p_ += 4;
    return true;
  }
  // Writes the shortest form for the code: 0xE9 becomes the bytes C3 A9. It does not check for
  // surrogates; text() has refused or joined them by then.
  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  // The length of a well-formed UTF-8 sequence at p_ (RFC 3629), 0 for none.
  std::size_t utf8Length() const {
    const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
    const std::ptrdiff_t left = end_ - p_;
    const unsigned char b0 = byte(0);
    // The bound is tested before the byte is read, so a sequence cut off by the end of the text is
    // refused without reading past it.
    const auto continuation = [&](std::ptrdiff_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
      return i < left && byte(i) >= lo && byte(i) <= hi;
    };
    // C0 and C1 are left out because they could only encode ASCII in two bytes. The narrower
    // second bytes after E0 and F0 likewise bar overlong forms, after ED they bar surrogates, and
    // after F4 codes above 10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(1) ? 2 : 0;
    if (b0 == 0xE0) return continuation(1, 0xA0) && continuation(2) ? 3 : 0;
    if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) return continuation(1) && continuation(2) ? 3 : 0;
    if (b0 == 0xED) return continuation(1, 0x80, 0x9F) && continuation(2) ? 3 : 0;
    if (b0 == 0xF0) return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
    if (b0 >= 0xF1 && b0 <= 0xF3) return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    if (b0 == 0xF4) return continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3) ? 4 : 0;
    return 0;
  }

  // A string at p_ ('"'); its decoded text goes to `out` when given.
  bool text(std::string* out) {
    ++p_;
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      // Raw control characters must be escaped. This covers NUL too, so a NUL byte ends the text
      // only outside a string.
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++p_ == end_) return false;
        const char e = *p_++;
        char plain = 0;
        switch (e) {
          case '"': plain = '"'; break;
          case '\\': plain = '\\'; break;
          case '/': plain = '/'; break;
          case 'b': plain = '\b'; break;
          case 'f': plain = '\f'; break;
          case 'n': plain = '\n'; break;
          case 'r': plain = '\r'; break;
          case 't': plain = '\t'; break;
          case 'u': {
            unsigned code = 0;
            if (!hex4(code)) return false;
            // A low surrogate is valid only right after a high one, where the branch below
            // consumes it.
            if (code >= 0xDC00 && code <= 0xDFFF) return false;
            if (code >= 0xD800 && code <= 0xDBFF) {
              unsigned low = 0;
              if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
              p_ += 2;
              if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
              // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            if (out) appendUtf8(*out, code);
            continue;
          }
          default: return false;
        }
        if (out) *out += plain;
        continue;
      }
      if (c < 0x80) {
        if (out) *out += static_cast<char>(c);
        ++p_;
        continue;
      }
      const std::size_t length = utf8Length();
      if (length == 0) return false;
      if (out) out->append(p_, length);
      p_ += length;
    }
    // The text ended before the closing quote.
    return false;
  }

  const char* p_;
  const char* end_;
};

const FlatValue* presentMember(const FlatRecord& record, std::string_view key) {
  // Searched from the back so that the last duplicate wins. A null there counts as absent even if
  // an earlier duplicate had a value.
  for (auto it = record.rbegin(); it != record.rend(); ++it) {
    if (it->first == key) return it->second.kind == Kind::null ? nullptr : &it->second;
  }
  return nullptr;
}

constexpr auto kInt64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

}  // namespace

std::optional<FlatDocument> readFlatJson(std::string_view text) {
  return FlatJsonScanner(text).document();
}

std::optional<FlatRecord> flatRecordOf(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  FlatRecord record;
  for (const auto& [key, value] : json.items()) {
    FlatValue v;
    // The unsigned test must come before the integer one, because is_number_integer is also true
    // for unsigned values.
    if (value.is_boolean()) v.kind = Kind::boolean;
    else if (value.is_number_unsigned()) v = {.kind = Kind::unsignedInteger, .unsignedInteger = value.get<std::uint64_t>()};
    else if (value.is_number_integer()) v = {.kind = Kind::integer, .integer = value.get<std::int64_t>()};
    else if (value.is_number_float()) v = {.kind = Kind::real, .real = value.get<double>()};
    else if (value.is_string()) v = {.kind = Kind::text, .text = value.get<std::string>()};
    else if (!value.is_null()) v.kind = Kind::nested;
    record.emplace_back(key, std::move(v));
  }
  return record;
}

// A missing or null key gives an empty result and a value of another kind sets wrongKind, so
// callers can tell the two apart.
KeyRead<std::string> readTextKey(const FlatRecord& record, std::string_view key) {
  const FlatValue* value = presentMember(record, key);
  if (!value) return {};
  if (value->kind != Kind::text) return {.wrongKind = true};
  return {.value = value->text};
}

KeyRead<std::int64_t> readIntegerKey(const FlatRecord& record, std::string_view key) {
  const FlatValue* value = presentMember(record, key);
  if (!value) return {};
  if (value->kind == Kind::integer) return {.value = value->integer};
  // An unsigned value above the signed range is a wrong kind here, not held at the limit as in
  // readTruncatedKey. Reals are refused too, even 3.0.
  if (value->kind == Kind::unsignedInteger && value->unsignedInteger <= kInt64Max) {
    return {.value = static_cast<std::int64_t>(value->unsignedInteger)};
  }
  return {.wrongKind = true};
}

// Integers beyond 2^53 may be rounded to the nearest double.
KeyRead<double> readNumberKey(const FlatRecord& record, std::string_view key) {
  const FlatValue* value = presentMember(record, key);
  if (!value) return {};
  switch (value->kind) {
    case Kind::integer: return {.value = static_cast<double>(value->integer)};
    case Kind::unsignedInteger: return {.value = static_cast<double>(value->unsignedInteger)};
    case Kind::real: return {.value = value->real};
    default: return {.wrongKind = true};
  }
}

KeyRead<std::int64_t> readTruncatedKey(const FlatRecord& record, std::string_view key) {
  const FlatValue* value = presentMember(record, key);
  if (!value) return {};
  if (value->kind == Kind::integer) return {.value = value->integer};
  if (value->kind == Kind::unsignedInteger) {
    return {.value = static_cast<std::int64_t>(std::min(value->unsignedInteger, kInt64Max))};
  }
  if (value->kind != Kind::real) return {.wrongKind = true};
  // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
  const double d = std::trunc(value->real);
  // 2^63 is exact as a double; a value at or past it is held to the range.
  constexpr double kLimit = 9223372036854775808.0;
  // Both ends are handled before the cast, since casting a double of 2^63 or more to a 64-bit
  // integer is undefined.
  if (d >= kLimit) return {.value = std::numeric_limits<std::int64_t>::max()};
  if (d <= -kLimit) return {.value = std::numeric_limits<std::int64_t>::min()};
  return {.value = static_cast<std::int64_t>(d)};
}

}  // namespace tellwick::calendar
