/*
 * Turns JSON values into display text and reads numbers from values and texts. The text forms
 * recurse through lists and objects and hand numbers to jsonNumberText. On the integer side both
 * text readers strip the sign, the lenient one also blanks and "0x", and pass the bare digits to
 * accumulateDigits, which alone guards against overflow. The readers answer none on bad input and
 * never a clamped or partial number.
 */
#include "platform/json/json_values.h"

#include <QStringList>
#include <cmath>
#include <limits>

#include "platform/json/json.h"

namespace tellwick {

namespace {

constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63, exact in a double

// Expects the sign and any prefix already removed; no digits at all gives none. "42" goes 0, -4,
// -42 and is negated at the end.
std::optional<std::int64_t> accumulateDigits(QStringView digits, int base, bool negative) {
  if (digits.isEmpty()) return std::nullopt;
  // Accumulated as a negative number so that the smallest value fits too.
  std::int64_t value = 0;
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  for (const QChar ch : digits) {
    const char16_t c = ch.unicode();
    int digit = -1;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    if (digit < 0) return std::nullopt;
    // Checks that the next step stays in range before taking it, as signed overflow is undefined.
    // Division rounds toward zero, which makes the bound exact: in base 10, -922337203685477580
    // may still take the digit 8 but not 9.
    if (value < (lowest + digit) / base) return std::nullopt;
    value = value * base - digit;
  }
  if (negative) return value;
  // The smallest value has no positive counterpart, so 9223372036854775808 is refused while the
  // same digits with a minus are accepted.
  if (value == lowest) return std::nullopt;
  return -value;
}

}  // namespace

QString jsonNumberText(const Json& value) {
  // Tested first because is_number_integer is true for unsigned values as well, and one above 2^63
  // - 1 would come out negative.
  if (value.is_number_unsigned()) return QString::number(value.get<std::uint64_t>());
  if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
  // The dumper writes the shortest text that reads back, with ".0" on whole numbers.
  if (value.is_number_float()) return toQString(dumpJson(value));
  return {};
}

QString jsonTextForm(const Json& value, const QString& nullText) {
  switch (value.type()) {
    case Json::value_t::null:
      return nullText;
    case Json::value_t::string:
      return toQString(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
      return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::array: {
      QStringList parts;
      // `nullText` applies to the outermost value only; nulls inside always show as "null". Inner
      // texts get no quotes, so [null, "a"] becomes "[null, a]", which is not JSON.
      for (const Json& item : value) parts << jsonTextForm(item, QStringLiteral("null"));
      return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Json::value_t::object: {
      QStringList parts;
      for (auto it = value.begin(); it != value.end(); ++it)
        parts << toQString(it.key()) + QStringLiteral(": ") + jsonTextForm(*it, QStringLiteral("null"));
      return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    default:
      return jsonNumberText(value);
  }
}

QString jsonTextForm(const Json* value, const QString& nullText) {
  return value ? jsonTextForm(*value, nullText) : nullText;
}

QString jsonFieldText(const Json& value, const QString& nullText) {
  // Here the list [null, "a"] keeps its quotes, as [null,"a"], while a plain text still comes out
  // without any.
  if (value.is_array() || value.is_object()) return toQString(dumpJson(value));
  return jsonTextForm(value, nullText);
}

std::optional<std::int64_t> jsonAsInt(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto u = value->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_float()) {
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. NaN and infinities pass through trunc
    // unchanged and are caught by the next test.
    const double d = std::trunc(value->get<double>());
    // 2^63 itself is out of range; the cast is done only inside it.
    if (!std::isfinite(d) || d < -kInt64Limit || d >= kInt64Limit) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  // Stricter than for a number: the text "2.5" gives none, as a point is no digit, though the
  // number 2.5 gives 2.
  if (value->is_string()) return readLenientIntText(toQString(value->get_ref<const std::string&>()));
  return std::nullopt;
}

std::optional<std::int64_t> readIntText(QStringView text) {
  qsizetype i = 0;
  bool negative = false;
  // Only one sign is taken. A lone "-" leaves no digits and "+-5" leaves a non-digit, so
  // accumulateDigits refuses both.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  return accumulateDigits(text.mid(i), 10, negative);
}

std::optional<std::int64_t> readLenientIntText(QStringView text) {
  const QStringView t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  int base = 10;
  // The sign comes before the prefix: "-0x10" is -16. A plain leading zero does not change the
  // base, so "010" is 10, and "0x" alone leaves no digits and gives none.
  if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  return accumulateDigits(t.mid(i), base, negative);
}

std::optional<double> readDecimalText(QStringView text) {
  // Checked by hand first: strtod would take "inf", "nan", hexadecimal and
  // leading blanks, and the locale's decimal comma where one is set.
  qsizetype i = 0;
  const qsizetype n = text.size();
  // Returns the index after the run of digits, or `at` itself when there is none, which is how the
  // callers detect a missing part.
  const auto digitsFrom = [&](qsizetype at) {
    qsizetype end = at;
    while (end < n && text[end] >= u'0' && text[end] <= u'9') ++end;
    return end;
  };
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  const qsizetype intEnd = digitsFrom(i);
  bool anyDigit = intEnd > i;
  i = intEnd;
  if (i < n && text[i] == u'.') {
    const qsizetype fracEnd = digitsFrom(i + 1);
    anyDigit = anyDigit || fracEnd > i + 1;
    i = fracEnd;
  }
  // Digits on one side of the point are enough: "5." and ".5" pass this test, "." does not.
  if (!anyDigit) return std::nullopt;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    qsizetype e = i + 1;
    if (e < n && (text[e] == u'+' || text[e] == u'-')) ++e;
    const qsizetype expEnd = digitsFrom(e);
    // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
    if (expEnd == e) return std::nullopt;
    i = expEnd;
  }
  // Anything left over, as in "1.5kg", refuses the whole text.
  if (i != n) return std::nullopt;
  bool ok = false;
  // QString::toDouble reads in the C locale whatever the process locale is.
  const double d = text.toString().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace tellwick
