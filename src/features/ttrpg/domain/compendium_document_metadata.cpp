/*
 * Turns the text of a row's metadata column into a CompendiumDocumentMetadata, and such a value
 * back into the JSON object to store. Reading takes two steps: parseCompendiumMetadataJson decodes
 * the text to an object, then tryParse picks the entry's keys out of it; compendiumMetadataOf
 * chains both. The first step accepts objects of other writers too, so only the second tells an
 * entry from another row. Writing goes through toMetadata, which needs the stored object passed in
 * to keep the keys it doesn't know.
 */
#include "features/ttrpg/domain/compendium_document_metadata.h"

#include "platform/json/json_values.h"
#include "platform/log/debug_log.h"

namespace tellwick::ttrpg {

namespace {

constexpr const char* kMetadataLogTag = "[CompendiumNav] _parseMetadataJson: ";

// An absent key arrives here as a null pointer and reads the same as a list or an object: as an
// empty text.
QString metadataEntityIdText(const Json* value) {
  if (!value) return {};
  if (value->is_string() || value->is_number() || value->is_boolean()) return jsonTextForm(*value);
  return {};
}

const char* metadataTypeName(const Json& value) { return value.type_name(); }

// `Metadata` is `const Json` or `Json`: from the latter the field map is moved.
template <class Metadata>
std::optional<CompendiumDocumentMetadata> parseMetadataObject(Metadata* metadata) {
  if (!metadata || !metadata->is_object()) return std::nullopt;
  const Json* kind = jsonFind(*metadata, "ymraEntityType");
  if (!kind || !kind->is_string()) return std::nullopt;
  const auto type = compendiumTypeFromString(std::string_view(kind->get_ref<const std::string&>()));
  if (!type) return std::nullopt;
  CompendiumDocumentMetadata out{*type};
  out.ymraEntityId = metadataEntityIdText(jsonFind(*metadata, "ymraEntityId"));
  // A JSON null counts as no module. A list or object is not null, so it yields a module id that
  // is present but empty, and toMetadata then writes "".
  if (const Json* module = jsonFind(*metadata, "ymraModuleId"); module && !module->is_null()) {
    out.ymraModuleId = metadataEntityIdText(module);
  }
  if (const Json* revision = jsonFind(*metadata, "ymraRevision"); revision && revision->is_number()) {
    out.ymraRevision = jsonAsInt(revision).value_or(1);
  }
  // Comes last because the moving form leaves a moved-from value under "customFields" in the
  // source, which must not be read for its fields afterwards.
  if (auto it = metadata->find("customFields"); it != metadata->end() && it->is_object()) {
    if constexpr (std::is_const_v<Metadata>) out.customFields = *it;
    else out.customFields = std::move(*it);
  }
  return out;
}

}  // namespace

std::optional<CompendiumDocumentMetadata> CompendiumDocumentMetadata::tryParse(const std::optional<Json>& metadata) {
  return parseMetadataObject(metadata ? &*metadata : nullptr);
}

// The named parameter is a non-const lvalue, so the pointer deduces Metadata as Json and takes the
// moving branch; the overload above deduces const Json and copies.
std::optional<CompendiumDocumentMetadata> CompendiumDocumentMetadata::tryParse(std::optional<Json>&& metadata) {
  return parseMetadataObject(metadata ? &*metadata : nullptr);
}

Json CompendiumDocumentMetadata::toMetadata(const std::optional<Json>& existing) const {
  Json out = existing && existing->is_object() ? *existing : Json::object();
  out["ymraEntityType"] = std::string(compendiumTypeEntityType(ymraEntityType));
  out["ymraEntityId"] = toStdString(ymraEntityId);
  if (ymraModuleId) out["ymraModuleId"] = toStdString(*ymraModuleId);
  out["ymraRevision"] = ymraRevision;
  out["ymraSource"] = kCompendiumSource;
  // The field map replaces the stored one whole, with no merge: a field that is missing here is
  // gone from the result, unlike the unknown keys at the top level.
  out["customFields"] = customFields.is_object() ? customFields : Json::object();
  return out;
}

// Everything but the fields is carried over, the revision included. A value that is no object
// becomes an empty map, so customFields stays an object.
CompendiumDocumentMetadata CompendiumDocumentMetadata::copyWith(Json newCustomFields) const {
  CompendiumDocumentMetadata out = *this;
  out.customFields = newCustomFields.is_object() ? std::move(newCustomFields) : Json::object();
  return out;
}

std::optional<Json> parseCompendiumMetadataJson(const std::optional<std::string>& text, MetadataDecodeLog log) {
  // Only the exact text "{}" ends here. "{ }" is decoded and comes back as an empty object, which
  // tryParse then refuses for want of a kind.
  if (!text || text->empty() || *text == "{}") return std::nullopt;
  const bool report = log == MetadataDecodeLog::report;
  // The column's text stays out of the log: its length stands for the preview
  // (counted only for a line that is written).
  const auto length = [&] { return static_cast<qint64>(QString::fromStdString(*text).size()); };
  // The offset counts bytes while len counts UTF-16 units, so they differ outside ASCII. When the
  // inner string fails, the offset lies in that inner text but len is still the whole column's.
  const auto decodeError = [&](const JsonParseError& error) {
    if (report) {
      logDebug(QString::fromLatin1(kMetadataLogTag) +
               QStringLiteral("decode error=at byte %1, len=%2").arg(error.byteOffset).arg(length()));
    }
  };
  auto decoded = parseJson(std::string_view(*text));
  if (!decoded) {
    decodeError(decoded.error());
    return std::nullopt;
  }
  Json value = std::move(decoded).value();
  if (value.is_string()) {
    const std::string& inner = value.get_ref<const std::string&>();
    if (report) {
      logDebug(QString::fromLatin1(kMetadataLogTag) +
               QStringLiteral("double-encoded, decoding inner string (len=%1)").arg(QString::fromStdString(inner).size()));
    }
    auto again = parseJson(std::string_view(inner));
    if (!again) {
      decodeError(again.error());
      return std::nullopt;
    }
    // Replaces the string that inner refers to, so inner must not be read from here on.
    value = std::move(again).value();
  }
  if (!value.is_object()) {
    if (report) {
      logDebug(QString::fromLatin1(kMetadataLogTag) + QStringLiteral("unexpected type=%1, len=%2")
                                                          .arg(QString::fromLatin1(metadataTypeName(value)))
                                                          .arg(length()));
    }
    return std::nullopt;
  }
  return value;
}

std::optional<Json> parseCompendiumMetadataJson(const QString& text, MetadataDecodeLog log) {
  return parseCompendiumMetadataJson(std::optional<std::string>(text.toStdString()), log);
}

// The decoded value is a temporary, which picks the moving tryParse; the field map is not copied.
std::optional<CompendiumDocumentMetadata> compendiumMetadataOf(const std::optional<std::string>& column) {
  return CompendiumDocumentMetadata::tryParse(parseCompendiumMetadataJson(column));
}

// Looks at the raw JSON because tryParse can't help: "faction" is no known kind and gives none
// there.
bool isLegacyFactionMetadata(const std::optional<Json>& metadata) {
  if (!metadata) return false;
  const Json* kind = jsonFind(*metadata, "ymraEntityType");
  return kind && kind->is_string() && kind->get_ref<const std::string&>() == "faction";
}

}  // namespace tellwick::ttrpg
