/*
 * Reads named values out of a tool call's JSON object and tests them before a handler sees them.
 * Lookups go through find, which treats null as absent; given is the exception. Text readers build
 * on text, which throws on a wrong kind, and then on checked, which applies the size limit of the
 * text's kind. So a wrong kind leaves as an exception, while a missing, oversized or out-of-range
 * value comes back as a failed result that the caller must test.
 */
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"

#include <QString>
#include <cmath>

namespace tellwick::ai {

namespace {

// Static because AiToolArguments keeps a reference to it, which a temporary object could not
// satisfy.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

std::size_t characters(const std::string& text) {
  // UTF-16 units, as the editor and the prompts count.
  return static_cast<std::size_t>(QString::fromStdString(text).size());
}

std::string kindName(const Json& value) {
  if (value.is_string()) return "a text";
  if (value.is_boolean()) return "a flag";
  if (value.is_number()) return "a number";
  if (value.is_array()) return "a list";
  if (value.is_object()) return "an object";
  return "null";
}

// Never returns, so callers may use the value as the right kind on the next line. A text "5" given
// for limit reads: limit must be a number, not a text "5".
[[noreturn]] void wrongKind(const char* key, const char* expected, const Json& value) {
  throw AiToolArgumentError(std::string(key) + " must be " + expected + ", not " + kindName(value) + " " +
                            quotedValue(value.dump()));
}

}  // namespace

std::size_t textLimit(AiTextKind kind) {
  switch (kind) {
    case AiTextKind::id:
      return kToolIdLimit;
    case AiTextKind::name:
      return kToolNameLimit;
    case AiTextKind::query:
      return kToolQueryLimit;
    case AiTextKind::text:
      return kToolTextLimit;
    case AiTextKind::content:
      return kToolContentLimit;
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return kToolNameLimit;
}

std::string quotedValue(const std::string& text) {
  const QString whole = QString::fromStdString(text);
  // Exactly 100 units pass unchanged; 101 become the first 100 plus "...", so the result can reach
  // 103.
  if (static_cast<std::size_t>(whole.size()) <= kToolQuotedValueLimit) return text;
  return whole.left(static_cast<qsizetype>(kToolQuotedValueLimit)).toStdString() + "...";
}

// Holds a reference, not a copy, so the caller's JSON must outlive this reader. Arguments that are
// not an object read as if no key were given.
AiToolArguments::AiToolArguments(const Json& arguments)
    : arguments_(arguments.is_object() ? arguments : emptyObject()) {}

// The pointer leads into the caller's JSON and is valid only while that stays unchanged.
const Json* AiToolArguments::find(const char* key) const {
  auto found = arguments_.find(key);
  if (found == arguments_.end() || found->is_null()) return nullptr;
  return &*found;
}

bool AiToolArguments::has(const char* key) const { return find(key) != nullptr; }

// Differs from has for an explicit null: with {"color": null} given is true and has is false, so a
// handler can tell a null from an omitted key.
bool AiToolArguments::given(const char* key) const { return arguments_.contains(key); }

void AiToolArguments::testTexts(std::initializer_list<const char*> keys) const {
  // The text is dropped; the call matters for its throw on a wrong kind.
  for (const char* key : keys) (void)text(key);
}

std::optional<std::string> AiToolArguments::text(const char* key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) wrongKind(key, "a text", *value);
  return value->get<std::string>();
}

// UTF-8 never takes fewer bytes than UTF-16 takes units, so a byte count within the limit settles
// it without conversion. A name of 150 "é" is 300 bytes, over 255, but counts as 150 characters
// and passes.
Result<std::string, std::string> AiToolArguments::checked(const char* key, std::string value, AiTextKind kind) const {
  const std::size_t limit = textLimit(kind);
  // Bytes bound characters from above: only long texts are counted.
  if (value.size() > limit && characters(value) > limit) {
    return fail("Invalid " + std::string(key) + ": longer than " + std::to_string(limit) + " characters");
  }
  return value;
}

Result<std::string, std::string> AiToolArguments::required(const char* key, AiTextKind kind,
                                                           const char* reportedKey) const {
  std::optional<std::string> value = text(key);
  // The kind is tested before this, so a number throws and is not reported as missing. reportedKey
  // changes only this message; a length failure still names key.
  if (!value || value->empty()) return fail("Missing required parameter: " + std::string(reportedKey ? reportedKey : key));
  return checked(key, std::move(*value), kind);
}

Result<std::optional<std::string>, std::string> AiToolArguments::optional(const char* key, AiTextKind kind) const {
  std::optional<std::string> value = text(key);
  // The outer Result tells success from failure and the inner optional tells whether a value was
  // given, so an absent key is a success holding none.
  if (!value) return std::optional<std::string>();
  auto ok = checked(key, std::move(*value), kind);
  if (!ok) return fail(ok.error());
  return std::optional<std::string>(std::move(ok).value());
}

Result<std::optional<std::string>, std::string> AiToolArguments::replacement(const char* key, AiTextKind kind) const {
  auto value = optional(key, kind);
  // The three tests run in order: a failure or an absent value falls through and is returned as it
  // is. Only a text of length zero is refused; a single space passes.
  if (value && value.value() && value.value()->empty()) return fail("Invalid " + std::string(key) + ": must not be empty");
  return value;
}

Result<std::string, std::string> AiToolArguments::present(const char* key, AiTextKind kind) const {
  std::optional<std::string> value = text(key);
  if (!value) return fail("Missing required parameter: " + std::string(key));
  return checked(key, std::move(*value), kind);
}

std::optional<bool> AiToolArguments::flag(const char* key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  // There is no conversion: 1 and "true" both throw.
  if (!value->is_boolean()) wrongKind(key, "true or false", *value);
  return value->get<bool>();
}

Result<std::optional<std::int64_t>, std::string> AiToolArguments::integer(const char* key, std::int64_t min,
                                                                          std::int64_t max) const {
  const Json* value = find(key);
  if (!value) return std::optional<std::int64_t>();
  if (!value->is_number()) wrongKind(key, "a number", *value);
  const std::string range = "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  if (value->is_number_integer()) {
    // Tested while still unsigned, because a value above the signed range would wrap:
    // 18446744073709551615 would read as -1 and could pass a range that allows negatives.
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
      return fail("Invalid " + std::string(key) + ": " + range);
    }
    const std::int64_t n = value->get<std::int64_t>();
    if (n < min || n > max) return fail("Invalid " + std::string(key) + ": " + range);
    return std::optional<std::int64_t>(n);
  }
  const double d = value->get<double>();
  if (!std::isfinite(d)) return fail("Invalid " + std::string(key) + ": not a finite number");
  // The cut comes before the range test: for 0 to 3, both 3.9 and -0.5 pass, as 3 and 0, while 4.0
  // fails. Testing the range before the cast also keeps numbers too large for the integer type
  // away from it.
  const double cut = std::trunc(d);
  if (cut < static_cast<double>(min) || cut > static_cast<double>(max)) {
    return fail("Invalid " + std::string(key) + ": " + range);
  }
  return std::optional<std::int64_t>(static_cast<std::int64_t>(cut));
}

Result<std::vector<std::string>, std::string> AiToolArguments::idList(const char* key,
                                                                      const std::string& missingText) const {
  const Json* value = find(key);
  // Unlike the other readers, a wrong kind does not throw here: a single text in place of a list
  // gets missingText, just as an absent or empty list does.
  if (!value || !value->is_array() || value->empty()) return fail(missingText);
  if (value->size() > kToolListLimit) {
    return fail("Invalid " + std::string(key) + ": more than " + std::to_string(kToolListLimit) + " elements");
  }
  std::vector<std::string> ids;
  ids.reserve(value->size());
  for (const Json& element : *value) {
    // Texts are taken directly because dump would put quotes around them; so "7" and 7 both give
    // the id 7.
    std::string id = element.is_string() ? element.get<std::string>() : element.dump();
    auto ok = checked(key, std::move(id), AiTextKind::id);
    // One oversized element fails the whole list. Order, duplicates and empty texts are kept as
    // given.
    if (!ok) return fail(ok.error());
    ids.push_back(std::move(ok).value());
  }
  return ids;
}

}  // namespace tellwick::ai
