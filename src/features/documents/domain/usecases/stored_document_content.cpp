/*
 * Sorts a stored text into its shape and reads typed members out of decoded nodes.
 * decodeStoredContent comes first, and isDocumentJson then judges its result. The typed reads of
 * StoredNodeFields share one path: look the member up, treat absent and null alike, warn about a
 * wrong kind, and return nothing rather than fail. The fields object keeps a reference to its
 * node, so the caller must keep that node alive.
 */
#include "features/documents/domain/usecases/stored_document_content.h"

#include "platform/json/json.h"
#include "platform/log/debug_log.h"


namespace tellwick::projects {

namespace {

// Folds a JSON null into the absent case, so the readers built on it need no null check of their
// own.
const Json* storedContentMember(const Json& holder, std::string_view key) {
  const Json* v = jsonFind(holder, key);
  return v && !v->is_null() ? v : nullptr;
}

}  // namespace

Result<StoredContent, StoredContentError> decodeStoredContent(std::string_view text) {
  if (text.empty()) return StoredContent{};
  // Plain text rarely opens with a bracket; skipping the scan keeps prose cheap.
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks has no first character to look at, hence the npos check. It goes on
  // to the parser and ends as plain text, not as empty.
  const bool bracketed = first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
  if (bracketed && jsonNestsDeeperThan(text, kMaxStoredJsonDepth)) {
    return fail(StoredContentError{
        QStringLiteral("the content nests deeper than %1 levels and cannot be read").arg(kMaxStoredJsonDepth)});
  }
  auto parsed = parseJson(text);
  if (!parsed) return StoredContent{StoredContentShape::plainText, Json()};
  // A text of just 42 parses too and gets the json shape, so a caller that needs a document still
  // has to ask isDocumentJson.
  return StoredContent{StoredContentShape::json, std::move(parsed).value()};
}

bool isDocumentJson(std::string_view text) {
  auto decoded = decodeStoredContent(text);
  // Content refused for its depth gives false here, and the reason is dropped.
  return decoded && isDocumentJson(*decoded);
}

bool isDocumentJson(const StoredContent& decoded) {
  if (decoded.shape != StoredContentShape::json) return false;
  const Json& json = decoded.json;
  return json.is_object() && json.contains("version") && json.contains("nodes");
}

const Json* StoredNodeFields::present(std::string_view key) const { return storedContentMember(node_, key); }

void StoredNodeFields::warnWrongKind(const QString& path, const char* expected) const {
  const QString where = index_ < 0 ? QStringLiteral("document") : QStringLiteral("node %1").arg(index_);
  logDebug(QString::fromLatin1(reader_),
           QStringLiteral("%1: \"%2\" is not %3; read as missing").arg(where, path, QLatin1String(expected)));
}

std::optional<QString> StoredNodeFields::textIn(const Json& holder, std::string_view key, const QString& path) const {
  const Json* v = storedContentMember(holder, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    warnWrongKind(path, "a text");
    return std::nullopt;
  }
  return toQString(v->get_ref<const std::string&>());
}

std::optional<std::int64_t> StoredNodeFields::integerIn(const Json& holder, std::string_view key,
                                                        const QString& path) const {
  const Json* v = storedContentMember(holder, key);
  if (!v) return std::nullopt;
  // Large positive numbers are held as unsigned. 9223372036854775808 is one above INT64_MAX and
  // would turn negative in the signed read below, so it counts as the wrong kind.
  if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX)) {
    warnWrongKind(path, "a whole number");
    return std::nullopt;
  }
  return v->get<std::int64_t>();
}

const Json* StoredNodeFields::objectIn(const Json& holder, std::string_view key, const QString& path) const {
  const Json* v = storedContentMember(holder, key);
  if (!v) return nullptr;
  if (!v->is_object()) {
    warnWrongKind(path, "an object");
    return nullptr;
  }
  return v;
}

const Json* StoredNodeFields::arrayIn(const Json& holder, std::string_view key, const QString& path) const {
  const Json* v = storedContentMember(holder, key);
  if (!v) return nullptr;
  if (!v->is_array()) {
    warnWrongKind(path, "a list");
    return nullptr;
  }
  return v;
}

std::optional<QString> StoredNodeFields::text(std::string_view key) const { return textIn(node_, key, toQString(key)); }

std::optional<bool> StoredNodeFields::boolean(std::string_view key) const {
  const Json* v = present(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) {
    warnWrongKind(toQString(key), "true or false");
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<std::int64_t> StoredNodeFields::integer(std::string_view key) const {
  return integerIn(node_, key, toQString(key));
}

const Json* StoredNodeFields::object(std::string_view key) const { return objectIn(node_, key, toQString(key)); }

const Json* StoredNodeFields::array(std::string_view key) const { return arrayIn(node_, key, toQString(key)); }

}  // namespace tellwick::projects
