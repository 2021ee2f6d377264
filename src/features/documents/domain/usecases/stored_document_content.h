#pragma once

// Compiled with the document reader, which is its main user; the names keep
// the projects namespace that the compile and the binder know them by.

// The one reading of stored document content that every consumer shares
// (editor, compile, counts, search): which stored shape a text has, and the
// field reads of a stored node. A value of the wrong JSON kind counts as
// missing and is logged with the node's index and the key (never content),
// so every consumer opens the same document the same way.

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json/json.h"
#include "platform/result/result.h"

namespace tellwick::projects {

// Deeper JSON is refused before it is parsed.
inline constexpr int kMaxStoredJsonDepth = kMaxJsonDepth;

enum class StoredContentShape {
  empty,      // no content at all
  plainText,  // older rows: text that does not decode as JSON
  json,       // decoded JSON of any kind; callers look for the document shape
};

struct StoredContent {
  StoredContentShape shape = StoredContentShape::empty;
  Json json;  // the decoded value for the json shape, null otherwise
};

struct StoredContentError {
  QString message;
};

// Fails only for content that cannot be read in any stored shape: JSON nested
// deeper than kMaxStoredJsonDepth.
[[nodiscard]] Result<StoredContent, StoredContentError> decodeStoredContent(std::string_view text);

// True for a non-empty text that decodes as a JSON object holding both
// "version" and "nodes".
bool isDocumentJson(std::string_view text);
// The same for content decoded already.
bool isDocumentJson(const StoredContent& decoded);

// Reads of one node of a stored node list. Absent keys and JSON null are
// missing without a word; other kinds than the expected one are missing with
// a warning "<reader>: node <index>: "<key>" is not <kind>; read as missing".
class StoredNodeFields {
 public:
  // A negative index stands for the document object itself ("document: …").
  StoredNodeFields(const Json& node, std::int64_t index, const char* reader)
      : node_(node), index_(index), reader_(reader) {}

  const Json& node() const { return node_; }
  std::int64_t index() const { return index_; }

  // The member unless absent or null.
  const Json* present(std::string_view key) const;
  std::optional<QString> text(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;
  // JSON integers only: 2.0 and "2" are another kind.
  std::optional<std::int64_t> integer(std::string_view key) const;
  const Json* object(std::string_view key) const;
  const Json* array(std::string_view key) const;

  // The same reads on a value inside the node, named by `path` in warnings
  // ("text.spans[2].start").
  std::optional<QString> textIn(const Json& holder, std::string_view key, const QString& path) const;
  std::optional<std::int64_t> integerIn(const Json& holder, std::string_view key, const QString& path) const;
  const Json* objectIn(const Json& holder, std::string_view key, const QString& path) const;
  const Json* arrayIn(const Json& holder, std::string_view key, const QString& path) const;

  // For reads with rules of their own (a text that may be a string or an object).
  void warnWrongKind(const QString& path, const char* expected) const;

 private:
  const Json& node_;
  std::int64_t index_;
  const char* reader_;
};

}  // namespace tellwick::projects
