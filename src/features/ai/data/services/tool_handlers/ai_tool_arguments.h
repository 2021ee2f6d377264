#pragma once

// Reading a tool call's arguments. The model writes them, and text it reads
// can steer it, so each value is tested for its kind and its size before a
// handler uses it. A value of the wrong JSON kind throws AiToolArgumentError
// (the executor answers "Error executing <tool>: <message>"); a missing,
// oversized or out-of-range one gives the tool's failure text. Nothing is
// ever cut to fit: a value over its limit is refused.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/result/result.h"

namespace tellwick::ai {

// The one table of limits, in characters (UTF-16 units) or elements.
inline constexpr std::size_t kToolIdLimit = 200;
inline constexpr std::size_t kToolNameLimit = 255;       // titles, names, labels, captions, short queries
inline constexpr std::size_t kToolQueryLimit = 1000;     // search queries, anchor texts
inline constexpr std::size_t kToolTextLimit = 100000;    // synopses, descriptions, notes, bodies
inline constexpr std::size_t kToolContentLimit = 5000000;  // a document's Markdown
inline constexpr std::size_t kToolListLimit = 1000;
inline constexpr std::int64_t kToolSortOrderMax = 1000000;
// A quoted value in an error text shows at most this much of it.
inline constexpr std::size_t kToolQuotedValueLimit = 100;

enum class AiTextKind { id, name, query, text, content };

std::size_t textLimit(AiTextKind kind);

class AiToolArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// At most kToolQuotedValueLimit characters of a value, for error texts.
std::string quotedValue(const std::string& text);

class AiToolArguments {
 public:
  explicit AiToolArguments(const Json& arguments);

  // Present and not null.
  bool has(const char* key) const;
  // Present at all, null included.
  bool given(const char* key) const;
  // The kind of each text argument, tested (a wrong one throws) before any is required.
  void testTexts(std::initializer_list<const char*> keys) const;
  // The text, none when absent or null; another kind throws.
  std::optional<std::string> text(const char* key) const;
  // Absent or empty: "Missing required parameter: <key>" (under `reportedKey` when given).
  Result<std::string, std::string> required(const char* key, AiTextKind kind, const char* reportedKey = nullptr) const;
  // None when absent or null; an empty text is a value.
  Result<std::optional<std::string>, std::string> optional(const char* key, AiTextKind kind) const;
  // An update's new name or title: none when absent or null; an empty one
  // gives "Invalid <key>: must not be empty".
  Result<std::optional<std::string>, std::string> replacement(const char* key, AiTextKind kind) const;
  // Absent or null: "Missing required parameter: <key>"; an empty text passes.
  Result<std::string, std::string> present(const char* key, AiTextKind kind) const;
  // True, false, or none; another kind throws.
  std::optional<bool> flag(const char* key) const;
  // A finite number cut towards zero and inside [min, max], or none; another
  // kind throws, anything else gives "Invalid <key>: <reason>".
  Result<std::optional<std::int64_t>, std::string> integer(const char* key, std::int64_t min, std::int64_t max) const;
  // A non-empty list of at most kToolListLimit elements, each as text (a
  // number as its JSON, null as "null"), each an id within its limit.
  Result<std::vector<std::string>, std::string> idList(const char* key, const std::string& missingText) const;

 private:
  const Json* find(const char* key) const;
  Result<std::string, std::string> checked(const char* key, std::string value, AiTextKind kind) const;

  const Json& arguments_;
};

}  // namespace tellwick::ai
