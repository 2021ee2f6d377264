#pragma once

// What a tabletop card shows, read from an export block's metadata: title,
// subtitle, accent, label/value rows, description, numbered list and footer.
// Pure text rules, no drawing.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "features/export/domain/entities/export_block.h"

namespace tellwick::export_pdf {

struct TtrpgListSection {
  QString heading;
  QStringList lines;
  friend bool operator==(const TtrpgListSection&, const TtrpgListSection&) = default;
};

struct TtrpgCardData {
  QString title;
  std::optional<QString> subtitle;
  std::uint32_t accent = 0xFF000000;  // ARGB, made a colour where the card is drawn
  std::vector<std::pair<QString, QString>> fields;
  std::optional<QString> description;
  std::optional<TtrpgListSection> listSection;
  std::optional<QString> footer;
  friend bool operator==(const TtrpgCardData&, const TtrpgCardData&) = default;
};

// The card of a tabletop block drawn as a card (twelve of the sixteen types,
// and a compendium entry's own card);
// none for the four boxes and for every other type.
std::optional<TtrpgCardData> ttrpgCardData(const exporting::ExportBlock& block);

// A metadata value as a card shows it: a text as it is, a number as written,
// true or false, a list or map as compact JSON; none when absent or null.
std::optional<QString> ttrpgMetadataText(const Json& metadata, const char* key);

// An encounter as the text writers print it: the title line ("Encounter
// (moderate, Tier 1)", or the encounter's name), then its description and
// its "Creatures" and "Terrain" rows, each only when filled.
struct TtrpgEncounterText {
  QString title;
  QString description;
  std::vector<std::pair<QString, QString>> rows;
};
TtrpgEncounterText ttrpgEncounterText(const exporting::ExportBlock& block);

// Text builders, each given the block's metadata.
QString resolveAbilityTemplateVars(const QString& text, const Json& metadata);
std::optional<TtrpgListSection> abilityLevelProgression(const Json& metadata);
std::optional<QString> abilityRequirementsSummary(const Json& metadata);
std::optional<TtrpgListSection> questTasks(const Json& metadata);
std::optional<QString> questRewardsSummary(const Json& metadata);
std::optional<TtrpgListSection> recipeIngredients(const Json& metadata);
QString recipeSkillSummary(const Json& metadata);
std::optional<QString> roomEntryBody(const Json& metadata);
std::optional<QString> hazardBodyText(const Json& metadata);
QString humanizeEntitySlug(const QString& id);
QString capitalize(const QString& text);

// Opaque ARGB values.
std::uint32_t itemRarityColor(const QString& rarity);
std::uint32_t questTypeColor(const QString& questType);

}  // namespace tellwick::export_pdf
