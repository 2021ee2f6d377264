#pragma once

// JSON helpers: parsing that reports instead of throwing, dumping that never
// throws, and typed reads that fall back to a default on a missing key or a
// value of another type (and on an `obj` that is not an object).

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

class QByteArray;

namespace tellwick {

struct JsonParseError {
  QString message;
  std::size_t byteOffset = 0;  // where the parser stopped
};

// Deeper nesting is refused by every parse, never recursed into.
inline constexpr int kMaxJsonDepth = 256;

// True when brackets nest deeper than maxDepth outside strings.
bool jsonNestsDeeperThan(std::string_view text, int maxDepth);

[[nodiscard]] Result<Json, JsonParseError> parseJson(std::string_view text);
[[nodiscard]] Result<Json, JsonParseError> parseJson(const QByteArray& utf8);
[[nodiscard]] Result<Json, JsonParseError> parseJson(const QString& text);

// Compact with indent < 0. Invalid UTF-8 in strings becomes U+FFFD instead of throwing.
std::string dumpJson(const Json& value, int indent = -1);
QString dumpJsonString(const Json& value, int indent = -1);

QString jsonString(const Json& obj, std::string_view key, const QString& fallback = {});
// Integers, and floats that hold a whole number in range (2.0 reads as 2).
std::int64_t jsonInt(const Json& obj, std::string_view key, std::int64_t fallback = 0);
// Any number.
double jsonDouble(const Json& obj, std::string_view key, double fallback = 0.0);
bool jsonBool(const Json& obj, std::string_view key, bool fallback = false);
// The member itself, or a shared empty object / array.
const Json& jsonObject(const Json& obj, std::string_view key);
const Json& jsonArray(const Json& obj, std::string_view key);
// The string elements of an array member, skipping elements of other types.
QStringList jsonStringList(const Json& obj, std::string_view key);

// The member when present (any type), else nullptr.
const Json* jsonFind(const Json& obj, std::string_view key);

Json toJsonArray(const QStringList& list);

// QString::fromUtf8 drops a leading byte-order mark; a stored text keeps it,
// since the spans beside the text count it.
inline QString toQString(std::string_view utf8) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (utf8.substr(0, kMark.size()) != kMark) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  }
  QString marks;
  while (utf8.substr(0, kMark.size()) == kMark) {
    marks += QChar(0xFEFF);
    utf8.remove_prefix(kMark.size());
  }
  return marks + QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string toStdString(const QString& text) { return text.toStdString(); }

}  // namespace tellwick
