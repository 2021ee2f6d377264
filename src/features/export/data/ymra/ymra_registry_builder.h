#pragma once

// "entities/registry.json": every entity of a module by its module id, with
// its type, name, file, a short description and the first chapter that
// mentions it.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "features/export/data/ymra/ymra_id_utils.h"
#include "platform/json/json.h"

namespace tellwick::exporting::ymra {

class YmraRegistryBuilder {
 public:
  // `contentFiles` are the chapter files as written ("content/<slug>.md");
  // `compendiumEntries` the documents whose metadata names an entry type.
  // Fails when an entity's module id cannot be made.
  static YmraResult<Json> buildRegistry(const std::vector<characters::CharacterEntity>& characters,
                                        const YmraFiles& contentFiles,
                                        const std::vector<locations::LocationEntity>& locations,
                                        const std::string& moduleId,
                                        const std::vector<organizations::OrganizationEntity>& organizations,
                                        const std::vector<timeline::TimelineEventEntity>& events,
                                        const std::vector<binder::DocumentEntity>& compendiumEntries);

  // Up to and including the first ". " when it lies within the first 200
  // UTF-16 units, else the first 197 units and "..." for longer texts
  // (never splitting a surrogate pair), else the whole text.
  static QString firstSentence(const QString& text);

  // The chapter files' ids, gathered once: the ids of each file's markers
  // and the whole words of its text ("npc_tom" is no word of "npc_tomas").
  class AppearanceIndex {
   public:
    explicit AppearanceIndex(const YmraFiles& contentFiles);
    // The slug of the first file that names the id, or none.
    std::optional<std::string> findFirstAppearance(const std::string& moduleId) const;

   private:
    std::vector<std::string> slugs_;
    std::vector<std::vector<std::string>> ids_;  // sorted, per file
  };
};

}  // namespace tellwick::exporting::ymra
