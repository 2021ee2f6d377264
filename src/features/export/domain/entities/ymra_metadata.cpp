/*
 * Reads a project's module settings from stored JSON into a plain struct and writes them back. The
 * helpers each read one key and throw as soon as a value has the wrong kind; fromJson catches that
 * and returns it as an error message, so the exception stays inside this code. A missing key and a
 * null count as the same thing, and both yield the default.
 */
#include "features/export/domain/entities/ymra_metadata.h"

#include "platform/json/json.h"

namespace tellwick::exporting {

namespace {

// Names the offending key and the kind that was expected, worded to complete the sentence "is not
// ..." in fromJson. The kind is a bare pointer, so it must be a string literal or something else
// that outlives the throw.
struct MetadataReadAbort {
  QString key;
  const char* kind;
};

// The pointer leads into the stored JSON, so it must not outlive it.
const Json* presentIn(const Json& stored, std::string_view key) {
  const Json* value = jsonFind(stored, key);
  return value && !value->is_null() ? value : nullptr;
}

std::optional<std::string> optionalText(const Json& stored, std::string_view key) {
  const Json* value = presentIn(stored, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw MetadataReadAbort{toQString(key), "text"};
  return value->get<std::string>();
}

// The fallback replaces an absent value, not an empty one: a stored "" for the type stays "" and
// does not become "adventure".
std::string textOr(const Json& stored, std::string_view key, const char* fallback) {
  return optionalText(stored, key).value_or(fallback);
}

// All or nothing: a single item that is no text, null included, rejects the whole list.
std::vector<std::string> texts(const Json& value, std::string_view key) {
  if (!value.is_array()) throw MetadataReadAbort{toQString(key), "a list of texts"};
  std::vector<std::string> out;
  for (const Json& item : value) {
    if (!item.is_string()) throw MetadataReadAbort{toQString(key), "a list of texts"};
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::vector<std::string> optionalTexts(const Json& stored, std::string_view key) {
  const Json* value = presentIn(stored, key);
  return value ? texts(*value, key) : std::vector<std::string>{};
}

// A missing bound counts as 1, so {"max": 4} reads as 1 to 4. A number written with a fraction,
// even 3.0, is refused. The error names the enclosing setting, since "min" alone would tell the
// writer little.
std::int64_t wholeNumber(const Json& holder, std::string_view key) {
  const Json* value = presentIn(holder, key);
  if (!value) return 1;
  if (!value->is_number_integer()) throw MetadataReadAbort{QStringLiteral("estimatedSessions"), "whole numbers"};
  return value->get<std::int64_t>();
}

}  // namespace

Json SessionRange::toJson() const { return Json{{"min", min}, {"max", max}}; }

Result<YmraMetadata, YmraMetadataError> YmraMetadata::fromJson(const Json& stored) {
  if (!stored.is_object()) return fail(YmraMetadataError{QStringLiteral("The module settings are not an object.")});
  try {
    YmraMetadata m;
    m.moduleId = optionalText(stored, "moduleId");
    m.type = textOr(stored, "type", "adventure");
    m.structure = optionalText(stored, "structure");
    if (const Json* sessions = presentIn(stored, "estimatedSessions")) {
      if (!sessions->is_object()) throw MetadataReadAbort{QStringLiteral("estimatedSessions"), "whole numbers"};
      m.estimatedSessions = SessionRange{wholeNumber(*sessions, "min"), wholeNumber(*sessions, "max")};
    }
    m.themes = optionalTexts(stored, "themes");
    m.environments = optionalTexts(stored, "environments");
    m.contentRating = textOr(stored, "contentRating", "standard");
    m.setting = optionalText(stored, "setting");
    m.minAppVersion = textOr(stored, "minAppVersion", "1.0.0");
    m.subtitle = textOr(stored, "subtitle", "");
    m.language = textOr(stored, "language", "en");
    m.license = textOr(stored, "license", "");
    // Looked up without presentIn because the kind decides here: an "authors" that is no list does
    // not fail but gives way to "author". An empty list still counts as a list, so it wins over a
    // name under "author".
    const Json* authors = jsonFind(stored, "authors");
    const Json* author = jsonFind(stored, "author");
    if (authors && authors->is_array()) {
      m.authors = texts(*authors, "authors");
    } else if (author && author->is_string()) {
      m.authors = {author->get<std::string>()};
    }
    return m;
  } catch (const MetadataReadAbort& abort) {
    // For themes stored as a number, the message reads: The module setting "themes" is not a list
    // of texts.
    return fail(YmraMetadataError{
        QStringLiteral("The module setting \"%1\" is not %2.").arg(abort.key, QLatin1String(abort.kind))});
  }
}

// Unset optionals are left out, so they read back as unset; the other fields are written even when
// empty. Defaults filled in by fromJson therefore become explicit values in the output.
Json YmraMetadata::toJson() const {
  Json out = Json::object();
  if (moduleId) out["moduleId"] = *moduleId;
  out["type"] = type;
  if (structure) out["structure"] = *structure;
  if (estimatedSessions) out["estimatedSessions"] = estimatedSessions->toJson();
  out["themes"] = themes;
  out["environments"] = environments;
  out["contentRating"] = contentRating;
  if (setting) out["setting"] = *setting;
  out["minAppVersion"] = minAppVersion;
  out["subtitle"] = subtitle;
  out["language"] = language;
  out["license"] = license;
  out["authors"] = authors;
  return out;
}

}  // namespace tellwick::exporting
