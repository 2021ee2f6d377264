#pragma once

// What the Compendium section shows of a project's rows: which rows are
// entries (with the reason a row is not), the search over titles and entity
// ids, the sections by kind in label order and the kinds a writer may create.
// Log lines carry ids, lengths and kind texts only.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "features/ttrpg/domain/compendium_document_metadata.h"

namespace tellwick::ttrpg {

struct CompendiumHubEntry {
  std::string documentId;
  QString title;
  CompendiumDocumentMetadata metadata;
  // Kept per delivery, so a keystroke only filters.
  QString lowerTitle;
  QString lowerEntityId;
};

// The row as an entry, or none with its SKIP line logged (when `log`):
// metadata that does not decode, no kind text, or a text of no kind ("faction").
std::optional<CompendiumHubEntry> acceptCompendiumRow(const std::string& documentId, const QString& title,
                                                      const std::optional<std::string>& metadataColumn, bool log);
// "[CompendiumNav] CompendiumHub stream: <accepted> compendium docs out of <total> total for project=<id>".
QString compendiumHubSummary(std::size_t accepted, std::size_t total, const std::string& projectId);

// All entries for an empty query; otherwise those whose lower-cased title or
// entity id holds the lower-cased query (not trimmed).
std::vector<const CompendiumHubEntry*> filterCompendiumEntries(const std::vector<CompendiumHubEntry>& entries,
                                                               const QString& query);

struct CompendiumHubSection {
  CompendiumDocumentType kind;
  std::vector<const CompendiumHubEntry*> entries;
};
// One section per kind that has entries, sorted by label (plain code order:
// Ability, Affiliation, Encounter, Feat, GM Note, ...); entries keep their order.
std::vector<CompendiumHubSection> groupCompendiumEntries(const std::vector<const CompendiumHubEntry*>& entries);
// "Items (2)", "GM Notes (1)".
QString compendiumSectionHeader(CompendiumDocumentType kind, std::size_t count);

// Every kind in declaration order; without spells and feats in a qob project.
std::vector<CompendiumDocumentType> creatableCompendiumTypes(bool qobSystem);

}  // namespace tellwick::ttrpg
