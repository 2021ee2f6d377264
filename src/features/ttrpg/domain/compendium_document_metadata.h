#pragma once

// The compendium part of a binder row's metadata: the entry's kind, its
// module entity id, module, revision and field values. The metadata column
// holds one JSON object; other writers' keys live beside these and survive
// every write made here.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "features/ttrpg/domain/compendium_document_type.h"
#include "platform/json/json.h"

namespace tellwick::ttrpg {

inline constexpr const char* kCompendiumSource = "tellwick";

struct CompendiumDocumentMetadata {
  CompendiumDocumentType ymraEntityType;
  QString ymraEntityId{};
  std::optional<QString> ymraModuleId{};
  std::int64_t ymraRevision = 1;
  Json customFields = Json::object();  // an object, in stored order

  // An entry when "ymraEntityType" holds the stored text of one of the
  // kinds; none for no metadata, another text or a value that is no text.
  // Values of other types than the format's read leniently: a number or
  // boolean entity id as its text, any other as ""; a revision that is no
  // number or leaves the 64-bit range as 1; fields that are no object as none.
  static std::optional<CompendiumDocumentMetadata> tryParse(const std::optional<Json>& metadata);
  // The same, taking the field map over instead of copying it.
  static std::optional<CompendiumDocumentMetadata> tryParse(std::optional<Json>&& metadata);

  // The whole object to store, over a copy of `existing` so that other keys
  // keep their place; ymraSource always becomes "tellwick", and an existing
  // "ymraModuleId" stays when this metadata has none.
  Json toMetadata(const std::optional<Json>& existing) const;

  CompendiumDocumentMetadata copyWith(Json newCustomFields) const;

  friend bool operator==(const CompendiumDocumentMetadata&, const CompendiumDocumentMetadata&) = default;
};

// Whether the column decoder reports its irregular cases to the debug log
// (the hub and the profile) or decodes silently (the link service, readers).
enum class MetadataDecodeLog { silent, report };

// The metadata column's one reading: none for no text, "" and "{}"; the
// decoded object, also when it was stored encoded twice; none for anything
// else (a list, a number, a text encoded three times, invalid JSON, JSON
// nested too deep). Log lines carry lengths and type names only.
std::optional<Json> parseCompendiumMetadataJson(const std::optional<std::string>& text,
                                                MetadataDecodeLog log = MetadataDecodeLog::silent);
std::optional<Json> parseCompendiumMetadataJson(const QString& text, MetadataDecodeLog log = MetadataDecodeLog::silent);

// The column decoded and parsed: what a reader needs to tell an entry.
std::optional<CompendiumDocumentMetadata> compendiumMetadataOf(const std::optional<std::string>& column);

// True when the column names the legacy "faction" kind that mirrors an organization.
bool isLegacyFactionMetadata(const std::optional<Json>& metadata);

}  // namespace tellwick::ttrpg
