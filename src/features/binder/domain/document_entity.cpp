/*
 * Database rows are turned into document records, and records are copied with changes and
 * compared. The row's metadata text is decoded once, in fromEntry, and the small accessors then
 * read single keys from the decoded object. Metadata that cannot be read as an object becomes none
 * rather than an error, so a bad value does not keep a document from loading.
 */
#include "features/binder/domain/document_entity.h"

#include <tuple>

#include "core/database/tables/documents_table.h"
#include "platform/json/json.h"

namespace tellwick::binder {

namespace {

// Missing metadata, a missing key and a value that is not a string all give none, so callers need
// no type checks of their own.
std::optional<std::string> metadataText(const std::optional<Json>& metadata, std::string_view key) {
  if (!metadata || !metadata->is_object()) return std::nullopt;
  const Json* value = jsonFind(*metadata, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Object entries compared without regard to key order (an ordered map's own
// comparison counts the order).
bool sameMetadata(const std::optional<Json>& a, const std::optional<Json>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  // Plain nlohmann::json keeps its keys sorted, so {"a":1,"b":2} and {"b":2,"a":1} compare equal
  // after the conversion.
  return nlohmann::json(*a) == nlohmann::json(*b);
}

}  // namespace

// An unset change means "keep", so this method cannot clear the synopsis, target word count or
// metadata back to none. Fields without a change entry, such as the id and parent, are carried
// over as they are.
DocumentEntity DocumentEntity::copyWith(const Changes& changes) const {
  DocumentEntity copy = *this;
  if (changes.title) copy.title = *changes.title;
  if (changes.content) copy.content = *changes.content;
  if (changes.synopsis) copy.synopsis = changes.synopsis;
  if (changes.wordCount) copy.wordCount = *changes.wordCount;
  if (changes.characterCount) copy.characterCount = *changes.characterCount;
  if (changes.targetWordCount) copy.targetWordCount = changes.targetWordCount;
  if (changes.contentVersion) copy.contentVersion = *changes.contentVersion;
  // The metadata is replaced as a whole, not merged key by key; a caller changing one key must
  // pass the others too.
  if (changes.metadata) copy.metadata = changes.metadata;
  if (changes.updatedAt) copy.updatedAt = *changes.updatedAt;
  return copy;
}

std::optional<std::string> DocumentEntity::sectionType() const { return metadataText(metadata, "sectionType"); }

std::optional<std::string> DocumentEntity::fontFamily() const { return metadataText(metadata, "fontFamily"); }

FormatInclusion DocumentEntity::formatInclusion() const {
  return formatInclusionFromString(metadataText(metadata, "formatInclusion"));
}

std::optional<Json> decodeDocumentMetadata(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto decoded = parseJson(std::string_view(*text));
  if (!decoded) return std::nullopt;
  Json value = std::move(decoded).value();
  // Metadata may have been encoded twice, as a JSON string whose text is itself JSON:
  // "{\"sectionType\":\"x\"}" in quotes is unwrapped to the object. Only one such layer is
  // removed; a string inside that fails the object check below.
  if (value.is_string()) {
    auto inner = parseJson(std::string_view(value.get_ref<const std::string&>()));
    if (!inner) return std::nullopt;
    value = std::move(inner).value();
  }
  // Lists, numbers and null are valid JSON but hold no keys, so they count as no metadata.
  if (!value.is_object()) return std::nullopt;
  return value;
}

DocumentEntity DocumentEntity::fromEntry(const database::DocumentEntry& row) {
  DocumentEntity e;
  e.id = row.id;
  e.projectId = row.projectId;
  e.parentId = row.parentId;
  e.title = row.title;
  e.content = row.content;
  e.synopsis = row.synopsis;
  e.documentType = documentTypeFromString(row.documentType);
  e.icon = row.icon;
  e.colorLabel = row.colorLabel;
  e.sortOrder = row.sortOrder;
  e.depth = row.depth;
  e.isExpanded = row.isExpanded;
  e.isFolder = row.isFolder;
  e.includeInCompile = row.includeInCompile;
  e.status = documentStatusFromString(row.status);
  e.wordCount = row.wordCount;
  e.characterCount = row.characterCount;
  e.targetWordCount = row.targetWordCount;
  e.contentVersion = row.contentVersion;
  // From here on the record holds parsed metadata; the raw text is not kept.
  e.metadata = decodeDocumentMetadata(row.metadata);
  e.folderType = folderTypeFromStorageString(row.folderType);
  // Stored stamps are UTC so that they sort as texts; records hold local times.
  e.createdAt = row.createdAt.toLocal();
  e.updatedAt = row.updatedAt.toLocal();
  return e;
}

bool operator==(const DocumentEntity& a, const DocumentEntity& b) {
  // The tuple holds references, so comparing copies no content. A new field must be added here or
  // to the return below, or two records differing only in it compare equal.
  const auto fields = [](const DocumentEntity& d) {
    return std::tie(d.id, d.projectId, d.parentId, d.title, d.content, d.synopsis, d.documentType, d.icon,
                    d.colorLabel, d.sortOrder, d.depth, d.isExpanded, d.isFolder, d.includeInCompile, d.status,
                    d.wordCount, d.characterCount, d.targetWordCount, d.contentVersion);
  };
  return fields(a) == fields(b) && sameMetadata(a.metadata, b.metadata) && a.folderType == b.folderType &&
         a.createdAt == b.createdAt && a.updatedAt == b.updatedAt;
}

}  // namespace tellwick::binder
