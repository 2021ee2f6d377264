/*
 * Wraps the JSON library so that bad input comes back as an error value or a fallback instead of
 * an exception. The parse overloads all lead to the one taking a string view, which measures the
 * nesting before the recursive parser runs and then turns the library's exceptions into
 * JsonParseError. The typed reads all look members up through jsonFind, so a missing key and an
 * `obj` of another type take the same fallback path.
 */
#include "platform/json/json.h"

#include <QByteArray>
#include <cmath>
#include <cstring>
#include <limits>

namespace tellwick {

// Only counts brackets and does not check that they pair up; malformed text is left to the parser.
// "[[1]]" reaches depth 2, so it is too deep for a maxDepth of 1 but not of 2.
bool jsonNestsDeeperThan(std::string_view text, int maxDepth) {
  int depth = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (c == '"') {
      // A document is mostly the insides of strings: skip to their ends at
      // once. A quote after an odd run of backslashes is inside the string.
      const std::size_t open = i;
      for (;;) {
        const void* quote = std::memchr(text.data() + i + 1, '"', size - i - 1);
        // An unclosed string swallows the rest of the text, so no further bracket counts. The
        // parser will report the error.
        if (!quote) return false;
        i = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
        std::size_t backslashes = 0;
        while (i - backslashes > open + 1 && text[i - backslashes - 1] == '\\') ++backslashes;
        // Backslashes pair up as escapes of each other: after two the quote closes the string,
        // after one or three it is escaped and the search goes on.
        if (backslashes % 2 == 0) break;
      }
    } else if (c == '{' || c == '[') {
      if (++depth > maxDepth) return true;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return false;
}

Result<Json, JsonParseError> parseJson(std::string_view text) {
  // The library recurses once per level: a hostile text could exhaust the stack.
  if (jsonNestsDeeperThan(text, kMaxJsonDepth)) {
    return fail(JsonParseError{QStringLiteral("JSON nests deeper than %1 levels").arg(kMaxJsonDepth), 0});
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    // The parser's kind, line, column and offset; its "last read" excerpt of
    // the input goes, so an error text never quotes what it read.
    std::string_view what(e.what());
    if (const auto excerpt = what.find("; last read: "); excerpt != std::string_view::npos) what = what.substr(0, excerpt);
    return fail(JsonParseError{QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size())), e.byte});
  } catch (const Json::exception& e) {
    // Errors that carry no position, such as a number too large for a double, report offset 0.
    return fail(JsonParseError{QString::fromUtf8(e.what()), 0});
  }
}

Result<Json, JsonParseError> parseJson(const QByteArray& utf8) {
  return parseJson(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// An error's byteOffset counts bytes of the UTF-8 form, not characters of the QString: an "é"
// before the error counts as two.
Result<Json, JsonParseError> parseJson(const QString& text) { return parseJson(text.toUtf8()); }

std::string dumpJson(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

QString dumpJsonString(const Json& value, int indent) { return toQString(dumpJson(value, indent)); }

const Json* jsonFind(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  // Points into `obj`, so it holds only while `obj` lives and is not changed. Adding a key can
  // move the members, which this ordered type keeps in a vector.
  return it == obj.end() ? nullptr : &*it;
}

QString jsonString(const Json& obj, std::string_view key, const QString& fallback) {
  const Json* v = jsonFind(obj, key);
  if (!v || !v->is_string()) return fallback;
  return toQString(v->get_ref<const std::string&>());
}

std::int64_t jsonInt(const Json& obj, std::string_view key, std::int64_t fallback) {
  const Json* v = jsonFind(obj, key);
  if (!v) return fallback;
  // The library counts unsigned values as integers too, so they are excluded here and get their
  // own range check below.
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? static_cast<std::int64_t>(u)
               : fallback;
  }
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // 2^63 is exactly representable; anything at or past it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // 2.0 reads as 2, while 2.5 gives the fallback. The range is checked before the cast, because
    // casting a double that does not fit is undefined.
    if (std::isfinite(d) && std::trunc(d) == d && d >= -limit && d < limit) {
      return static_cast<std::int64_t>(d);
    }
  }
  return fallback;
}

double jsonDouble(const Json& obj, std::string_view key, double fallback) {
  const Json* v = jsonFind(obj, key);
  return v && v->is_number() ? v->get<double>() : fallback;
}

bool jsonBool(const Json& obj, std::string_view key, bool fallback) {
  const Json* v = jsonFind(obj, key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

const Json& jsonObject(const Json& obj, std::string_view key) {
  // Static because a reference is returned: a local empty object would be gone before the caller
  // could read it.
  static const Json empty = Json::object();
  const Json* v = jsonFind(obj, key);
  return v && v->is_object() ? *v : empty;
}

const Json& jsonArray(const Json& obj, std::string_view key) {
  static const Json empty = Json::array();
  const Json* v = jsonFind(obj, key);
  return v && v->is_array() ? *v : empty;
}

QStringList jsonStringList(const Json& obj, std::string_view key) {
  QStringList out;
  for (const Json& item : jsonArray(obj, key)) {
    if (item.is_string()) out.append(toQString(item.get_ref<const std::string&>()));
  }
  return out;
}

Json toJsonArray(const QStringList& list) {
  Json out = Json::array();
  for (const QString& item : list) out.push_back(item.toStdString());
  return out;
}

}  // namespace tellwick
